// The wave display commands on measurements in memory: kinds, the wave
// entered by point with its scale, the over-threshold wave, bold, the zoom
// and size choices, both Apply All copies, region slots; and the context
// menu choice and item states.
#include "view/WaveCommands.h"

#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "data/CanvasDataFixture.h"
#include "view/ContextMenus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace view;

class WaveCommandsTest : public ::testing::Test {
protected:
    // Builds a 64 x 48 measurement of 8 frames and returns a plain pointer to it. The fixture
    // keeps ownership in made; when that vector grows it moves the unique_ptrs and not the
    // measurements, so pointers returned earlier stay valid until the test ends.
    CRmData* Make(int pointScale = 1, const char* extension = ".gsd")
    {
        canvasdata::DataShape s;
        s.width = 64;
        s.height = 48;
        s.frames = 8;
        s.store = true;
        auto d = canvasdata::Make(s);
        d->m_info.pointScale = std::int16_t(pointScale);
        d->m_info.regionFrame = -1;
        d->m_extension = extension;
        // made does not hold the new measurement yet, so its size is the new index: the first
        // stands at y = 100, the second at 400, the third at 700.
        d->SetPosition(QPoint(100, 100 + 300 * int(made.size())), false);
        d->AddImage();
        made.push_back(std::move(d));
        return made.back().get();
    }

    // Declared before made, so it is destroyed after it: the measurements go while the application
    // object still exists.
    canvasdata::ScopedApp app;
    std::vector<std::unique_ptr<CRmData>> made;
};

TEST_F(WaveCommandsTest, KindsFollowTheTestOrder)
{
    CRmData* d = Make();
    EXPECT_EQ(ClassifyWave(*d->AddOverThresholdWave()), WaveKind::OverThreshold);
    EXPECT_EQ(ClassifyWave(*d->AddAnalogWave(1)), WaveKind::ExternalAnalog);
    EXPECT_EQ(ClassifyWave(*d->AddStimulationWave(0x100)), WaveKind::SarnexStimulus);
    EXPECT_EQ(ClassifyWave(*d->AddPointWave(QPoint(5, 5))), WaveKind::Pixel);
    // A region wave has no kind of its own; it is classified like a point wave.
    CRmWave* region = d->AddRegionWave({{2, 2}, {9, 2}, {9, 9}}, ROI_SHAPE_POLYGON);
    EXPECT_EQ(ClassifyWave(*region), WaveKind::Pixel);
}

TEST_F(WaveCommandsTest, EnteredPointIsScaledAndAPointOutsideBecomesOneOne)
{
    CRmData* d = Make(2);
    // The entered point is multiplied by the point scale: (10, 20) x 2 = (20, 40).
    EXPECT_EQ(AddWaveAtEnteredPoint(*d, QPoint(10, 20))->GetPoint(), QPoint(20, 40));
    // x = 100 lies beyond the width of 64, while y = 5 would fit. One coordinate outside is enough
    // to replace both, and the replacement (1, 1) is not scaled to (2, 2).
    EXPECT_EQ(AddWaveAtEnteredPoint(*d, QPoint(100, 5))->GetPoint(), QPoint(1, 1));
    d->m_info.pointScale = 0;  // below 1 counts as 1
    EXPECT_EQ(AddWaveAtEnteredPoint(*d, QPoint(10, 20))->GetPoint(), QPoint(10, 20));
}

