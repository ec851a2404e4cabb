// The canvas map: a small tool window showing the whole canvas reduced 10 or
// 20 times, with its page lines, the image of every measurement (the current
// one red) and the part the view shows. A click scrolls the view there. Its
// close box only tells the view (the map is switched by "Canvas Map").
//
// One per view (CDlgCanvasMap::Of(view)); it follows every render, scroll
// and size change of the view.
#pragma once

#include <QWidget>

class CTarqoView;

// Repaint request of a window's whole client area without erasing it first.
void InvalidateWithoutErase(QWidget& window);

class CDlgCanvasMap : public QWidget {
    Q_OBJECT
public:
    static CDlgCanvasMap& Of(CTarqoView& view);
    explicit CDlgCanvasMap(CTarqoView& view);

    // Shows (m_canvasMapOpen set) or hides the map; the focus goes back to
    // the view.
    void ShowCanvasMap();
    // "Canvas Map": toggles m_canvasMapOpen and shows or hides.
    void Toggle();
    // A new scale and size after a change of the canvas size (when open).
    void ResizeCanvasMap();
    bool IsOpen() const { return m_canvasMapOpen != 0; }
    int MapScale() const { return m_mapScale; }
    // The screen the map is placed on (tests give their own).
    void SetScreenSize(QSize size) { m_screen = size; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QSize ScreenSize() const;
    void Place(bool move);

    CTarqoView& m_view;
    int m_canvasMapOpen = 0;
    int m_mapScale = 10;
    QSize m_screen;
};
