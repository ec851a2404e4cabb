// The base of the point-picking dialogs of in-place processing (CDlgLPF, and
// the drift, bleaching, vibration and pixel-ratio dialogs).
//
// Their shared layout: an off-screen picture copied to the window on paint;
// the measurement's image at (10, 10) with its zoom fitted to the preview
// area and restored when the dialog ends (OK or Cancel); reference waves
// whose graph boxes lie below the image, computed with a private copy of the
// display record with the wave decorations off (processing::ReferenceDisplay);
// dragging a wave's point marker over the image moves its pixel; a colour
// legend beside the picture and the result previewed as a red curve.
//
// Every one of them has the wave-gain bar (1218) with its read-only value
// (1291): the bar opens at the measurement's wave gain and steps through the
// gain table, and each step recomputes the reference waves.
//
// A dialog derives, builds its controls (MakeWaveGainBar among them), does its
// opening in OnOpen() (calling Start()), renders into Picture() in Render(),
// reacts to a moved point in OnPointMoved() and to a new gain in
// OnWaveGainChanged(). The removal dialogs share more: their Preview, OK and
// Cancel buttons (MakeActionButtons, OnPreview()), their five points (four
// reference pixels and the preview pixel: AddRemovalWaves, TakeWavePoints),
// the legend of those points (DrawPointLegend), and handles on the wave
// graphs dragged with the mouse (GraphHandleAt, OnGraphDrag).
#pragma once

#include "data/RmRecords.h"
#include "view/GainScales.h"

#include <QDialog>
#include <QImage>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <utility>
#include <vector>

class CRmData;
class CRmWave;
class QLineEdit;
class QPen;
class QPushButton;
class QScrollBar;

class CPointPickDialog : public QDialog {
    Q_OBJECT
public:
    ~CPointPickDialog() override;

    CRmData* Data() const { return m_data; }
    const RmInfoBlock& Display() const { return m_display; }
    const std::vector<std::unique_ptr<CRmWave>>& Waves() const { return m_waves; }
    const QImage& Picture() const { return m_picture; }
    // The wave gain the bar shows.
    std::int32_t WaveGain() const { return m_waveGain; }

    // Restores the measurement's zoom, then ends the dialog.
    void done(int result) override;

    // Opens the dialog once (its first show calls this too): the gain bar
    // takes the measurement's wave gain (50 without a measurement), then the
    // dialog's own OnOpen() runs. Later calls do nothing and return true.
    bool OnInitDialog();

    // Preview: what the dialog's Preview button computes and draws.
    virtual void OnPreview() {}

    // The values of region pixel `p` (region coordinates) in every frame of
    // the measurement; empty when `p` lies outside the region (a default
    // reference point that a small region cannot hold), so that a preview
    // never reads another pixel's or another buffer's memory.
    std::vector<std::int16_t> PixelSeries(QPoint p) const;

protected:
    // pictureSize: the off-screen picture; fit: the area the image is fitted to.
    CPointPickDialog(CRmData* data, QSize pictureSize, QSize fit, QWidget* parent);
    // The usual picture (pickdialog::kPictureW x kPictureH, the image fitted
    // to pickdialog::kImageFit), the dialog's object name and title.
    CPointPickDialog(CRmData* data, const char* name, const char* title, QWidget* parent);

