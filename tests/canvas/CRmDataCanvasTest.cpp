// A measurement on the canvas: where its images, waves and colour bar go,
// how images follow the frame cursors, the zoom fit of the analysis windows,
// and the Control page automatics.
#include "data/CanvasDataFixture.h"

#include "canvas/CRmColBar.h"
#include "canvas/CRmImg.h"
#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "data/DataSettings.h"
#include "platform/MessageReport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using canvasdata::Make;
using canvasdata::ScopedApp;
using canvasdata::DataShape;

// The bar exists from construction on, with or without a file path, and takes the application's
// table as it is at that moment. That is why the table is set before the measurement is made.
TEST(CRmDataCanvasSide, EveryMeasurementGetsItsColourBarFromTheCanvasSide)
{
    ColorTable t;
    t.SetRgb(200, 10, 20, 30);
    SetAppPalette(t);
    {
        CRmData d("/data/run1.gsd");
        ASSERT_NE(d.m_colorBar, nullptr);  // the colour bar lives as long as the measurement
        EXPECT_EQ(d.m_colorBar->GetPosition(), QPoint(0, 0));
        EXPECT_EQ(d.m_colorBar->GetPalette(), t);
        CRmData e;
        EXPECT_NE(e.m_colorBar, nullptr);
    }
    // The application table is shared by the whole process, so the default is put back for the
    // tests that follow.
    SetAppPalette(ColorTable{});
}

// Replacing the frame store takes a fixed order: release, allocate, fill, rebind, then redraw and
// recompute.
TEST(CRmDataCanvasSide, ImagesAndWavesFollowANewFrameStore)
{
    ScopedApp app;
    DataShape s;
    s.width = 16;
    s.height = 12;
    auto d = Make(s);
    ASSERT_TRUE(d);
    d->AddImage();
    CRmWave* wave = d->AddPointWave(QPoint(3, 4));
    ASSERT_TRUE(wave);
    // A copy, because the wave's own values are replaced by the recomputation below.
    const std::vector<double> old = wave->GetValues();
    // A new store (as a size change makes) with other values.
    d->ReleaseFrames();
    ASSERT_EQ(d->AllocateFrames(16, 12, s.frames), 1);
    for (int k = 0; k < 16 * 12; ++k) d->m_background[k] = 1000;
    for (int k = 0; k < 16 * 12 * s.frames; ++k) d->m_frames[k] = 77;
    // The image and the wave were made against the released store, so they must be bound to the
    // new one before anything reads frames through them.
    d->RebindCanvasObjects();
    d->UpdateImages();
    d->RecomputeWaves();
    // The number of frames is the same as before, so the wave keeps its length and only its values
    // change.
    ASSERT_EQ(wave->GetValues().size(), old.size());
    EXPECT_NE(wave->GetValues(), old);
    // Every frame holds the same value now: a flat wave.
    for (double v : wave->GetValues()) EXPECT_EQ(v, wave->GetValues().front());
}

// Checks that the layout to the right of the main image starts from its shown width, not from the
// region width. From the right edge of the image the colour bar is 5 pixels away, the second image
// 20 and the waves 40.
TEST(CRmDataCanvasPlacement, WavesColourBarAndFurtherImagesFollowTheZoomedWidth)
{
    ScopedApp app;
    struct Row {
        // A positive zoom multiplies the width and a negative one divides it. For zoom 4, width 32
        // and x 20 the right edge is 20 + 128 = 148, which gives 188, 153 and 168.
        int zoom, roiWidth, x;
        int firstWaveX, colorBarX, secondImageX;
    };
    const Row rows[] = {
        {2, 100, 100, 340, 305, 320},   // 100 + 200 + 40; + 5; + 220
        {-2, 100, 100, 190, 155, 170},  // 100 + 50 + 40; + 5; + 70
        {1, 64, 20, 124, 89, 104},     {4, 32, 20, 188, 153, 168},
        {-4, 100, 0, 65, 30, 45},  // 100 / 4 = 25
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("zoom " + std::to_string(r.zoom));
        DataShape s;
        s.width = r.roiWidth;
        s.height = 40;
        s.zoom = r.zoom;
        auto d = Make(s);
        d->SetPosition(QPoint(r.x, 50), false);
        d->AddImage();
        EXPECT_EQ(d->m_colorBar->GetPosition(), QPoint(r.colorBarX, 50));

        CRmWave* w1 = d->AddPointWave(QPoint(5, 5));
        CRmWave* w2 = d->AddPointWave(QPoint(6, 6));
        // An analog wave joins the same column as the point waves: each further wave is 100 pixels
        // lower, whatever its kind.
        CRmWave* w3 = d->AddAnalogWave(1);
        EXPECT_EQ(w1->GetPosition(), QPoint(r.firstWaveX, 50));
        EXPECT_EQ(w2->GetPosition(), QPoint(r.firstWaveX, 150));
        EXPECT_EQ(w3->GetPosition(), QPoint(r.firstWaveX, 250));

        d->m_info.cursorCount = 2;
        d->m_info.frameCursors[1] = 3;
        // The second cursor has no image yet, so this call creates one, places it and gives it
        // frame 3.
        d->SyncImagesToCursors();
        ASSERT_EQ(d->m_images.size(), 2u);
        EXPECT_EQ(d->m_images[1]->GetPosition(), QPoint(r.secondImageX, 50));
        EXPECT_EQ(d->m_images[1]->GetFrame(), 3);
    }
}