TEST_F(WaveCommandsTest, OverThresholdWaveStaysSingleAndBoldToggles)
{
    CRmData* d = Make();
    d->AddPointWave(QPoint(5, 5));
    ReplaceOverThresholdWave(*d);
    ReplaceOverThresholdWave(*d);
    int counting = 0;
    for (const auto& w : d->m_waves) counting += w->IsPixelCount() ? 1 : 0;
    EXPECT_EQ(counting, 1);
    // The point wave and one over-threshold wave: the second call took the place of the first wave
    // instead of adding another.
    EXPECT_EQ(d->m_waves.size(), 2u);

    // The point wave, which was added first.
    CRmWave* w = d->m_waves.front().get();
    ToggleBold(*d, w);
    EXPECT_EQ(w->GetLineWidth(), 1);
    ToggleBold(*d, w);
    EXPECT_EQ(w->GetLineWidth(), 0);
    // A null wave stands for the whole measurement: the call flips the measurement's own bold flag
    // and gives the new width to all its waves, whatever width each had before.
    ToggleBold(*d, nullptr);
    EXPECT_TRUE(d->IsWaveLineBold());
    for (const auto& x : d->m_waves) EXPECT_EQ(x->GetLineWidth(), 1);
    ToggleBold(*d, nullptr);
    EXPECT_FALSE(d->IsWaveLineBold());
}

TEST_F(WaveCommandsTest, SizeAndZoomChoicesMapBothWays)
{
    // Pairs of size and menu item. 250 is not one of the four sizes and falls back to item 1, the
    // item of 200.
    const int sizes[][2] = {{150, 0}, {200, 1}, {300, 2}, {400, 3}, {250, 1}};
    for (const auto& s : sizes) EXPECT_EQ(WaveSizeItem(s[0]), s[1]) << s[0];
    // The round trip holds from item to size and back, but not the other way: 250 gives item 1,
    // which stands for 200.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(WaveSizeItem(WaveSizeOfItem(i)), i);
    // Pairs of zoom and menu item. The negative zooms -2 and -4 have items 4 and 5; 6 and 8 have
    // no item of their own and fall back to item 1, as zoom 2 does.
    const int zooms[][2] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {-2, 4}, {-4, 5}, {6, 1}, {8, 1}};
    for (const auto& z : zooms) EXPECT_EQ(ZoomItem(z[0]), z[1]) << z[0];
    for (int i = 0; i < 6; ++i) EXPECT_EQ(ZoomItem(ZoomOfItem(i)), i);
}

TEST_F(WaveCommandsTest, ApplyAllScalesPointsCopiesRegionsAndReusesColours)
{
    // The scales 2 and 1 differ on purpose, so that a point copied without conversion would show:
    // a point is divided by the source's scale and multiplied by the target's, (40, 20) / 2 x 1 =
    // (20, 10).
    CRmData* current = Make(2);
    CRmData* target = Make(1);
    CRmData* rsh = Make(1, ".rsh");
    current->AddPointWave(QPoint(40, 20));
    const std::vector<QPoint> poly = {{2, 2}, {12, 3}, {8, 11}};
    current->AddRegionWave(poly, ROI_SHAPE_POLYGON);
    current->AddStimulationWave(0x100);  // shown by ".rsh" targets only
    current->AddPointWave(QPoint(7, 9));
    // The target had three waves: their colours go to the first three new ones.
    const std::uint32_t old[] = {0x123456, 0x654321, 0x0A0B0C};
    for (std::uint32_t c : old) target->AddPointWave(QPoint(3, 3))->SetColor(c);

    // The source is in its own target list. It has to be passed over, because a target loses its
    // former waves before it receives the new ones.
    ApplyAllWavePoint(*current, {target, current, rsh});

    // ASSERT, because the lines below index the waves.
    ASSERT_EQ(target->m_waves.size(), 3u);  // the stimulation wave is skipped
    EXPECT_EQ(target->m_waves[0]->GetPoint(), QPoint(20, 10));
    EXPECT_EQ(target->m_waves[0]->GetColor(), old[0]);
    EXPECT_EQ(target->m_waves[1]->GetRoiShape(), ROI_SHAPE_POLYGON);
    // Region vertices are copied as they are, without the conversion that points get between the
    // two scales.
    EXPECT_EQ(target->m_waves[1]->GetRoiVertices(), poly);
    EXPECT_EQ(target->m_waves[1]->GetColor(), old[1]);
    // (7, 9) / 2 x 1 = (3, 4); index 3 had no former colour: its default one.
    EXPECT_EQ(target->m_waves[2]->GetPoint(), QPoint(3, 4));
    // Former colours are matched by the index in the source. The skipped stimulation wave uses up
    // index 2, and old[2] with it, so the wave from source index 3 keeps the default colour
    // although it lands in slot 2 of the target.
    EXPECT_EQ(target->m_waves[2]->GetColor(), WAVE_COLORS[2]);
    // The ".rsh" target takes all four waves, so the stimulation wave keeps its index 2.
    ASSERT_EQ(rsh->m_waves.size(), 4u);
    EXPECT_EQ(rsh->m_waves[2]->GetStimBits(), 0x100);
    EXPECT_EQ(current->m_waves.size(), 4u);  // the source keeps its waves
}

