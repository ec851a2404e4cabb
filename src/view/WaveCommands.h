// The wave display commands on a measurement, without a window: kinds of
// wave, the wave entered by point, the over-threshold wave, bold, the image
// zoom and wave size choices, and the two "Apply All" copies of the current
// measurement's waves to the ticked measurements; also the region waves a
// region window hands over.
#pragma once

#include <QPoint>

#include <cstdint>
#include <vector>

class CRmData;
class CRmWave;

namespace view {

// Kinds of wave in the order the Apply All commands test them.
enum class WaveKind {
    OverThreshold,   // counts the pixels over the display threshold
    Hx02Stimulus,    // channel wave with a stimulus channel
    Adc,             // channel wave with an ADC channel 1..8
    ExternalAnalog,  // any other channel wave
    SarnexStimulus,  // stimulation bits
    Pixel,           // point wave or region wave
};
WaveKind ClassifyWave(const CRmWave& wave);

// A measurement's point scale (pixels per unit entered), 1 when below 1.
std::int32_t PointScaleOf(const CRmData& data);

// "Wave Display by Point": a point wave at the entered point times the
// point scale (a point outside the region becomes (1, 1)).
CRmWave* AddWaveAtEnteredPoint(CRmData& data, QPoint entered);

// "Exciting pixel num wave chart Display": the measurement's over-threshold
// waves go, one new one is added.
CRmWave* ReplaceOverThresholdWave(CRmData& data);

// "Bold Wave": the wave's line width toggles 0 <-> 1; without a wave the
// measurement's (and all its waves').
void ToggleBold(CRmData& data, CRmWave* wave);

// The choices of the "Image Zoom & Wave Length Size" dialog: list item <->
// value. An item shows 200 (" 200") for a size it does not list, " x 2" for a
// zoom it does not list (6, 8).
int WaveSizeItem(int waveBoxSize);
int WaveSizeOfItem(int item);
int ZoomItem(int zoom);
int ZoomOfItem(int item);

// "Apply All for Wave Point": every target's waves are replaced by copies of
// the current measurement's, kind by kind (a kind the target cannot show is
// skipped); point waves follow the two point scales, (p / source scale) x
// target scale with integer division; new waves take the target's former
// colours in order. Targets are the ticked measurements other than the
// current one, in list order.
void ApplyAllWavePoint(CRmData& current, const std::vector<CRmData*>& targets);
// "Apply all for wave point && overlay ": the targets take the current
// measurement's display range, wave size, display flags, y-unit value, time
// span and wave gain; each wave of the current one turns red and is copied
// into every target at the same box position, target k (1-based) in colour
// WAVE_COLORS[(k + 1) mod 7].
void ApplyAllWavePointOverlay(CRmData& current, const std::vector<CRmData*>& targets);
// The overlay colour index of target k (1-based).
inline int OverlayColorIndex(int k)
{
    return (k + 1) % 7;
}

// A region of a region window: its shape (0 line, 1 polygon, 2 rectangle,
// 3 oval), its line points and its outline points.
struct RegionSlot {
    std::int32_t shape = 0;
    std::vector<QPoint> linePoints;
    std::vector<QPoint> outline;
};
// Adds a region wave for each slot whose line point list is not empty, in
// order: the line points for shape 0, the outline for the other shapes.
// The number of waves added.
int AddRegionSlotWaves(CRmData& data, const std::vector<RegionSlot>& regions);

}  // namespace view
