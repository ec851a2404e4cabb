// The map window of the slope and time-constant windows: a tool window of
// its control window (it goes with it) that shows the control window's
// picture. The left button and every move of the mouse go to PressAt,
// MoveTo and Release; the read-out under the pointer shows as a tool tip.
#pragma once

#include <QPoint>
#include <QWidget>

#include <string>

class MapToolWindow : public QWidget {
public:
    MapToolWindow(QWidget& owner, std::string readOut);

    const std::string& ReadOut() const { return m_readOut; }
    // The mouse at a client point: press, move (read-out, drag), release.
    virtual void PressAt(QPoint p) = 0;
    virtual void MoveTo(QPoint p) = 0;
    virtual void Release() = 0;

protected:
    // The read-out becomes `text`: shown at `p` while the window is visible,
    // the tip hidden when it is empty.
    void ShowReadOut(std::string text, QPoint p);
    // The read-out becomes `text`; the tip stays as it is.
    void SetReadOut(std::string text) { m_readOut = std::move(text); }

    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    std::string m_readOut;
};
