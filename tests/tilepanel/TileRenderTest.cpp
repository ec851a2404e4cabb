// The tile renderers: threshold split, single tiles at ROI size, merged
// tiles, the rules of the enlarged tiles, the overlay picture.
#include "tilepanel/TileRender.h"

#include "TileFixture.h"
#include "data/CMsg.h"
#include "data/ColorTable.h"
#include "canvas/DibBuffer.h"
#include "platform/MessageReport.h"
#include "support/TestEnv.h"
#include "tilepanel/CTovrelleDoc.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

using tiletest::SharedMeasurement;

namespace {

// Entry i = red i, green 255 - i, blue 7.
ColorTable RampTable()
{
    ColorTable t;
    for (int i = 0; i < 256; ++i) t.SetRgb(i, std::uint8_t(i), std::uint8_t(255 - i), 7);
    return t;
}

// One 6 x 6 frame, value scale and averaging 1.
RmGeometry SixBySixFrame()
{
    RmGeometry g;
    g.width = g.height = g.roiWidth = g.roiHeight = 6;
    g.frameCount = 1;
    g.valueScale = 1;
    g.averaging = 1;
    return g;
}

// A record read from the link, its measurement merged with the same frame.
tile::TileInput MergedWithItself(const CMsg& read, const std::vector<std::int16_t>& frame,
                                 const std::vector<std::int16_t>& back, const ColorTable& table)
{
    tile::TileInput in;
    in.self = {frame.data(), back.data(), &read.m_geometry1};
    in.partner = {frame.data(), back.data(), &read.m_geometry2};
    in.info = &read.m_info1;
    in.table = &table;
    return in;
}

std::array<int, 3> Px(const DibBuffer& d, int x, int row)
{
    const std::uint8_t* p = d.Pixel(x, row);
    return {p[0], p[1], p[2]};
}

// A one-row measurement whose values are `values`, background b everywhere.
struct Row {
    std::vector<std::int16_t> frame, back;
    RmGeometry g;
    RmInfoBlock info;
    ColorTable table = RampTable();
    Row(const std::vector<int>& values, int b)
    {
        for (int v : values) frame.push_back(std::int16_t(v));
        back.assign(values.size(), std::int16_t(b));
        g.width = g.roiWidth = std::int16_t(values.size());
        g.height = g.roiHeight = 1;
        g.frameCount = 1;
        g.valueScale = 1;
        g.averaging = 1;
        info.imageGain = 32;
        info.inverse = 1;
        info.monitorGain = 10;
        info.filterMode = 1;
        info.pseudoColor = 1;
    }
    tile::TileInput In() const
    {
        tile::TileInput in;
        in.self = {frame.data(), back.data(), &g};
        in.info = &info;
        in.table = &table;
        return in;
    }
};

}  // namespace

TEST(TileRender, ThresholdSplitOfThresholdAndColourFlag)
{
    struct Case {
        int threshold, flag, T;
        bool P;
    };
    const Case cases[] = {{20, 1, 20, true}, {20, 0, 20, false}, {0, 1, 0, true},
                          {-3, 1, -2, false}, {-3, 0, -3, false}};
    for (const Case& c : cases) {
        int T = 0;
        bool P = false;
        tile::SplitThreshold(c.threshold, c.flag, T, P);
        EXPECT_EQ(T, c.T) << c.threshold << "," << c.flag;
        EXPECT_EQ(P, c.P) << c.threshold << "," << c.flag;
    }
}

