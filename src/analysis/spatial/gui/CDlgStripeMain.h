// The "Show Stripe Main" editor: up to six stripes on the measurement's main
// image, each a line or Bezier curve whose points are dragged or typed, one
// space-time map window per stripe, and the stripe setup file. Closing sends
// WM_STRIPE_MAIN_CLOSED; the map windows and their settings go with it, the
// stripes stay with the measurement.
#pragma once

#include "analysis/spatial/StripeSetup.h"
#include "view/gui/CModelessWindow.h"

#include <array>
#include <memory>

class CDlgStripeMapGL;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;

class CDlgStripeMain : public CModelessWindow {
    Q_OBJECT
public:
    CDlgStripeMain(CTarqoDoc& doc, QWidget* parent);
    ~CDlgStripeMain() override;

    // After each movie frame: the editor and every open map repaint, open
    // profiles refresh.
    void RedrawAllStripes();

    int CurrentStripe() const { return m_current; }
    void SelectStripe(int stripe);
    void SetKind(int kind);
    void SetZoom(int zoom);
    void OnSet();
    void OnMapDraw();
    void OnSetupSave();
    void OnSetupLoad();
    bool SaveSetup(const std::string& path);
    bool LoadSetup(const std::string& path);
    void OnPointMoved(int marker, QPoint point);

    CDlgStripeMapGL* Map(int stripe) const;
    QPoint Marker(int stripe, int m) const { return m_markers[std::size_t(stripe)][std::size_t(m)]; }
    QString LengthText() const;
    QLineEdit* Field(int i) const { return m_fields[std::size_t(i)]; }

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void OnDestroyWindow() override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void DropMaps();
    void ShowPoints();
    // The window's size for the image (its width plus 200, its height plus
    // 50 but at least 500), wider where the image's frame label runs past
    // the image's right edge; with `growOnly` only a wider label widens it.
    void FitSize(bool growOnly = false);
    int NeededWidth() const;
    int Zoom() const;

    std::array<std::unique_ptr<CDlgStripeMapGL>, kStripeCount> m_maps;
    int m_current = 0;
    int m_dragHandle = -1, m_dragSegment = 0;
    std::array<std::array<QPoint, 3>, kStripeCount> m_markers{};

    QComboBox* m_zoom = nullptr;
    QComboBox* m_kind = nullptr;
    QButtonGroup* m_stripes = nullptr;
    std::array<QLineEdit*, 4> m_fields{};
    QLabel* m_length = nullptr;
};
