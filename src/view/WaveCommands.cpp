/*
 * Carries out the wave commands directly on measurements and translates dialog list items to
 * values and back. The two Apply All commands clear each target's waves and rebuild them from the
 * current measurement, choosing the target's Add method by the kind of wave. An Add method may
 * yield null, in which case that wave is left out. The current measurement is kept out of the
 * targets, since clearing it would destroy the source of the copies.
 */
#include "view/WaveCommands.h"

#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "view/ContextMenus.h"

#include <algorithm>

namespace view {

WaveKind ClassifyWave(const CRmWave& w)
{
    // The order decides when several properties are set: a channel wave with both a stimulus
    // channel and ADC channel 3 counts as a stimulus.
    if (w.IsPixelCount())
        return WaveKind::OverThreshold;
    if (w.IsAnalog()) {
        if (w.GetStimChannel() != 0)
            return WaveKind::Hx02Stimulus;
        if (w.GetAdcChannel() >= 1 && w.GetAdcChannel() <= 8)
            return WaveKind::Adc;
        return WaveKind::ExternalAnalog;
    }
    if (w.GetStimBits() != 0)
        return WaveKind::SarnexStimulus;
    return WaveKind::Pixel;
}

std::int32_t PointScaleOf(const CRmData& data)
{
    // The lower bound also protects ApplyAllWavePoint, which divides by this scale.
    return std::max<std::int32_t>(1, data.m_info.pointScale);
}

CRmWave* AddWaveAtEnteredPoint(CRmData& data, QPoint entered)
{
    const std::int32_t s = PointScaleOf(data);
    return data.AddPointWave(QPoint(entered.x() * s, entered.y() * s));
}

CRmWave* ReplaceOverThresholdWave(CRmData& data)
{
    // The waves are gathered first because deleting from m_waves while looping over it would
    // invalidate the loop.
    std::vector<CRmWave*> old;
    for (const auto& w : data.m_waves)
        if (w->IsPixelCount())
            old.push_back(w.get());
    for (CRmWave* w : old) data.DeleteWave(w);
    return data.AddOverThresholdWave();
}

void ToggleBold(CRmData& data, CRmWave* wave)
{
    // Any width other than 0 counts as bold and goes back to 0.
    if (wave)
        wave->SetLineWidth(wave->GetLineWidth() == 0 ? 1 : 0);
    else
        data.SetWaveLineWidth(data.IsWaveLineBold() ? 0 : 1);
}

int WaveSizeItem(int size)
{
    switch (size) {
    case 150: return 0;
    case 300: return 2;
    case 400: return 3;
    default: return 1;
    }
}

int WaveSizeOfItem(int item)
{
    static constexpr int kSizes[] = {150, 200, 300, 400};
    // Clamping turns -1, Qt's index for no selection, into the first item, 150.
    return kSizes[std::clamp(item, 0, 3)];
}

int ZoomItem(int zoom)
{
    switch (zoom) {
    case 1: return 0;
    case 3: return 2;
    case 4: return 3;
    case -2: return 4;
    case -4: return 5;
    // Covers 2 as well as unlisted zooms, so item 1 does not always convert back to the zoom it
    // came from.
    default: return 1;
    }
}

int ZoomOfItem(int item)
{
    static constexpr int kZooms[] = {1, 2, 3, 4, -2, -4};
    return kZooms[std::clamp(item, 0, 5)];
}

namespace {

bool IsSarnexStimBits(std::int32_t bits)
{
    return bits == 0x100 || bits == 0x200 || bits == 0x300;
}

// The pixel wave W copied onto T (region points unscaled; a point wave at
// `point`).
CRmWave* CopyPixelWave(CRmData& t, const CRmWave& w, QPoint point)
{
    // A line is rebuilt from its pixels, the closed shapes from their vertices; any other shape
    // value is taken as a point wave.
    if (w.GetRoiShape() == ROI_SHAPE_LINE)
        return t.AddRegionWave(w.GetRegionPixels(), ROI_SHAPE_LINE);
    if (w.GetRoiShape() >= ROI_SHAPE_POLYGON && w.GetRoiShape() <= ROI_SHAPE_OVAL)
        return t.AddRegionWave(w.GetRoiVertices(), w.GetRoiShape());
    return t.AddPointWave(point);
}

}  // namespace

void ApplyAllWavePoint(CRmData& current, const std::vector<CRmData*>& targets)
{
    const std::int32_t sc = PointScaleOf(current);
    for (CRmData* t : targets) {
        if (!t || t == &current)
            continue;
        // Colours are saved before the waves that hold them are deleted.
        std::vector<std::uint32_t> colours;
        for (const auto& w : t->m_waves) colours.push_back(w->GetColor());
        t->DeleteAllWaves();
        const std::int32_t st = PointScaleOf(*t);
        std::size_t i = 0;
        for (const auto& wp : current.m_waves) {
            const CRmWave& w = *wp;
            CRmWave* made = nullptr;
            switch (ClassifyWave(w)) {
            case WaveKind::OverThreshold: made = t->AddOverThresholdWave(); break;
            case WaveKind::Hx02Stimulus:
                if (ExtensionIs(t->m_extension, ".gsd") || ExtensionIs(t->m_extension, ".dmn")) {
                    std::vector<std::string> lines;
                    t->GetHeaderText(lines);
                    AqsPulseInfo info;
                    CRmData::ParsePulseInfo(lines, info);
                    const std::int32_t c = w.GetStimChannel();
                    // The channel is checked before it is used to query the pulse info.
                    if ((c == 1 || c == 2) && info.used(c) == 1)
                        made = t->AddPulseInfoWave(c, info);
                }
                break;
            case WaveKind::Adc:
                if (ExtensionIs(t->m_extension, ".rsh"))
                    made = t->AddAdcWave(w.GetAdcChannel());
                break;
            case WaveKind::ExternalAnalog: made = t->AddAnalogWave(w.GetAnalogChannel()); break;
            case WaveKind::SarnexStimulus:
                if (ExtensionIs(t->m_extension, ".rsh") && IsSarnexStimBits(w.GetStimBits()))
                    made = t->AddStimulationWave(w.GetStimBits());
                break;
            case WaveKind::Pixel: {
                // Dividing first drops the remainder: x = 11 at source scale 2 gives 5, and at
                // target scale 4 becomes 20, not 22.
                const QPoint p(w.GetPoint().x() / sc, w.GetPoint().y() / sc);
                made = CopyPixelWave(*t, w, QPoint(p.x() * st, p.y() * st));
                break;
            }
            }
            if (made && i < colours.size())
                made->SetColor(colours[i]);
            // Counts skipped waves too, so colours follow the source position: if the second wave
            // cannot be copied, the third still takes the third colour.
            ++i;
        }
    }
}

void ApplyAllWavePointOverlay(CRmData& current, const std::vector<CRmData*>& targets)
{
    std::vector<CRmData*> others;
    for (CRmData* t : targets)
        if (t && t != &current)
            others.push_back(t);
    for (CRmData* t : others) {
        t->DeleteAllWaves();
        // The display settings are copied before any wave is made, because Compute below works
        // from this block.
        RmInfoBlock& b = t->m_info;
        const RmInfoBlock& c = current.m_info;
        b.startFrame = c.startFrame;
        b.endFrame = c.endFrame;
        b.waveSize = c.waveSize;
        b.divFlags = c.divFlags;
        b.divValue = c.divValue;
        b.divTime = c.divTime;
        b.waveGain = c.waveGain;
    }
    for (const auto& wp : current.m_waves) {
        CRmWave& w = *wp;
        w.SetColor(WAVE_COLORS[1]);
        int k = 0;
        for (CRmData* t : others) {
            // Counts targets, not successful copies, so a target keeps its colour for all waves.
            // Target 1 gets index 2, target 6 index 0, and target 7 index 1, the current
            // measurement's own colour.
            ++k;
            CRmWave* made = nullptr;
            if (w.IsAnalog()) {
                // Stimulus channels are not tested here, unlike in ClassifyWave; such a wave is
                // copied by its ADC or analog channel, or skipped if it has neither.
                if (w.GetAdcChannel() >= 1 && w.GetAdcChannel() <= 8) {
                    if (ExtensionIs(t->m_extension, ".rsh"))
                        made = t->AddAdcWave(w.GetAdcChannel());
                } else if (w.GetAnalogChannel() >= 1) {
                    made = t->AddAnalogWave(w.GetAnalogChannel());
                }
            } else if (w.GetStimBits() != 0) {
                if (ExtensionIs(t->m_extension, ".rsh") && IsSarnexStimBits(w.GetStimBits()))
                    made = t->AddStimulationWave(w.GetStimBits());
            } else {
                // Point and region waves; an over-threshold wave counts as a
                // point wave at its pixel here.
                made = CopyPixelWave(*t, w, w.GetPoint());
            }
            if (made) {
                made->SetPosition(w.GetPosition(), false);
                made->SetColor(WAVE_COLORS[std::size_t(OverlayColorIndex(k))]);
                made->Compute(t->m_info);
            }
        }
    }
}

int AddRegionSlotWaves(CRmData& data, const std::vector<RegionSlot>& regions)
{
    int added = 0;
    for (const RegionSlot& s : regions) {
        // The line points decide for every shape, so a slot with only an outline is skipped.
        if (s.linePoints.empty())
            continue;
        if (data.AddRegionWave(s.shape == ROI_SHAPE_LINE ? s.linePoints : s.outline, s.shape))
            ++added;
    }
    return added;
}

}  // namespace view