TEST(TileRender, LevelsInsideTheThresholdBandShowTheGrey)
{
    std::vector<int> levels;
    for (int L = -20; L <= 20; ++L) levels.push_back(L);
    Row r(levels, 640);  // grey 640 x 10 / 64 / 10 = 10
    r.info.threshold = 20;
    DibBuffer out;
    tile::RenderFrame(r.In(), 0, out);
    for (int x = 0; x < 41; ++x) {
        const int L = x - 20;
        if (L == 20)
            EXPECT_EQ(Px(out, x, 0), (std::array<int, 3>{7, 235, 20}));
        else if (L == -20)
            EXPECT_EQ(Px(out, x, 0), (std::array<int, 3>{7, 255, 0}));
        else
            EXPECT_EQ(Px(out, x, 0), (std::array<int, 3>{10, 10, 10})) << L;
    }
    // Remove-negative: everything below base + threshold is grey.
    r.info.eliminateNeg = 1;
    tile::RenderFrame(r.In(), 0, out);
    EXPECT_EQ(Px(out, 0, 0), (std::array<int, 3>{10, 10, 10}));
    EXPECT_EQ(Px(out, 40, 0), (std::array<int, 3>{7, 235, 20}));
    // Filter mode 2 blends each channel with the grey.
    r.info.filterMode = 2;
    tile::RenderFrame(r.In(), 0, out);
    EXPECT_EQ(Px(out, 40, 0), (std::array<int, 3>{(7 + 10) / 2, (235 + 10) / 2, (20 + 10) / 2}));
}

TEST(TileRender, ExtremeDisplayFieldsFromTheLinkDrawDefinedTiles)
{
    // Base and threshold at the top of int: every level lies inside the band.
    Row r({-32768, 0, 32767}, 640);
    r.info.displayBase = INT32_MAX;
    r.info.threshold = INT32_MAX;
    DibBuffer out;
    tile::RenderFrame(r.In(), 0, out);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(Px(out, x, 0), (std::array<int, 3>{10, 10, 10})) << x;
    // The lowest gain, not inverted: its opposite saturates, so a positive
    // value has the top level.
    Row g({100}, 0);
    g.info.imageGain = INT32_MIN;
    g.info.inverse = 0;
    tile::RenderFrame(g.In(), 0, out);
    EXPECT_EQ(Px(out, 0, 0), (std::array<int, 3>{7, 0, 255}));
}

TEST(TileRender, GreyLevelsWithoutColourAndRawImage)
{
    Row r({0, 255, 100}, 0);
    r.info.pseudoColor = 0;
    DibBuffer out;
    tile::RenderFrame(r.In(), 0, out);
    EXPECT_EQ(Px(out, 0, 0), (std::array<int, 3>{255, 255, 255}));  // level 0: white
    EXPECT_EQ(Px(out, 1, 0), (std::array<int, 3>{0, 0, 0}));        // level 255: black
    r.info.unsignedDisplay = 1;                                     // base switch: as is
    tile::RenderFrame(r.In(), 0, out);
    EXPECT_EQ(Px(out, 2, 0), (std::array<int, 3>{100, 100, 100}));
    // Raw image: ((b + trunc(d / a) + offset) x gain) / (vs 64) / 10.
    r.info.real = 1;
    r.info.monitorOffset = 40;
    r.back.assign(3, 600);
    r.g.averaging = 2;
    tile::RenderFrame(r.In(), 0, out);
    EXPECT_EQ(Px(out, 2, 0)[0], ((600 + 50 + 40) * 10) / 64 / 10);
}

TEST(TileRender, RowsAreBottomUpAndPaddedToFourBytes)
{
    std::vector<int> values(101 * 2, 0);
    values[101] = 255;  // second ROI row, first column
    Row r(values, 0);
    r.g.width = r.g.roiWidth = 101;
    r.g.height = r.g.roiHeight = 2;
    r.info.pseudoColor = 0;
    r.info.unsignedDisplay = 1;
    DibBuffer out;
    tile::RenderFrame(r.In(), 0, out);
    EXPECT_EQ(out.Stride(), 304u);
    EXPECT_EQ(Px(out, 0, 0)[0], 255);  // the ROI's last row is tile row 0
    EXPECT_EQ(Px(out, 0, 1)[0], 0);
}

