// The activation map window: the picture at full size with its colour bar,
// the outline of the chosen area, the stripes and the help line; the area
// is picked and the stripe ends dragged with the mouse; a tooltip reads the
// activation time under the mouse. It has a caption but no close box and
// keeps the dialog keys (no Enter/Esc filter) but Escape does not lose it.
#pragma once

#include "view/gui/CModelessWindow.h"

#include <QPoint>
#include <QString>

#include <array>
#include <string>
#include <vector>

class CDlgActivationMap;

class CDlgActivationMapMap : public CModelessWindow {
    Q_OBJECT
public:
    CDlgActivationMapMap(CTarqoDoc& doc, CDlgActivationMap& owner);
    ~CDlgActivationMapMap() override;

    // The caption "Activation Map( %s )" with the owner's measurement.
    void ShowCaption();
    // Copies the picture size and repaints.
    void UpdateBitmapSize();
    // The window's size: the picture, 50 pixels below it, and right of it 10
    // or the room of a vertical colour bar's labels.
    QSize WindowSize() const;
    // Takes that size and repaints.
    void FitWindow();
    // The display area from the owner's ROI area (times Z); repaints.
    void ScaleArea();
    // index 0/1 stripe 1/2 (start p1, end p2), 3 the help line; ROI pixels.
    void SetLine(int index, QPoint p1, QPoint p2);
    // The picture with the colour bar (when on) as an image file (BMP or
    // JPEG by the extension); false when it cannot be written.
    bool SavePicture(const std::string& path) const;

    // The read-out of the tooltip for a client position.
    QString ReadOut(QPoint client) const;
    const QString& ToolTipText() const { return m_tipText; }
    // The entries of the polygon being entered or last closed (display).
    const std::vector<QPoint>& PolygonDisplay() const { return m_poly; }
    int ClosedPolygonCount() const { return m_closedCount; }
    bool Drawing() const { return m_drawing; }
    QPoint StripeDisplay(int index, int end) const;

    // Escape (the dialog's cancel) leaves the window shown: it lives until
    // its control window closes, which alone destroys it.
    void reject() override;

protected:
    void OnInitDialog() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int Z() const;
    int DispW() const;
    int DispH() const;
    void PaintInto(class QPainter& p, bool withOverlays) const;
    // The bar over the picture; its labels beside the picture (the window)
    // or over it (the saved picture).
    void DrawColorBar(class QPainter& p, bool labelsBeside) const;
    QString BarTopLabel() const;
    QPoint ToRoi(QPoint display) const;

    CDlgActivationMap& m_owner;
    QPoint m_rectStart, m_rectEnd;
    std::vector<QPoint> m_poly;  // display pixels
    int m_closedCount = 0;
    bool m_drawing = false;
    std::array<QPoint, 4> m_stripeDisp{};  // stripe 1 start, end, stripe 2 start, end
    std::array<QPoint, 2> m_helpDisp{};
    std::array<int, 2> m_dragHandle{-1, -1};
    QString m_tipText;
};
