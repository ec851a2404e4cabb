/*
 * The window turns Qt's paint and mouse events into calls on its owner, which does the drawing and
 * decides what a press or move means. The owner calls back to start a drag, place the cursors and
 * set the read-out, all of which are kept here.
 */
#include "analysis/propagation/gui/MapToolWindow.h"

#include "platform/gui/NoCloseBox.h"

#include <QMouseEvent>
#include <QRect>
#include <QString>
#include <QToolTip>

MapToolWindow::MapToolWindow(QWidget& parent, Owner& owner, std::string readOut, int cursorCount,
                             bool closeBox)
    : QWidget(&parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_owner(owner),
      m_cursors(std::size_t(cursorCount)),
      m_readOut(std::move(readOut))
{
    // Without tracking, Qt sends moves only while a button is held, and the read-out could not
    // follow a free pointer.
    setMouseTracking(true);
    // Without a close box of its own it closes with its control window.
    if (!closeBox)
        dialogs::WithoutCloseBox(*this, [&parent] { parent.close(); });
}

void MapToolWindow::StartDragAt(QPoint p, QPoint o, int z, int r)
{
    for (std::size_t k = 0; k < m_cursors.size(); ++k) {
        const QPoint c = m_cursors[k];
        // With origin (0, 0), zoom 2, radius 1 and cursor (10, 10) the box runs from 13 to 27 both
        // ways, edges included.
        const QRect box(QPoint(o.x() + (c.x() - r) * z - 5, o.y() + (c.y() - r) * z - 5),
                        QPoint(o.x() + (c.x() + r) * z + 5, o.y() + (c.y() + r) * z + 5));
        if (box.contains(p)) {
            m_dragIndex = int(k);
            return;
        }
    }
}

void MapToolWindow::ShowReadOut(std::string text, QPoint p)
{
    m_readOut = std::move(text);
    if (m_readOut.empty())
        QToolTip::hideText();
    else if (isVisible())
        QToolTip::showText(mapToGlobal(p), QString::fromStdString(m_readOut), this);
}

void MapToolWindow::paintEvent(QPaintEvent*)
{
    m_owner.PaintMap(*this);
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