TEST(TileRender, MergeShiftSplitsIntoWholePartAndFraction)
{
    struct Case {
        double shift;
        int whole;
        double fraction;
    };
    const Case cases[] = {{10.5, -11, 0.5}, {0, 0, 0}, {-2.25, 2, 0.25}, {3, -3, 0}};
    for (const Case& c : cases) {
        int w = 0;
        double f = 0;
        tile::SplitShift(c.shift, w, f);
        EXPECT_EQ(w, c.whole) << c.shift;
        EXPECT_DOUBLE_EQ(f, c.fraction) << c.shift;
    }
    EXPECT_EQ(tile::WholePart(2.5), 2);
    EXPECT_EQ(tile::WholePart(-2.5), -3);
    EXPECT_EQ(tile::WholePart(-3.0), -4);
    EXPECT_EQ(tile::WholePart(0.0), -1);
}

// A merge placement arrives over the link as any eight bytes: the shifts are
// bounded where the record is read, and the merged tile is drawn from them.
TEST(TileRender, MergePlacementFromTheLinkIsBoundedWhereItIsRead)
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        double x, y;    // as sent
        double bx, by;  // as read
    };
    const Case cases[] = {
        {1e300, 0, 65535, 0},         {-1e300, 3e9, -65535, 65535},
        {-3e9, -3e9, -65535, -65535}, {std::nan(""), kInf, 0, 65535},
        {12.5, -3.25, 12.5, -3.25},   {65535, -65535, 65535, -65535},
    };
    const RmGeometry g = SixBySixFrame();
    const ColorTable table = RampTable();
    std::vector<std::int16_t> frame(36, 50), back(36, 640);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        CMsg sent;
        sent.m_info1.imageGain = 32;
        sent.m_info1.inverse = 1;
        sent.m_info1.monitorGain = 10;
        sent.m_info1.mergeOn = 1;
        sent.m_info1.mergeParams.gain = 1.0;
        sent.m_info1.mergeParams.xShift = c.x;
        sent.m_info1.mergeParams.yShift = c.y;
        sent.m_geometry1 = sent.m_geometry2 = g;
        CMsg read;
        std::size_t used = 0;
        ASSERT_EQ(CMsg::Deserialize(sent.Serialize(), read, used), ArchiveRead::Ok);
        EXPECT_EQ(read.m_info1.mergeParams.xShift, c.bx);
        EXPECT_EQ(read.m_info1.mergeParams.yShift, c.by);

        const tile::TileInput in = MergedWithItself(read, frame, back, table);
        DibBuffer out;
        tile::RenderDualFrame(in, 0, out);
        EXPECT_EQ(out.Width(), 6);
        tile::TileWork work;
        tile::RenderDualFrameScaled(in, 0, 2.0, out, work);
        EXPECT_EQ(out.Width(), 12);
    }
}

// The display base arrives over the link as any int: it is brought into the
// colour table's 0 to 255 where the record is read, so the merged tile
// compares its levels with base + threshold without overflow.
TEST(TileRender, DisplayBaseFromTheLinkIsBoundedWhereItIsRead)
{
    const std::int32_t cases[][2] = {
        {INT32_MAX, 255}, {INT32_MIN, 0}, {-1, 0}, {256, 255}, {128, 128}, {0, 0}, {255, 255},
    };
    const RmGeometry g = SixBySixFrame();
    const ColorTable table = RampTable();
    std::vector<std::int16_t> frame(36, 80), back(36, 640);
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        CMsg sent;
        sent.m_info1.imageGain = 32;
        sent.m_info1.inverse = 1;
        sent.m_info1.monitorGain = 10;
        sent.m_info1.threshold = 10;
        sent.m_info1.filterMode = 1;
        sent.m_info1.mergeOn = 1;
        sent.m_info1.mergeParams.gain = 1.0;
        sent.m_info1.displayBase = c[0];
        sent.m_geometry1 = sent.m_geometry2 = g;
        CMsg read;
        std::size_t used = 0;
        ASSERT_EQ(CMsg::Deserialize(sent.Serialize(), read, used), ArchiveRead::Ok);
        EXPECT_EQ(read.m_info1.displayBase, c[1]);
        const tile::TileInput in = MergedWithItself(read, frame, back, table);
        DibBuffer out;
        tile::RenderDualFrame(in, 0, out);
        // Level 80 + base: above base + 10 in both, so red and green show
        // the level (clamped to 255); grey 10 where no level passes.
        const int L = std::min(80 + c[1], 255);
        const bool above = L > c[1] + 10;
        EXPECT_EQ(Px(out, 2, 2), above ? (std::array<int, 3>{0, L, L}) : (std::array<int, 3>{10, 10, 10}));
    }
}

