// A child widget that shows a picture unscaled at (0, 0) and hands the mouse
// to its window: left presses, every move it receives (all moves with mouse
// tracking on, otherwise moves with a button held) and left releases.
// Windows that draw their whole panel into one picture use it as their
// drawing surface.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

class PictureView : public QWidget {
public:
    struct Mouse {
        std::function<void(QPoint)> press;
        std::function<void(QPoint)> move;
        std::function<void()> release;
    };

    PictureView(QWidget* parent, std::function<QImage()> picture, Mouse mouse = {});

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<QImage()> m_picture;
    Mouse m_mouse;
};