// Without an image the measurement's own position and zoomed width are used: 100 + 2 x 100 + 40 =
// 340. The test also checks what each kind of wave records about its source.
TEST(CRmDataCanvasPlacement, FirstWaveWithoutImageStartsFromThePosition)
{
    ScopedApp app;
    DataShape s;
    s.width = 100;
    s.zoom = 2;
    auto d = Make(s);
    d->SetPosition(QPoint(100, 50), false);
    EXPECT_EQ(d->AddAdcWave(3)->GetPosition(), QPoint(340, 50));
    EXPECT_EQ(d->m_waves.back()->GetAdcChannel(), 3);
    EXPECT_EQ(d->AddOverThresholdWave()->GetPosition(), QPoint(340, 150));
    // The over-threshold wave counts pixels over the image and belongs to no single one, which the
    // point (-1, -1) marks. The stimulation wave below has (0, 0) instead.
    EXPECT_EQ(d->m_waves.back()->GetPoint(), QPoint(-1, -1));
    EXPECT_TRUE(d->m_waves.back()->IsPixelCount());
    AqsPulseInfo pulses;
    CRmWave* p = d->AddPulseInfoWave(2, pulses);
    EXPECT_EQ(p->GetStimChannel(), 2);
    CRmWave* s2 = d->AddStimulationWave(STIM_BITS_STIM1);
    EXPECT_EQ(s2->GetStimBits(), STIM_BITS_STIM1);
    EXPECT_EQ(s2->GetPoint(), QPoint(0, 0));
    EXPECT_EQ(d->m_waves.size(), 4u);
}

// The colour index is the number of waves present when the wave is added, modulo 7, so the eighth
// wave has the colour of the first.
TEST(CRmDataCanvasPlacement, WaveColoursRepeatAfterSeven)
{
    ScopedApp app;
    auto d = Make(DataShape{});
    std::vector<CRmWave*> waves;
    for (int i = 0; i < 9; ++i) waves.push_back(d->AddPointWave(QPoint(2, 2)));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(waves[i]->GetColor(), WAVE_COLORS[i % 7]) << i;
    EXPECT_EQ(waves[7]->GetColor(), waves[0]->GetColor());
    // After a deletion the next colour follows the number of waves left.
    d->DeleteWave(waves[8]);
    d->DeleteWave(waves[7]);
    // Seven waves are left, and 7 % 7 = 0 selects the first colour again, although a remaining
    // wave already uses it.
    EXPECT_EQ(d->AddPointWave(QPoint(2, 2))->GetColor(), WAVE_COLORS[0]);
}