TEST(TileRender, MergedTileTables)
{
    // Uniform 6 x 6 frames (smoothing keeps them), the partner placed
    // exactly over the measurement; the four cases of A1 (level 1 over the
    // threshold) and A2 (level 2 over it) read at an inner pixel.
    const RmGeometry g = SixBySixFrame();
    RmInfoBlock info;
    info.imageGain = 32;
    info.inverse = 1;
    info.monitorGain = 10;
    info.threshold = 10;
    info.mergeOn = 1;
    info.mergeParams.gain = 1.0;
    const ColorTable table = RampTable();
    std::vector<std::int16_t> b1(36, 640), b2(36, 1280);
    const int d1[4] = {50, 60, 0, 0};
    const int d2[4] = {0, 70, 80, 0};
    struct Mode {
        int filter;
        int backgroundOnly;
        std::array<std::array<int, 3>, 4> expected;
    };
    // g = 10, partner grey m = 1280 x 10 / 64 / 10 = 20, h = g / 3 = 3.
    const Mode modes[] = {
        {1, 0, {{{0, 0, 50}, {0, 70, 60}, {0, 80, 0}, {10, 10, 10}}}},
        {1, 1, {{{0, 0, 50}, {0, 70, 60}, {0, 80, 0}, {25, 5, 5}}}},
        {2, 0, {{{3, 3, 53}, {3, 73, 63}, {3, 83, 3}, {10, 10, 10}}}},
        {2, 1, {{{0, 0, 50}, {0, 70, 60}, {0, 80, 0}, {25, 5, 5}}}},
    };
    for (const Mode& m : modes) {
        info.filterMode = std::int16_t(m.filter);
        info.mergeBackgroundOnly = std::uint8_t(m.backgroundOnly);
        for (int i = 0; i < 4; ++i) {
            std::vector<std::int16_t> f1(36, std::int16_t(d1[i])), f2(36, std::int16_t(d2[i]));
            tile::TileInput in;
            in.self = {f1.data(), b1.data(), &g};
            in.partner = {f2.data(), b2.data(), &g};
            in.info = &info;
            in.table = &table;
            DibBuffer out;
            tile::RenderDualFrame(in, 0, out);
            EXPECT_EQ(Px(out, 2, 2), m.expected[std::size_t(i)])
                << "filter " << m.filter << " bg-only " << m.backgroundOnly << " case " << i;
            // The enlarged merged tile composes by the same tables.
            tile::TileWork work;
            tile::RenderDualFrameScaled(in, 0, 1.0, out, work);
            EXPECT_EQ(Px(out, 2, 2), m.expected[std::size_t(i)])
                << "enlarged, filter " << m.filter << " case " << i;
        }
    }
}

TEST(TileRender, EnlargedTileTakesItsValuesByTheFiveRules)
{
    // 6 x 5 ROI, value (c, r) = 10 c + 40 r, shown as its own grey level.
    std::vector<std::int16_t> f(30), b(30, 0);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 6; ++c) f[std::size_t(r * 6 + c)] = std::int16_t(10 * c + 40 * r);
    RmGeometry g;
    g.width = g.roiWidth = 6;
    g.height = g.roiHeight = 5;
    g.frameCount = 1;
    g.valueScale = 1;
    g.averaging = 1;
    RmInfoBlock info;
    info.imageGain = 32;
    info.inverse = 1;
    info.filterMode = 1;
    info.unsignedDisplay = 1;
    const ColorTable table = RampTable();
    tile::TileInput in;
    in.self = {f.data(), b.data(), &g};
    in.info = &info;
    in.table = &table;
    DibBuffer out;
    tile::TileWork work;
    tile::RenderFrameScaled(in, 0, 2.0, out, work);
    ASSERT_EQ(out.Width(), 12);
    ASSERT_EQ(out.Height(), 10);
    struct Case {
        const char* rule;
        int column, row, value;
    };
    const Case cases[] = {
        {"1: exact centre, fractions 1", 6, 5, 110},  // pixel (3, 2)
        {"1: half way", 7, 6, 95},                     // (3,2) (4,2) (3,1) (4,1)
        {"2: last inner column", 11, 5, 170},          // pixel (5, 3)
        {"3: below the ROI: its last row", 6, 0, 180},  // pixel (2, 4)
        {"4: left of the ROI: column 0", 0, 5, 120},    // pixel (0, 3)
        {"5: outside", 0, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Px(out, c.column, c.row)[0], c.value) << c.rule;
}

