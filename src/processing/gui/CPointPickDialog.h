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
// A dialog derives, builds its controls, calls Start() from its opening,
// renders into Picture() in Render() and reacts to a moved point in
// OnPointMoved().
#pragma once

#include "data/RmRecords.h"

#include <QDialog>
#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

class CRmData;
class CRmWave;

class CPointPickDialog : public QDialog {
    Q_OBJECT
public:
    ~CPointPickDialog() override;

    CRmData* Data() const { return m_data; }
    const RmInfoBlock& Display() const { return m_display; }
    const std::vector<std::unique_ptr<CRmWave>>& Waves() const { return m_waves; }
    const QImage& Picture() const { return m_picture; }

    // Restores the measurement's zoom, then ends the dialog.
    void done(int result) override;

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

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CRmData* m_data;
    QSize m_fit;
    RmInfoBlock m_display;
    QImage m_picture;
    std::vector<std::unique_ptr<CRmWave>> m_waves;
    int m_dragged = -1;
    bool m_started = false;
};