TEST_F(WaveCommandsTest, OverlayColoursTargetsInTurnAndTheCurrentRed)
{
    CRmData* current = Make();
    std::vector<CRmData*> targets = {Make(), Make(), Make()};
    // Distinctive display settings, which the targets must have taken over after the call.
    current->m_info.startFrame = 2;
    current->m_info.endFrame = 6;
    current->m_info.waveSize = 300;
    current->m_info.divValue = 0.5f;
    current->m_info.waveGain = 77;
    CRmWave* w = current->AddPointWave(QPoint(10, 10));
    w->SetPosition(QPoint(613, 427), false);
    // One target already has a wave at another point; it must be gone afterwards, which the count
    // of 1 and the point (10, 10) show.
    targets[1]->AddPointWave(QPoint(4, 4));

    ApplyAllWavePointOverlay(*current, targets);

    EXPECT_EQ(w->GetColor(), WAVE_COLORS[1]);  // red
    const std::uint32_t expected[] = {WAVE_COLORS[2], WAVE_COLORS[3], WAVE_COLORS[4]};
    for (std::size_t k = 0; k < targets.size(); ++k) {
        ASSERT_EQ(targets[k]->m_waves.size(), 1u) << k;
        const CRmWave& n = *targets[k]->m_waves[0];
        EXPECT_EQ(n.GetColor(), expected[k]) << k;  // blue, green, orange
        EXPECT_EQ(n.GetPosition(), QPoint(613, 427));
        EXPECT_EQ(n.GetPoint(), QPoint(10, 10));
        EXPECT_EQ(targets[k]->m_info.startFrame, 2);
        EXPECT_EQ(targets[k]->m_info.endFrame, 6);
        EXPECT_EQ(targets[k]->m_info.waveSize, 300);
        // 0.5 is exact in binary and is copied, not computed, so comparing floats for equality is
        // sound here.
        EXPECT_EQ(targets[k]->m_info.divValue, 0.5f);
        EXPECT_EQ(targets[k]->m_info.waveGain, 77);
    }
    // The colour index does not grow without end: for 6 it has come back to 0.
    EXPECT_EQ(OverlayColorIndex(6), 0);
}

TEST_F(WaveCommandsTest, RegionSlotsWithLinePointsBecomeWaves)
{
    CRmData* d = Make();
    // The slots left untouched have no line points, so they give no wave, just like slot 9.
    std::vector<RegionSlot> regions(64);
    regions[0] = {ROI_SHAPE_LINE, {{1, 1}, {2, 2}, {3, 3}}, {}};
    // The line points decide whether a slot is used: a single one is enough here, next to four
    // vertices.
    regions[5] = {ROI_SHAPE_RECTANGLE, {{4, 4}}, {{4, 4}, {10, 4}, {10, 10}, {4, 10}}};
    regions[9] = {ROI_SHAPE_POLYGON, {}, {{1, 1}, {5, 1}, {5, 5}}};  // no line points: skipped
    // The result is the number of waves added, not of slots looked at: slots 0 and 5 count, slot 9
    // does not.
    EXPECT_EQ(AddRegionSlotWaves(*d, regions), 2);
    ASSERT_EQ(d->m_waves.size(), 2u);
    EXPECT_EQ(d->m_waves[0]->GetRoiShape(), ROI_SHAPE_LINE);
    // The three line points became the pixels of the region.
    EXPECT_EQ(d->m_waves[0]->GetRegionPixels().size(), 3u);
    EXPECT_EQ(d->m_waves[1]->GetRoiShape(), ROI_SHAPE_RECTANGLE);
}

