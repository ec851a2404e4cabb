/*
 * Asks the picture function for the image at each paint and keeps no copy, so a changed picture
 * shows only after a repaint; mouse events go on to the callbacks in widget coordinates.
 */
#include "platform/gui/PictureView.h"

#include <QMouseEvent>
#include <QPainter>

PictureView::PictureView(QWidget* parent, std::function<QImage()> picture, Mouse mouse)
    : QWidget(parent), m_picture(std::move(picture)), m_mouse(std::move(mouse))
{
}

void PictureView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, m_picture());
}

void PictureView::mousePressEvent(QMouseEvent* event)
{
    // Callbacks may be left unset, and calling an empty std::function would throw.
    if (event->button() == Qt::LeftButton && m_mouse.press)
        m_mouse.press(event->position().toPoint());
}

void PictureView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_mouse.move)
        m_mouse.move(event->position().toPoint());
}

void PictureView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_mouse.release)
        m_mouse.release();
}
