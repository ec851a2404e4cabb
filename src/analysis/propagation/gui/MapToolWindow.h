// The map window of the slope and time-constant windows: a tool window of
// its control window (it goes with it) that shows the control window's
// picture with its cursors' markers. The control window paints it and takes
// its mouse: the left button and every move of the mouse go to PressAt,
// MoveTo and Release and on to the owner; the read-out under the pointer
// shows as a tool tip.
#pragma once

#include <QPoint>
#include <QWidget>

#include <string>
#include <vector>

class MapToolWindow : public QWidget {
public:
    // The control window's side: the painting and the mouse.
    class Owner {
    public:
        virtual void PaintMap(MapToolWindow& map) = 0;
        virtual void MapPress(MapToolWindow& map, QPoint p) = 0;
        virtual void MapMove(MapToolWindow& map, QPoint p) = 0;
        virtual void MapRelease(MapToolWindow& map) = 0;

    protected:
        ~Owner() = default;
    };

    // `readOut`: the read-out before the first move; `cursorCount` cursors at
    // (0, 0). Without `closeBox` the window manager is asked for no close
    // box, and a close request it sends all the same closes the control
    // window (`parent`), which closes the map with it.
    MapToolWindow(QWidget& parent, Owner& owner, std::string readOut, int cursorCount,
                  bool closeBox = true);

    const std::string& ReadOut() const { return m_readOut; }
    // The cursors, in region pixels, and the one being dragged (-1: none).
    QPoint Cursor(int k = 0) const { return m_cursors[std::size_t(k)]; }
    void SetCursor(int k, QPoint p) { m_cursors[std::size_t(k)] = p; }
    int DragIndex() const { return m_dragIndex; }
    void EndDrag() { m_dragIndex = -1; }
    // A press at p on the map whose top left is `origin` (`zoom` picture
    // pixels a region pixel) drags the first cursor whose marker (the
    // spatial radius around it, 5 pixels more on every side) holds p.
    void StartDragAt(QPoint p, QPoint origin, int zoom, int radius);
    // The read-out becomes `text`: shown at `p` while the window is visible,
    // the tip hidden when it is empty.
    void ShowReadOut(std::string text, QPoint p);
    // The read-out becomes `text`; the tip stays as it is.
    void SetReadOut(std::string text) { m_readOut = std::move(text); }

    // The mouse at a client point: press, move (read-out, drag), release.
    void PressAt(QPoint p) { m_owner.MapPress(*this, p); }
    void MoveTo(QPoint p) { m_owner.MapMove(*this, p); }
    void Release() { m_owner.MapRelease(*this); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    Owner& m_owner;
    std::vector<QPoint> m_cursors;
    int m_dragIndex = -1;
    std::string m_readOut;
};