TEST(ContextMenusTest, MenuChoiceAndMeasurementItemStates)
{
    // The first argument outranks the others and the second outranks the last two. Lines and texts
    // exclude neither each other nor a joint menu, so both together have a kind of their own.
    EXPECT_EQ(ChooseContextMenu(true, true, true, true), ContextMenuKind::SubImage);
    EXPECT_EQ(ChooseContextMenu(false, true, true, true), ContextMenuKind::Measurement);
    EXPECT_EQ(ChooseContextMenu(false, false, true, false), ContextMenuKind::Lines);
    EXPECT_EQ(ChooseContextMenu(false, false, false, true), ContextMenuKind::Texts);
    EXPECT_EQ(ChooseContextMenu(false, false, true, true), ContextMenuKind::LinesAndTexts);
    EXPECT_EQ(ChooseContextMenu(false, false, false, false), ContextMenuKind::None);

    // The extension and hx05 are the input; the three flags after them are the expected states.
    struct Row {
        const char* ext;
        bool hx05;
        bool sarnex, adc, hx02;
    };
    // The two ".rsh" rows differ in hx05 alone, which takes away the ADC wave and leaves the other
    // two states as they were.
    const Row rows[] = {
        {".rsh", false, true, true, false}, {".rsh", true, true, false, false},
        {".gsd", false, false, true, true}, {".dmn", false, false, true, true},
        {".tif", false, false, false, false},
    };
    for (const Row& r : rows) {
        MeasurementMenuInput in;
        in.extension = r.ext;
        in.hx05 = r.hx05;
        const MeasurementMenuState s = MeasurementMenuStates(in);
        EXPECT_EQ(s.stimSarnex, r.sarnex) << r.ext << r.hx05;
        EXPECT_EQ(s.adcWave, r.adc) << r.ext << r.hx05;
        EXPECT_EQ(s.stimHx02, r.hx02) << r.ext << r.hx05;
    }
    // The flags are switched on one after another in the same input, so each expectation also
    // rests on those set before it: a current wave is not enough for the region's CSV item, it
    // must be a region as well.
    MeasurementMenuInput in;
    EXPECT_FALSE(MeasurementMenuStates(in).roiPointsCsv);
    in.currentWave = true;
    EXPECT_FALSE(MeasurementMenuStates(in).roiPointsCsv);
    in.currentWaveIsRegion = true;
    EXPECT_TRUE(MeasurementMenuStates(in).roiPointsCsv);
    EXPECT_TRUE(MeasurementMenuStates(in).pixelNumCsv);
    in.interpolation = true;
    // Interpolation disables this item although the current wave is still a region.
    EXPECT_FALSE(MeasurementMenuStates(in).pixelNumCsv);
    in.waveBold = true;
    EXPECT_TRUE(MeasurementMenuStates(in).boldChecked);

    // Every command of the measurement menu stands once.
    std::vector<CommandId> ids;
    // A std::function, because the lambda calls itself and needs a variable of a known type to do
    // so. It captures walk by reference and must not outlive it.
    std::function<void(const std::vector<MenuNode>&)> walk = [&](const auto& nodes) {
        for (const MenuNode& n : nodes) {
            // A popup adds its children but not its own id, since it is no command.
            if (n.IsPopup())
                walk(n.children);
            else if (!n.separator)
                ids.push_back(n.id);
        }
    };
    walk(ContextMenuItems(ContextMenuKind::Measurement));
    // The count has to change with each command added to or removed from this menu.
    EXPECT_EQ(ids.size(), 48u);
    // adjacent_find compares neighbours only, so equal ids must be brought together first.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

}  // namespace