// A point outside is replaced as a whole by (1, 1), not clamped to the nearest edge: (100, 5) does
// not become (99, 5).
TEST(CRmDataCanvasPlacement, PointsOutsideTheRegionBecomeOneOne)
{
    ScopedApp app;
    DataShape s;
    s.width = 100;
    s.height = 40;
    auto d = Make(s);
    struct Row {
        QPoint given, made;
    };
    // The rows sit on both sides of each border: for a 100 x 40 region, x = 100 and y = 40 are the
    // first coordinates outside, and (99, 39) is the last pixel inside.
    const Row rows[] = {
        {{-1, 5}, {1, 1}}, {{5, -1}, {1, 1}}, {{100, 5}, {1, 1}},
        {{5, 40}, {1, 1}}, {{0, 0}, {0, 0}},  {{99, 39}, {99, 39}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(d->AddPointWave(r.given)->GetPoint(), r.made)
            << r.given.x() << "," << r.given.y();
}

TEST(CRmDataCanvasPlacement, RegionWithAPointOutsideBecomesAPointWave)
{
    ScopedApp app;
    DataShape s;
    s.width = 40;
    s.height = 30;
    s.store = true;
    auto d = Make(s);
    ASSERT_TRUE(d);

    // Just the third corner is outside, since y = 30 is one past the last row of a region 30 high.
    // One such corner is enough to drop the whole region, and a wave is still made.
    const std::vector<QPoint> outside = {{2, 2}, {10, 2}, {10, 30}, {2, 10}};
    CRmWave* w = d->AddRegionWave(outside, ROI_SHAPE_POLYGON);
    ASSERT_EQ(d->m_waves.size(), 1u);
    EXPECT_EQ(w->GetPoint(), QPoint(1, 1));
    EXPECT_EQ(w->GetRoiShape(), -1);
    EXPECT_TRUE(w->GetRegionPixels().empty());

    // A rectangle inside: the wave shows the mean of its region.
    const std::vector<QPoint> rect = {{10, 5}, {13, 5}, {13, 8}, {10, 8}};
    CRmWave* r = d->AddRegionWave(rect, ROI_SHAPE_RECTANGLE);
    ASSERT_EQ(d->m_waves.size(), 2u);
    EXPECT_EQ(r->GetRoiShape(), ROI_SHAPE_RECTANGLE);
    EXPECT_FALSE(r->GetRegionPixels().empty());
    CRmWave* single = d->AddPointWave(QPoint(1, 1));
    ASSERT_TRUE(r->HasValues() && single->HasValues());
    // Frames rise by 10 per frame everywhere: the region and (1, 1) differ by
    // their place, so a wave still computed at (1, 1) would equal `single`.
    EXPECT_NE(r->GetValues()[0], single->GetValues()[0]);
}

// The image list and the cursor list run in parallel, so deleting an image must also close the gap
// in the cursors, or later images would show the wrong frames.
TEST(CRmDataCanvasImages, DeleteImageKeepsTheMainImageAndRewritesTheCursors)
{
    ScopedApp app;
    auto d = Make(DataShape{});
    d->m_info.cursorCount = 3;
    d->m_info.frameCursors = {1, 2, 3, -1, -1, -1, -1, -1};
    d->AddImage();
    d->SyncImagesToCursors();
    // Each call adds at most one image, so two calls are needed to go from the main image to
    // three.
    d->SyncImagesToCursors();
    ASSERT_EQ(d->m_images.size(), 3u);

    EXPECT_EQ(d->DeleteImage(d->m_images[0].get()), -1);
    EXPECT_EQ(d->m_images.size(), 3u);
    // An image that is not in this measurement's list is refused with -1, the same answer as for
    // the main image.
    CRmImg foreign(nullptr, nullptr, d->m_palette, 2, &d->m_geometry);
    EXPECT_EQ(d->DeleteImage(&foreign), -1);

    EXPECT_EQ(d->DeleteImage(d->m_images[1].get()), 2);
    ASSERT_EQ(d->m_images.size(), 2u);
    // The cursor at frame 2 is gone, frame 3 has moved up into its place, and unused places hold
    // -1.
    const std::array<std::int32_t, 8> cursors = {1, 3, -1, -1, -1, -1, -1, -1};
    EXPECT_EQ(d->m_info.frameCursors, cursors);
    EXPECT_EQ(d->m_info.cursorCount, 3);  // left to the caller

    d->DeleteSubImages();
    EXPECT_EQ(d->m_images.size(), 1u);
}

// Eight is the limit for images, the same as the number of frame cursors. Further calls of
// SyncImagesToCursors or AddImage are harmless and leave the list as it is.
TEST(CRmDataCanvasImages, CursorsAddOneImagePerCallAndNeverMoreThanEight)
{
    ScopedApp app;
    DataShape s;
    // Ten frames make each of the cursors 0 to 7 valid, so no clamping to the last frame affects
    // the result.
    s.frames = 10;
    auto d = Make(s);
    d->AddImage();
    d->m_info.cursorCount = 8;
    for (int i = 0; i < 8; ++i) d->m_info.frameCursors[std::size_t(i)] = i;
    d->SyncImagesToCursors();
    EXPECT_EQ(d->m_images.size(), 2u);
    for (int i = 0; i < 12; ++i) d->SyncImagesToCursors();
    EXPECT_EQ(d->m_images.size(), 8u);
    d->AddImage();
    EXPECT_EQ(d->m_images.size(), 8u);

    // With all images present the cursors move the frames.
    d->SetCurrentFrame(3);
    EXPECT_EQ(d->m_info.frameCursors[0], 3);
    EXPECT_EQ(d->m_images[0]->GetFrame(), 3);
    // SetCurrentFrame moves the first cursor alone; the other images still show the frames of
    // their own cursors.
    for (std::size_t k = 1; k < 8; ++k) EXPECT_EQ(d->m_images[k]->GetFrame(), int(k));
}

TEST(CRmDataCanvasImages, PositionAndImageRectangle)
{
    ScopedApp app;
    DataShape s;
    s.width = 30;
    s.height = 20;
    s.zoom = -2;
    auto d = Make(s);
    d->SetPosition(QPoint(33, 47), false);
    // With no image the rectangle comes from the measurement's position and the region size at the
    // zoom: 30 x 20 at -2 is 15 x 10. Adding the image must not change the answer.
    EXPECT_EQ(d->GetImageRect(), QRect(33, 47, 15, 10));  // no image yet
    d->AddImage();
    EXPECT_EQ(d->GetImageRect(), QRect(33, 47, 15, 10));
    d->SetPosition(QPoint(33, 47), true);  // snapped by the image
    // The measurement keeps the position as given, while the image stores the snapped one.
    // GetPosition answers with the image's, so the two differ here: 33 rounds to 30 and 47 to 50.
    EXPECT_EQ(d->m_position, QPoint(33, 47));
    EXPECT_EQ(d->GetPosition(), QPoint(30, 50));
    // Beyond the canvas the image keeps 200 px inside.
    d->SetPosition(QPoint(5000, 10), false);
    EXPECT_EQ(d->GetPosition(), QPoint(2048 - 200, 10));
}

TEST(CRmDataCanvasImages, FrameRangeAndColourTable)
{
    ScopedApp app;
    DataShape s;
    s.store = true;
    auto d = Make(s);
    ASSERT_TRUE(d);
    d->AddImage();
    d->SetFrameRange(1, 2);
    EXPECT_EQ(d->m_info.startFrame, 1);
    EXPECT_EQ(d->m_info.endFrame, 2);

    // The application's table reaches the images and the bar only through
    // ApplyColorTable.
    const ColorTable before = GetAppPalette();
    ColorTable red;
    for (int i = 0; i < 256; ++i) red.SetRgb(i, std::uint8_t(i), 0, 0);
    SetAppPalette(red);
    EXPECT_NE(d->m_images[0]->GetPalette(), red);
    d->ApplyColorTable();
    SetAppPalette(before);
    EXPECT_EQ(d->m_palette, red);
    EXPECT_EQ(d->m_images[0]->GetPalette(), red);
    EXPECT_EQ(d->m_colorBar->GetPalette(), red);
}

// The zoom changes only when the zoomed region is larger than the window. The smaller of the two
// window-to-region ratios then decides: above 1 it is truncated to a whole step, above 0.5 it
// gives -2, otherwise -4.
TEST(CRmDataCanvasZoom, FitToWindowPicksTheZoomStepAndRestores)
{
    ScopedApp app;
    struct Row {
        // In the first row 128 x 4 = 512 is wider than 300. The ratios are 300 / 128 = 2.34 and
        // 300 / 100 = 3, so the width decides and the zoom becomes 2.
        int roiW, roiH, zoom, w, h, fitted;
    };
    const Row rows[] = {
        {128, 100, 4, 300, 300, 2},   // ratio 300 / 128 = 2.34
        {128, 100, 2, 300, 300, 2},   // fits: unchanged
        {128, 100, -2, 10, 10, -2},   // a reduction always fits
        {100, 100, 4, 100, 100, -2},  // ratio exactly 1
        {100, 100, 4, 350, 500, 3},   // only the width is too large: 3.5
        {100, 100, 2, 180, 180, 1},   // 1.8
        {100, 100, 2, 60, 60, -2},    // 0.6
        {100, 100, 2, 50, 500, -4},   // 0.5 is not above 0.5
        {100, 100, 8, 450, 900, 4},   // 4.5
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.roiW) + "x" + std::to_string(r.roiH) + " zoom " +
                     std::to_string(r.zoom) + " in " + std::to_string(r.w) + "x" +
                     std::to_string(r.h));
        DataShape s;
        s.width = r.roiW;
        s.height = r.roiH;
        s.zoom = r.zoom;
        auto d = Make(s);
        d->AddImage();
        d->FitZoomToWindow(r.w, r.h);
        EXPECT_EQ(d->m_info.zoom, r.fitted);
        // The old zoom is saved even when the region already fits, so RestoreZoom can follow in
        // each case.
        EXPECT_EQ(d->m_savedZoom, r.zoom);
        d->RestoreZoom();
        EXPECT_EQ(d->m_info.zoom, r.zoom);
    }
}

