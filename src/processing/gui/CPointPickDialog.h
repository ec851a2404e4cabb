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
// OnWaveGainChanged().
#pragma once

#include "data/RmRecords.h"

#include <QDialog>
#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

class CRmData;
class CRmWave;
class QLineEdit;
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

protected:
    // pictureSize: the off-screen picture; fit: the area the image is fitted to.
    CPointPickDialog(CRmData* data, QSize pictureSize, QSize fit, QWidget* parent);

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

    // The wave-gain bar (1218) at `bar` and its read-only value (1291) at `value`.
    void MakeWaveGainBar(QRect bar, QRect value);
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
    RmInfoBlock m_display;
    QImage m_picture;
    std::vector<std::unique_ptr<CRmWave>> m_waves;
    int m_dragged = -1;
    bool m_started = false;
    bool m_opened = false;
    std::int32_t m_waveGain = 50;
    QScrollBar* m_gainBar = nullptr;
    QLineEdit* m_gainEdit = nullptr;
};
