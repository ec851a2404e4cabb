#include "analysis/propagation/gui/MapToolWindow.h"

#include <QMouseEvent>
#include <QString>
#include <QToolTip>

MapToolWindow::MapToolWindow(QWidget& owner, std::string readOut)
    : QWidget(&owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_readOut(std::move(readOut))
{
    setMouseTracking(true);
}

void MapToolWindow::ShowReadOut(std::string text, QPoint p)
{
    m_readOut = std::move(text);
    if (m_readOut.empty())
        QToolTip::hideText();
    else if (isVisible())
        QToolTip::showText(mapToGlobal(p), QString::fromStdString(m_readOut), this);
}

void MapToolWindow::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        PressAt(e->position().toPoint());
}

void MapToolWindow::mouseMoveEvent(QMouseEvent* e)
{
    MoveTo(e->position().toPoint());
}

void MapToolWindow::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        Release();
}