// The offset is the negated mean of the middle of the region, truncated toward zero: a mean of
// 49.5 gives -49 and a mean of -49.5 gives 49.
TEST(CRmDataCanvasControl, AutoImageOffsetAveragesTheCentreOfTheStartFrame)
{
    ScopedApp app;
    // A 100 x 40 region at (5, 6) of a 110 x 50 frame: columns 25..74 and
    // rows 10..29 of the region; everything else holds a value that would show.
    struct Row {
        int sign;
        std::int32_t expected;
    };
    for (const Row r : {Row{1, -49}, Row{-1, 49}}) {
        DataShape s;
        s.width = 110;
        s.height = 50;
        s.roiX = 5;
        s.roiY = 6;
        s.roiWidth = 100;
        s.roiHeight = 40;
        s.frames = 4;
        s.store = true;
        s.value = [&](int k, int x, int y) -> std::int16_t {
            // The region starts at (5, 6), so code that forgot the region's origin would include
            // pixels of 30000 and miss the expected mean by far.
            const int rx = x - 5, ry = y - 6;
            const bool centre = rx >= 25 && rx < 75 && ry >= 10 && ry < 30;
            if (k != 2 || !centre)
                return 30000;
            return std::int16_t(r.sign * rx);  // mean of 25..74 = 49.5
        };
        auto d = Make(s);
        ASSERT_TRUE(d);
        d->m_info.startFrame = 2;
        EXPECT_EQ(d->ComputeAutoImageOffset(), r.expected);
    }
    DataShape tiny;
    tiny.width = 3;
    tiny.height = 30;
    tiny.store = true;
    auto d = Make(tiny);
    ASSERT_TRUE(d);
    // A region just 3 pixels wide gives offset 0.
    EXPECT_EQ(d->ComputeAutoImageOffset(), 0);
}

