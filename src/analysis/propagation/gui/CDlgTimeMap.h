// The timing map window ("Timing Map Show"): isochrones of N + 1 frames of
// the current measurement over its background, "Re-Calc.", the line number,
// the colour file and the BMP export of the 400 x 400 picture.
#pragma once

#include "canvas/ColorTableFile.h"
#include "canvas/DibBuffer.h"
#include "view/gui/CModelessWindow.h"

#include <optional>
#include <string>

class QLabel;
class QSlider;
class QWidget;

class CDlgTimeMap : public CModelessWindow {
    Q_OBJECT
public:
    CDlgTimeMap(CTarqoDoc& doc, QWidget* parent);
    ~CDlgTimeMap() override;

    // "Re-Calc.": takes the current measurement and draws the picture again.
    void OnRecalc();
    // The track bar at `position` (N = 35 - position).
    void OnTrackBar(int position);
    // "Load csv File" and "BMP export" (the path asked for unless given).
    void OnLoadColorFile(std::optional<std::string> path = std::nullopt);
    void OnBmpExport(std::optional<std::string> path = std::nullopt);
    // Writes the picture as the 400 x 400 BMP; false after the message.
    bool WriteTimingBmp(const std::string& path) const;

    int LineCount() const { return m_lineCount; }
    const DibBuffer& Picture() const { return m_picture; }
    const MapPalette& Palette() const { return m_palette; }
    QString IntervalText() const;
    QString RangeText() const;
    QSlider* TrackBar() const { return m_track; }

protected:
    void OnInitDialog() override;
    // Makes the window's controls (once, as the window is made).
    void BuildControls();
    void OnClose() override;
    void OnDataRemoved(CRmData* data) override;

private:
    void Compute();
    void UpdateTexts();
    // No measurement: a white picture, no range or interval, `caption`.
    void ShowNoMeasurement(const char* caption);

    int m_lineCount = 5;
    MapPalette m_palette;
    DibBuffer m_picture;
    QWidget* m_view = nullptr;
    QSlider* m_track = nullptr;
    QLabel* m_lines = nullptr;
    QLabel* m_start = nullptr;
    QLabel* m_end = nullptr;
    QLabel* m_interval = nullptr;
};