TEST(TileRender, FrameOutsideTheMeasurementLeavesTheTile)
{
    testenv::ScopedRuntimeFolder runtime;
    SharedMeasurement m(3, 2, 2);
    CTovrelleDoc doc;
    doc.TakeMessage(m.Msg());
    ASSERT_EQ(doc.AttachSharedMemory(), 1);
    ASSERT_TRUE(doc.RenderTile(1, 1.0));
    const DibBuffer before = doc.m_tile;
    EXPECT_FALSE(doc.RenderTile(2, 1.0));
    EXPECT_FALSE(doc.RenderTile(-1, 1.0));
    EXPECT_EQ(doc.m_tile, before);
}

TEST(TileRender, OverlayPictureKeepsItsSizeOrIsResampledToTheTile)
{
    testenv::TempDir dir;
    QImage pic(50, 40, QImage::Format_RGB888);
    pic.fill(Qt::red);
    ASSERT_TRUE(pic.save(QString::fromStdString((dir / "p.bmp").string())));
    CTovrelleDoc doc;
    doc.m_geometry1.roiWidth = 100;
    doc.m_geometry1.roiHeight = 80;
    doc.m_info1.imageSource = 2;
    doc.m_overlayPicturePath = (dir / "p.bmp").string();
    ASSERT_TRUE(doc.WantsOverlay());
    doc.LoadOverlayPicture(2.0);
    EXPECT_EQ(doc.m_overlayImage.Width(), 50);
    EXPECT_EQ(doc.m_overlayImage.Height(), 40);
    doc.m_info1.interpolation = 1;
    doc.LoadOverlayPicture(2.0);
    EXPECT_EQ(doc.m_overlayImage.Width(), 200);
    EXPECT_EQ(doc.m_overlayImage.Height(), 160);
    EXPECT_EQ(Px(doc.m_overlayImage, 100, 80), (std::array<int, 3>{0, 0, 255}));
}

TEST(TileRender, LookupTablesGiveTheDirectResult)
{
    std::vector<int> values;
    for (int i = 0; i < 64 * 16; ++i) values.push_back((i * 7919) % 60000 - 30000);
    Row r(values, 0);
    for (std::size_t i = 0; i < r.back.size(); ++i) r.back[i] = std::int16_t((i * 104729) % 65536 - 32768);
    r.g.width = r.g.roiWidth = 64;
    r.g.height = r.g.roiHeight = 16;
    r.g.averaging = 1.5f;
    r.g.valueScale = 3;
    tile::TileWork work;
    struct Terms {
        int gain, offset, threshold, filter, monOffset, monGain;
    };
    // The second set changes the terms, so the kept tables are rebuilt.
    const Terms sets[] = {{50, -7, 20, 2, -100, 50}, {-900, 300, -3, 0, 25000, 32000},
                          {50, -7, 20, 2, -100, 50}};
    for (const Terms& s : sets) {
        r.info.imageGain = s.gain;
        r.info.imageOffset = s.offset;
        r.info.threshold = s.threshold;
        r.info.filterMode = std::int16_t(s.filter);
        r.info.monitorOffset = s.monOffset;
        r.info.monitorGain = std::int16_t(s.monGain);
        DibBuffer direct, looked;
        tile::RenderFrame(r.In(), 0, direct);
        tile::RenderFrame(r.In(), 0, looked, &work);
        EXPECT_EQ(direct, looked) << s.gain;
    }
}