// Background values are divided by 64 to give levels, truncating toward zero. The gain is 256 x
// valueScale divided by the number of levels from lowest to highest, both included, and the offset
// is minus the lowest level x 64.
TEST(CRmDataCanvasControl, AutoMonitorGainFromTheBackgroundRange)
{
    ScopedApp app;
    struct Row {
        std::int16_t a, b;  // the two values of the region's background
        std::int16_t valueScale;
        float gain;
        std::int32_t offset;
    };
    // First row: 640 / 64 = 10 and 6400 / 64 = 100, so 91 levels and a gain of 25600 / 91. In the
    // fifth row the offset is 128 and not 130, because it is built from the truncated level -2.
    const Row rows[] = {
        {640, 6400, 100, 25600.0f / 91.0f, -640},  // levels 10 to 100
        {0, 0, 1, 256.0f, 0},
        {0, -64, 1, 128.0f, 64},        // levels -1 to 0
        {-3200, 3200, 1, 256.0f / 101.0f, 3200},  // levels -50 to 50
        {0, -130, 1, 256.0f / 3.0f, 128},  // -130 / 64 = -2 (toward zero)
        {640, 6400, 0, 1.0f, -640},     // at least 1
    };
    for (const Row& r : rows) {
        DataShape s;
        s.width = 12;
        s.height = 10;
        s.roiX = 1;
        s.roiY = 1;
        s.roiWidth = 10;
        s.roiHeight = 8;
        s.store = true;
        s.value = [&](int k, int x, int y) -> std::int16_t {
            // The background is requested as frame -1; the real frames stay 0 and must not
            // influence the result.
            if (k != -1)
                return 0;
            const bool inRoi = x >= 1 && x < 11 && y >= 1 && y < 9;
            if (!inRoi)
                return 32000;  // outside the region: ignored
            // A checkerboard puts both values into the region, so its lowest and highest are known
            // exactly.
            return (x + y) % 2 ? r.a : r.b;
        };
        auto d = Make(s);
        ASSERT_TRUE(d);
        d->m_geometry.valueScale = r.valueScale;
        float gain = 0;
        std::int32_t offset = 0;
        d->ComputeAutoMonitorGain(gain, offset);
        EXPECT_FLOAT_EQ(gain, r.gain) << r.a << " " << r.b;
        EXPECT_EQ(offset, r.offset) << r.a << " " << r.b;
    }
}

