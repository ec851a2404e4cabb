// The timing map: centred sampling, scale, placement, isochrone steps and
// colours, palette reading.
#include "analysis/propagation/TimingMap.h"

#include "canvas/ColorTableFile.h"
#include "canvas/DibBuffer.h"
#include "data/RmRecords.h"
#include "kernels/CentredSampling.h"
#include "platform/ParallelWork.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <fstream>

// One namespace for the whole file: the test program compiles its files in
// one unity batch, and this file's helpers share names with others'.
namespace timingmaptest {

namespace {

TEST(TimingMap, CentredIntegerPartAndScale)
{
    const struct {
        float c;
        int ip;
        float frac;
    } parts[] = {{0.0f, -1, 1.0f}, {-2.0f, -3, 1.0f}, {-0.5f, -1, 0.5f},
                 {1.5f, 1, 0.5f},  {3.0f, 3, 0.0f},   {-0.25f, -1, 0.75f}};
    for (const auto& p : parts) {
        EXPECT_EQ(CentredIntPart(p.c), p.ip) << p.c;
        EXPECT_EQ(CentredFraction(p.c), p.frac) << p.c;
    }
    EXPECT_EQ(TimingScale(10, 10), 4.0f);
    EXPECT_EQ(TimingScale(100, 100), 4.0f);
    EXPECT_EQ(TimingScale(128, 64), 3.125f);
    EXPECT_EQ(TimingScale(101, 20), 400.0f / 101.0f);
    EXPECT_EQ(TimingFrameStep(0, 100, 5), 20);
    EXPECT_EQ(TimingFrameStep(10, 13, 5), 1);
    EXPECT_EQ(TimingIntervalText(10, 13, 5, 0.5f), "interval = \n0.00 msec");
    EXPECT_EQ(TimingIntervalText(0, 100, 5, 0.25f), "interval = \n5.00 msec");
}

// A 12 x 12 image with a 10 x 10 ROI at (1, 1), F frames; frame k is 100
// where the ROI column is below k / 10 (a wave from the left), else 0.
struct Recording {
    RmGeometry g;
    RmInfoBlock info;
    std::vector<std::int16_t> frames, background;
    explicit Recording(int F)
    {
        g.width = 12;
        g.height = 12;
        g.roiX = 1;
        g.roiY = 1;
        g.roiWidth = 10;
        g.roiHeight = 10;
        g.frameCount = std::uint16_t(F);
        g.valueScale = 1;
        g.averaging = 1;
        g.samplingTime = 1;
        info.inverse = 1;
        info.imageGain = 32;
        info.threshold = 50;
        info.filterMode = 1;
        info.monitorGain = 10;
        info.endFrame = std::uint16_t(F - 1);
        background.assign(144, 640);  // grey 10
        frames.assign(std::size_t(144) * F, 0);
        for (int k = 0; k < F; ++k)
            for (int y = 1; y <= 10; ++y)
                for (int x = 1; x <= 10; ++x)
                    if (x - 1 < k / 10)
                        frames[std::size_t(k) * 144 + y * 12 + x] = 100;
    }
};

TEST(TimingMap, PlacementStepsAndColours)
{
    Recording rec(101);
    MapPalette ramp;
    LoadTimingPalette(ramp, "");
    ASSERT_EQ(ramp.colorCount, 30);
    DibBuffer pic;
    const auto iso =
        ComputeTimingMap(rec.frames.data(), rec.background.data(), rec.g, rec.info, 5, ramp, pic);
    ASSERT_EQ(iso.size(), 6u);
    const int frames[] = {0, 20, 40, 60, 80, 100};
    const int colours[] = {0, 6, 12, 18, 24, 29};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(iso[std::size_t(k)].frame, frames[k]);
        EXPECT_EQ(iso[std::size_t(k)].colorIndex, colours[k]);
        EXPECT_EQ(iso[std::size_t(k)].drawn, k > 0) << k;  // frame 0 has nothing above
    }
    // Rows and columns 181 .. 215 hold the region, white around it.
    const auto at = [&](int x, int y) { return pic.Pixel(x, 399 - y); };
    EXPECT_EQ(at(179, 198)[0], 255);
    EXPECT_EQ(at(217, 198)[1], 255);
    EXPECT_EQ(at(198, 179)[2], 255);
    EXPECT_EQ(at(198, 217)[0], 255);
    EXPECT_EQ(at(184, 184)[0], 10);  // background grey inside, away from outlines
    EXPECT_EQ(at(214, 214)[2], 10);
    // The last isochrone (whole region above) outlines the region: the mark
    // goes to the upper-left pixel of each differing 2 x 2 block, so the left
    // edge is column 180, in entry 29 of the red ramp (red 15 + 8 x 29).
    const std::uint8_t* edge = at(180, 198);
    EXPECT_EQ(edge[0], 0);
    EXPECT_EQ(edge[2], std::uint8_t(15 + 8 * 29));
}

TEST(TimingMap, PaletteFilesAndNoMeasurement)
{
    testenv::ScopedDataRoot root;
    const auto dir = root.Root();
    MapPalette p;
    LoadTimingPalette(p, (dir / "missing.csv").string());
    EXPECT_EQ(p.colorCount, 30);
    {
        std::ofstream(dir / "empty.csv") << "";
        std::ofstream(dir / "two.csv") << "1,2,3\r\n4,5,6\r\n";
    }
    // An empty file opens: 0 colours, the entries as they were, as the
    // other map windows read it (at construction and by "Load csv File").
    const MapPalette before = p;
    EXPECT_TRUE(ReadTimingPalette(p, (dir / "empty.csv").string()));
    EXPECT_EQ(p.colorCount, 0);
    EXPECT_EQ(p.palette, before.palette);
    MapPalette loaded;
    LoadTimingPalette(loaded, (dir / "empty.csv").string());
    EXPECT_EQ(loaded.colorCount, 0);
    EXPECT_FALSE(ReadTimingPalette(p, (dir / "missing.csv").string()));
    EXPECT_EQ(p.colorCount, 0);
    {
        // 0 colours draw every line in entry 0.
        Recording rec(101);
        DibBuffer zero;
        for (const TimingIsochrone& iso : ComputeTimingMap(rec.frames.data(), rec.background.data(),
                                                           rec.g, rec.info, 5, loaded, zero))
            EXPECT_EQ(iso.colorIndex, 0);
    }
    EXPECT_TRUE(ReadTimingPalette(p, (dir / "two.csv").string()));
    EXPECT_EQ(p.colorCount, 2);
    EXPECT_EQ(p.palette.Entry(1)[0], 4);  // red first
    DibBuffer pic;
    RmGeometry g;
    RmInfoBlock info;
    EXPECT_TRUE(ComputeTimingMap(nullptr, nullptr, g, info, 5, p, pic).empty());
    EXPECT_EQ(pic.Width(), 400);
    EXPECT_EQ(pic.Pixel(0, 0)[0], 255);
}

// The masks of all isochrones are made in parallel and their lines drawn
// after them: the picture equals the one drawn frame after frame by one
// thread, where later lines cover earlier ones, with and without the
// smoothing filter.
TEST(TimingMap, PictureIsTheSameWhateverTheThreads)
{
    Recording rec(61);
    // A noisy wave so that the isochrones cross and overlap.
    for (std::size_t i = 0; i < rec.frames.size(); ++i) {
        const int k = int(i / 144), x = int(i % 12), y = int(i / 12 % 12);
        rec.frames[i] = std::int16_t((x + y / 2 < k / 5 ? 100 : 0) + int((i * 2654435761u) >> 26) % 60);
    }
    MapPalette ramp;
    LoadTimingPalette(ramp, "");
    for (const int filter : {1, 0}) {
        rec.info.filterMode = filter;
        const auto draw = [&](int threads) {
            const int before = omp_get_max_threads();
            omp_set_num_threads(threads);
            platform::SetParallelAlways(threads > 1);
            DibBuffer pic;
            const auto iso = ComputeTimingMap(rec.frames.data(), rec.background.data(), rec.g,
                                              rec.info, 12, ramp, pic);
            omp_set_num_threads(before);
            platform::SetParallelAlways(false);
            std::vector<int> frames;
            for (const auto& i : iso) frames.push_back(i.drawn ? i.frame : -i.frame - 1);
            return std::make_pair(frames, std::vector<std::uint8_t>(
                                              pic.Data(), pic.Data() + pic.Stride() * pic.Height()));
        };
        const auto serial = draw(1);
        EXPECT_EQ(draw(4), serial) << "filter " << filter;
        EXPECT_EQ(draw(3), serial) << "filter " << filter;
    }
}

}  // namespace

}  // namespace timingmaptest