    // Preview (1237) runs OnPreview(), OK (1, the default button) accept(),
    // Cancel (2) reject(). Returns OK.
    QPushButton* MakeActionButtons(QRect preview, const char* okText, QRect ok, QRect cancel);
    // The removal points: unset ones (the preview point at (0, 0)) become the
    // region's defaults; the four reference waves get their graph box at
    // (10, 300) in colours 3 to 6, the preview wave at (10, 500) in colour 0.
    void AddRemovalWaves(std::array<QPoint, 5>& points);
    // A removal dialog's opening with a measurement: Start(), the private
    // display at the bar's gain, the five waves (AddRemovalWaves), `compute`
    // for the dialog's own values, then the picture. Returns true.
    bool OpenRemoval(std::array<QPoint, 5>& points, const std::function<void()>& compute);
    // The pixels of the waves, in order, back into `points` (as many as both have).
    void TakeWavePoints(std::span<QPoint> points) const;
    // The legend of the points: `referenceCount` squares in the reference
    // waves' colours and the black square of the preview point.
    static void DrawPointLegend(QPainter& dc, int referenceCount);
    // The picture's start: the image, the labels (black, at x = 10 and their
    // y) and every wave. False without a measurement (nothing more to draw).
    bool DrawImageAndWaves(QPainter& dc, std::initializer_list<std::pair<int, const char*>> labels);
    // The black axis at y0 across the wave box and the values (in red, or in
    // WAVE_COLORS[colorIndex]) for the frames first .. end - 1 at x(frame).
    void DrawPreviewCurve(QPainter& dc, int y0, const std::vector<std::int32_t>& values, int first, int end,
                          const std::function<int(int)>& x, int colorIndex = 1);
    // The x of a frame on the wave graphs: the display range spans the wave
    // box; `inclusive` counts the end frame in the span.
    int FrameX(int frame, bool inclusive) const;
    // The frame under a graph x.
    int FrameAtX(int x) const;
    // The measurement's background at a region pixel (0 without a background).
    int BackgroundAt(QPoint pixel) const;
    // Of the drift dialogs: "PreView Point(x,y)" of the fifth wave at (10, 500);
    // the ten-frame baseline window (blue, dotted) on the preview graph; the
    // baseline dragged there (false: the point is off that graph); the time
    // line dragged on the average graph (false: off it).
    void DrawPreviewPointLabel(QPainter& dc) const;
    // The drift dialogs' picture start: DrawImageAndWaves with "Reference
    // Point", then the average graph's title and axis, the average of the
    // reference waves (WAVE_COLORS[2]) and the drift line (pink) on it. The
    // axis's y; 0 without a measurement (nothing more to draw).
    int BeginDriftPicture(QPainter& dc, const std::vector<std::int32_t>& average,
                          const std::vector<std::int32_t>& line);
    // The drift dialogs' preview graph 100 below the average axis y0: the
    // drift line again, the preview point's label and, once previewed, the
    // axis and the wave after the removal (WAVE_COLORS[1]).
    void DrawDriftPreview(QPainter& dc, int y0, const std::vector<std::int32_t>& line,
                          const std::vector<std::int32_t>* preview);
    // A curve of the drift dialogs (display units, frames start .. end - 1)
    // from the axis at y `base`.
    void DrawDriftCurve(QPainter& dc, int base, const std::vector<std::int32_t>& values, const QPen& pen) const;
    // The band of the picture that the graph whose axis lies at `axisY`
    // keeps to, from x 10 over the wave size.
    QRect GraphPanel(int axisY) const;
    // The mean background around the four reference waves' pixels
    // (processing::MeanReferenceBackground).
    std::int32_t ReferenceBackground() const;
    void DrawBaselineWindow(QPainter& dc, int baseline) const;
    bool DragBaseline(QPoint p, int& baseline) const;
    bool DragTimeLine(QPoint p, int& tau) const;
    // A drift dialog's graph drag: the baseline window's handle moves
    // `baseline` (DragBaseline), any other goes to `dragLine` (false: off its
    // graph); what moved is drawn again.
    void DragDriftHandle(bool baselineHandle, QPoint p, int& baseline, const std::function<bool()>& dragLine);

    // A left press off the image asks the dialog for a graph handle there (0:
    // none); while one is held, moves go to OnGraphDrag, and the release
    // lets it go. Presses elsewhere drag the waves' points.
    virtual int GraphHandleAt(QPoint) { return 0; }
    virtual void OnGraphDrag(int, QPoint) {}

    // Fits the image and makes the private display record; call once from
    // the dialog's opening.
    void Start();
    // A reference wave at a region pixel, its box at `box`, coloured
    // WAVE_COLORS[colorIndex], computed with the private display record.
    CRmWave* AddReferenceWave(QPoint pixel, int colorIndex, QPoint box);
    // Recomputes every reference wave (after the gain changed).
    void RecomputeWaves();
    void SetDisplayWaveGain(std::int32_t gain);
    // The region pixel under a window point of the image (zoom taken into account).
    QPoint PixelAt(QPoint windowPoint) const;
    bool InImage(QPoint windowPoint) const;

    // The dialog's own opening, once.
    virtual bool OnOpen() = 0;
    bool Opened() const { return m_opened; }

    // The wave-gain bar (1218) at `bar` and its read-only value (1291) at
    // `value`; `opening` is how the bar's first position is found from the
    // measurement's gain (the vibration and pixel-ratio dialogs: Strict).
    void MakeWaveGainBar(QRect bar, QRect value, GainLookup opening = GainLookup::Inclusive);
    // After a gain step has recomputed the reference waves and before the
    // picture is rendered again.
    virtual void OnWaveGainChanged() {}

    // Draws the picture (the dialog's own rendering) and repaints.
    virtual void Render() = 0;
    // The legend drawn over the copied picture.
    virtual void DrawLegend(QPainter&) {}
    // A wave's point was dragged to a new pixel (the wave is recomputed).
    virtual void OnPointMoved(int) {}

    QImage& MutablePicture() { return m_picture; }
    // The private display record itself: waves keep a pointer to the record
    // they were drawn with, so drawing takes this one, never a copy.
    RmInfoBlock& MutableDisplay() { return m_display; }
    // The image of the measurement at (10, 10) on a white picture.
    void DrawBaseImage(QPainter& dc);

    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void OnGainScroll(int action);

    CRmData* m_data;
    QSize m_fit;
    int m_graphHandle = 0;
    RmInfoBlock m_display;
    QImage m_picture;
    std::vector<std::unique_ptr<CRmWave>> m_waves;
    int m_dragged = -1;
    bool m_started = false;
    bool m_opened = false;
    std::int32_t m_waveGain = 50;
    GainLookup m_gainOpening = GainLookup::Inclusive;
    QScrollBar* m_gainBar = nullptr;
    QLineEdit* m_gainEdit = nullptr;
};

// Runs a dialog: `run` (a test's stand-in) when given, else exec().
template <class Dialog>
int RunPickDialog(Dialog& dialog, const std::function<int(Dialog&)>& run)
{
    return run ? run(dialog) : dialog.exec();
}