// The scale comes from the first wave that is tied to a pixel, not from the first wave in the
// list: the analog wave added before it is skipped.
TEST(CRmDataCanvasWaves, RecomputeTakesTheWaveGainFromTheFirstOpticalWave)
{
    ScopedApp app;
    DataShape s;
    s.store = true;
    // With the dF/F scale the vertical scale is 80000 / (background x 0.25)
    // at the wave's pixel.
    s.value = [](int k, int x, int y) -> std::int16_t {
        return k < 0 ? std::int16_t(1000 + 100 * x) : std::int16_t(10 * k + x - y);
    };
    auto d = Make(s);
    ASSERT_TRUE(d);
    d->AddImage();
    d->AddAnalogWave(1);
    CRmWave* optical = d->AddPointWave(QPoint(4, 4));  // background 1400
    d->AddPointWave(QPoint(8, 4));                     // background 1800
    // A starting value that differs from the expected 228, so the check cannot pass without the
    // recomputation.
    d->m_info.waveGain = 7;
    d->m_info.fmax = 0;
    d->m_info.divFlags = 1;
    d->m_info.divValue = 0.25f;
    d->RecomputeWaves();
    // The second point wave would give 80000 / (1800 x 0.25) = 177, so 228 also shows which of the
    // two was used.
    EXPECT_EQ(d->m_info.waveGain, 228);  // trunc(80000 / 350)

    // Deleting a wave of another measurement changes nothing.
    auto other = Make(s);
    ASSERT_TRUE(other);
    CRmWave* foreign = other->AddPointWave(QPoint(1, 1));
    // The pointer is looked up in this measurement's own list, and a wave that is not found there
    // is left alone.
    d->DeleteWave(foreign);
    EXPECT_EQ(d->m_waves.size(), 3u);
    d->DeleteWave(optical);
    EXPECT_EQ(d->m_waves.size(), 2u);
    d->DeleteAllWaves();
    EXPECT_TRUE(d->m_waves.empty());
}

// The stripes are stored in the image. Before there is one, the getters give fixed answers and the
// setters do nothing; afterwards the same calls reach the first image.
TEST(CRmDataCanvasStripes, NeutralAnswersWithoutAnImage)
{
    ScopedApp app;
    auto d = Make(DataShape{});
    EXPECT_EQ(d->GetStripeHandleRect(0, 0, 0), QRect(0, 0, 0, 0));
    EXPECT_EQ(d->GetStripeEndPoint(0, 0), QPoint(0, 0));
    EXPECT_EQ(d->GetStripeCurvePoint(0, 0, 0), QPoint(0, 0));
    EXPECT_EQ(d->GetStripeShape(0), 1);
    d->SetStripeShape(0, STRIPE_MODE_BEZIER1);
    d->SetStripePoint(0, 0, QPoint(3, 3), 0);
    d->AddImage();
    d->SetStripeShape(2, STRIPE_MODE_BEZIER1);
    EXPECT_EQ(d->GetStripeShape(2), STRIPE_MODE_BEZIER1);
    d->SetStripePoint(2, 0, QPoint(3, 4), 0);
    EXPECT_EQ(d->GetStripeEndPoint(2, 0), d->m_images[0]->GetStripeEndPoint(2, 0));
}

}  // namespace
