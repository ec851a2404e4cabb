// The conduction velocity window ("Peak Time Vector"): coloured arrows of the
// velocity vectors over the background in grey, two read-out lines, a click
// that selects a vector, CSV and image export; and its control panel
// ("VectorControl"), which sends every setting to the window as a private
// message.
#pragma once

#include "analysis/propagation/ConductionVelocity.h"
#include "data/RmRecords.h"
#include "view/gui/CModelessWindow.h"

#include <QDialog>
#include <QImage>
#include <QPoint>

#include <array>
#include <memory>
#include <optional>
#include <string>

class CDlgPeekTimeVector;
class QCheckBox;
class QKeyEvent;
class QComboBox;
class QLabel;
class QRadioButton;
class QScrollBar;

class CDlgPeekTimeVectorCtrl : public QDialog {
    Q_OBJECT
public:
    explicit CDlgPeekTimeVectorCtrl(CDlgPeekTimeVector& window);

    // Bars: 0 Length (1 .. 100), 1 Space (1 .. 20), 2 Treshold (0 .. 128),
    // 3 Limit (0 .. 100); an action (QAbstractSlider::SliderAction) with the thumb.
    void OnScroll(int bar, int action, int thumb = 0);
    int Position(int bar) const { return m_positions[std::size_t(bar)]; }
    int Value(int bar) const;
    void SelectZoomEntry(int entry);  // 0 .. 5
    void SetMode(int mode);
    void SetAngleOnly(bool on);
    void SetBlackLine(bool on);
    void ExportCsv();
    void ExportBmp();
    void CloseWindow();
    // Takes the window's values (ranges, positions, texts, entries, boxes).
    void TakeValues();
    QString BarText(int bar) const;
    int ZoomEntry() const;
    // The panel has no cancel of its own: Escape leaves it shown.
    void reject() override;

protected:
    // Return on a focused button presses it (the button's own key);
    // elsewhere it does nothing: the panel has no OK.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Send(std::uint32_t message, std::intptr_t w, std::intptr_t l);

    CDlgPeekTimeVector& m_window;
    std::array<int, 4> m_positions{};
    std::array<QScrollBar*, 4> m_bars{};
    std::array<QLabel*, 4> m_texts{};
    QRadioButton* m_peak = nullptr;
    QRadioButton* m_half = nullptr;
    QComboBox* m_zoom = nullptr;
    QCheckBox* m_angleOnly = nullptr;
    QCheckBox* m_blackLine = nullptr;
};

class CDlgPeekTimeVector : public CModelessWindow {
    Q_OBJECT
public:
    CDlgPeekTimeVector(CTarqoDoc& doc, QWidget* parent);
    ~CDlgPeekTimeVector() override;

    std::intptr_t OnPrivateMessage(const view::PrivateMessage& message) override;

    void OnExportCsv(std::optional<std::string> path = std::nullopt);
    void OnExportBmp(std::optional<std::string> path = std::nullopt);
    // The mouse over the picture (picture coordinates).
    void MoveAt(QPoint p);
    void ClickAt(QPoint p);
    // Draws the map (background, arrows, base marks) into any painter, the
    // map's top-left corner at `origin`.
    void DrawVectors(class QPainter& p, QPoint origin = {}) const;

    const CvTables& Tables() const { return m_tables; }
    int Zoom() const { return m_zoom; }
    int ArrowLength() const { return m_length; }
    int Spacing() const { return m_spacing; }
    int Threshold() const { return m_params.threshold; }
    int Limit() const { return m_params.limit; }
    int Mode() const { return m_params.mode; }
    bool AngleOnly() const { return m_angleOnly; }
    bool BlackLine() const { return m_blackLine; }
    QPoint Selected() const { return m_selected; }
    QSize DisplaySize() const { return m_display; }
    // The picture the window shows (scrolled where the window is smaller):
    // the map of display size with a margin around it that holds every
    // arrow a vector of the set length draws.
    const QImage& Picture() const { return m_picture; }
    QPoint MapOrigin() const { return m_origin; }
    QString ReadOutText() const;   // text 1295
    QString SelectionText() const; // text 1296
    CDlgPeekTimeVectorCtrl* ControlPanel() const { return m_panel.get(); }

protected:
    void OnInitDialog() override;
    void OnClose() override;
    void OnDestroyWindow() override;

private:
    void Recompute();
    void RedrawMap();
    void SetZoom(int zoom);
    // Sizes the picture and the window for the zoom and arrow length: the
    // whole picture and the read-outs where the screen has room, else moved
    // and shrunk into the screen with the picture scrolled.
    void Layout();
    int ReadOutWidth() const;
    void PlacePanel();

    RmInfoBlock m_copy;
    CvTables m_tables;
    CvParams m_params;
    QImage m_background;
    QImage m_picture;
    QSize m_display;
    QPoint m_origin;
    int m_length = 10;
    int m_spacing = 2;
    int m_zoom = 3;
    bool m_angleOnly = false;
    bool m_blackLine = false;
    QPoint m_selected{-1, -1};
    QWidget* m_mapView = nullptr;
    QWidget* m_mapArea = nullptr;  // scrolls the picture
    QLabel* m_text1295 = nullptr;
    QLabel* m_text1296 = nullptr;
    std::unique_ptr<CDlgPeekTimeVectorCtrl> m_panel;
    // What the panel shows as built (noted at the first opening).
    dialogs::ControlTemplate m_panelTemplate;
};
