// The 3D and Multi wave modes: scales, the elevation limit, the colour scale
// of the 3D tile, reliefs of flat frames, and the cell waves' limits.
#include "tilepanel/Tile3D.h"

#include "TileFixture.h"
#include "canvas/DibBuffer.h"
#include "support/TestEnv.h"
#include "tilepanel/CTovrelleDoc.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

using tiletest::SharedMeasurement;

namespace {

std::array<int, 3> At(const DibBuffer& d, int col, int rowFromTop)
{
    const std::uint8_t* p = d.Pixel(col, d.Height() - 1 - rowFromTop);
    return {p[0], p[1], p[2]};
}

// A 40 x 40 measurement whose frame k holds the value k x 40 everywhere.
struct Flat {
    testenv::ScopedRuntimeFolder runtime;
    SharedMeasurement m{40, 40, 3};
    CTovrelleDoc doc;
    Flat()
    {
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 1600; ++i) m.Frame(k)[i] = std::int16_t(40 * k);
        for (int i = 0; i < 1600; ++i) m.Back()[i] = 6400;  // grey 100
        m.info.threshold = 10;
        m.info.pseudoColor = 1;
        doc.TakeMessage(m.Msg());
        EXPECT_EQ(doc.AttachSharedMemory(), 1);
        for (int i = 0; i < 256; ++i) doc.m_colorTable.SetRgb(i, std::uint8_t(i), 0, 200);
    }
};

}  // namespace

TEST(Tile3D, ScalesOfTheModes)
{
    EXPECT_EQ(Scale3D(120, 80), 0.75f);
    EXPECT_EQ(Scale3D(100, 100), 1.5f);
    EXPECT_EQ(Scale3D(100, 101), 0.75f);
    EXPECT_EQ(MultiWaveScale(100, 100), 7);  // 7.4
    EXPECT_EQ(MultiWaveScale(64, 64), 8);    // limited
    EXPECT_EQ(MultiWaveScale(200, 100), 4);  // 3.7 + 0.5
}

TEST(Tile3D, ElevationOf90IsDrawnAs89)
{
    Flat f;
    f.doc.m_elevation = 90.0f;
    Prepare3DView(f.doc);
    EXPECT_EQ(f.doc.m_elevation, 89.0f);
    f.doc.m_elevation = 90.0f;
    EXPECT_TRUE(Render3DTile(f.doc, 0, false));
    EXPECT_EQ(f.doc.m_elevation, 89.0f);
}

TEST(Tile3D, FlatFramesShowThePlaneOrBars)
{
    Flat f;
    Prepare3DView(f.doc);
    // Straight down the middle of the tilted plane lies the background grey.
    const std::array<int, 3> grey{100, 100, 100};
    EXPECT_EQ(At(f.doc.m_view3DBase, 100, 100), grey);
    EXPECT_EQ(At(f.doc.m_view3DBase, 0, 0), (std::array<int, 3>{255, 255, 255}));
    // Frame 0: level 0 lies in the threshold band: the plane.
    ASSERT_TRUE(Render3DTile(f.doc, 0, false));
    EXPECT_EQ(At(f.doc.m_view3DBits, 100, 100), grey);
    // Frame 2: level 80 over the threshold (base 0): upward bars in the
    // colours of the levels 0 to 80 above the base.
    ASSERT_TRUE(Render3DTile(f.doc, 2, false));
    const std::array<int, 3> centre = At(f.doc.m_view3DBits, 100, 100);
    EXPECT_EQ(centre[0], 200);
    EXPECT_GT(centre[2], 0);
    EXPECT_LE(centre[2], 80);
    // A frame the measurement does not have: a white tile.
    EXPECT_FALSE(Render3DTile(f.doc, 3, false));
    EXPECT_EQ(At(f.doc.m_view3DBits, 100, 100), (std::array<int, 3>{255, 255, 255}));
}

TEST(Tile3D, ColourScaleAtTheRightEdge)
{
    Flat f;
    ASSERT_TRUE(Render3DTile(f.doc, 0, true));
    const DibBuffer& t = f.doc.m_view3DBits;
    // i = 0 at row 28: entry 255; i = 2 at row 29: entry 253.
    EXPECT_EQ(At(t, 195, 28), (std::array<int, 3>{200, 0, 255}));
    EXPECT_EQ(At(t, 195, 29), (std::array<int, 3>{200, 0, 253}));
    EXPECT_EQ(At(t, 189, 29), (std::array<int, 3>{0, 0, 0}));
    // Ticks: i = 32 at row 44 across the scale, i = 128 at row 92 from 185.
    EXPECT_EQ(At(t, 195, 44), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(At(t, 186, 92), (std::array<int, 3>{0, 0, 0}));
    EXPECT_NE(At(t, 186, 44), (std::array<int, 3>{0, 0, 0}));
}

TEST(Tile3D, CellWavesAreLimitedAndStopAtTheMeasurementsEnd)
{
    Flat f;
    f.doc.m_info1.startFrame = 0;
    f.doc.m_info1.endFrame = 500;  // beyond the 3 frames
    f.doc.m_info1.waveGain = 9000;
    f.doc.m_info1.inverse = 1;
    f.doc.m_info1.spatialRadius = 25;  // larger than the ROI allows
    const std::vector<int> v = BlockWaveValues(f.doc, 0, 0, false);
    EXPECT_EQ(v, (std::vector<int>{0, 200, 200}));
    // Without a partner attached there is no partner wave.
    EXPECT_TRUE(BlockWaveValues(f.doc, 5, 5, true).empty());
}

TEST(Tile3D, ThinnedWavePolylineDrawsTheSamePixels)
{
    // Waves of many more values than pixels of width (most points share a
    // column), of fewer, and of about as many; smooth and jumping values;
    // from the start and not.
    struct Case {
        int n, cw, jump;
        bool fromStart;
    };
    std::mt19937 rng(11);
    int thinned = 0;
    for (const Case& c : {Case{2000, 12, 400, false}, Case{2000, 12, 6, true}, Case{5000, 37, 40, false},
                          Case{30, 12, 400, false}, Case{12, 12, 10, true}, Case{13, 12, 3, false},
                          Case{1, 12, 0, false}, Case{100, 1, 50, false}, Case{257, 0, 9, true}}) {
        SCOPED_TRACE(testing::Message() << c.n << " values over " << c.cw << " pixels");
        for (int repeat = 0; repeat < 5; ++repeat) {
            std::vector<int> v(std::size_t(c.n));
            int value = 0;
            for (int& x : v) {
                value = std::clamp(value + int(rng() % (2 * c.jump + 1)) - c.jump, -200, 200);
                x = value;
            }
            const QPolygon full = MultiWavePolyline(v, 120, 230, c.cw, c.fromStart);
            ASSERT_EQ(full.size(), c.n);
            const QPolygon thin = ThinPolyline(full);
            thinned += int(full.size() - thin.size());
            auto draw = [](const QPolygon& line) {
                QImage im(400, 500, QImage::Format_RGB888);
                im.fill(Qt::white);
                QPainter p(&im);
                p.setPen(QColor(255, 0, 0));
                p.drawPolyline(line);
                p.end();
                return im;
            };
            ASSERT_EQ(draw(thin), draw(full));
        }
    }
    EXPECT_GT(thinned, 9 * 2000);  // the long waves lost most of their points
}

// A bar's levels written level by level (each on its row, a later one
// covering an earlier one) leave the same rows as the bar drawn row by row.
TEST(Tile3D, BarsDrawnRowByRowLeaveWhatEveryLevelWouldLeave)
{
    const std::int64_t slopes[] = {-2147483558, -200, -91, -90, -45, -1, 0, 1, 15, 45, 89, 90, 91, 200};
    const std::int64_t rows[] = {-5, 0, 37, 100, 199, 260};
    const std::pair<std::int64_t, std::int64_t> bars[] = {{0, 0}, {0, 1}, {0, 81}, {0, 3000},
                                                          {0, -1}, {-2, -2}, {-7, -2500}};
    for (const std::int64_t s : slopes)
        for (const std::int64_t r0 : rows)
            for (const auto& [from, to] : bars) {
                SCOPED_TRACE(testing::Message() << "slope " << s << " row " << r0 << " bar " << from
                                                << ".." << to);
                std::map<int, std::int64_t> want, got;
                const std::int64_t dir = to >= from ? 1 : -1;
                for (std::int64_t j = from; dir > 0 ? j <= to : j >= to; j += dir) {
                    const std::int64_t r = r0 - (s * j) / 90;
                    if (r >= 0 && r < 200)
                        want[int(r)] = j;
                }
                const long n = Draw3DBar(from, to, s, r0, [&](int row, std::int64_t j) {
                    EXPECT_EQ(got.count(row), 0u) << row;
                    got[row] = j;
                });
                EXPECT_EQ(got, want);
                EXPECT_EQ(n, long(got.size()));
            }
}

// Gain 9000 over the offset 65535 (both inside their bounds) gives levels
// of about 18 million: each pixel's bar still takes at most the tile's 200
// rows, at every elevation (90.5 puts every level on one row).
TEST(Tile3D, BarsAtTheDisplayBoundsTakeAtMostTheTilesRows)
{
    for (const float elevation : {45.0f, 89.0f, 15.0f, 90.5f, -1e9f})
        for (const int inverse : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "elevation " << elevation << " inverse " << inverse);
            Flat f;
            f.doc.m_info1.imageGain = 9000;
            f.doc.m_info1.imageOffset = -65535;
            f.doc.m_info1.inverse = std::uint8_t(inverse);
            f.doc.m_elevation = elevation;
            long steps = -1;
            ASSERT_TRUE(Render3DTile(f.doc, 2, false, &steps));
            EXPECT_GT(steps, 0);
            // The 40 x 40 ROI drawn 1.5 times as large: 60 x 60 tile pixels,
            // each bar at most the tile's 200 rows (every level: ~18 million).
            EXPECT_LE(steps, 200L * 60 * 60);
            // The unchanged measurement at the same elevation, for scale.
            Flat plain;
            plain.doc.m_elevation = elevation;
            long plainSteps = -1;
            ASSERT_TRUE(Render3DTile(plain.doc, 2, false, &plainSteps));
            // Level 80 at slope 45: 41 rows a bar; at most 200 at the bounds.
            if (elevation == 45.0f) {
                EXPECT_LE(steps, 5 * plainSteps);
            }
        }
}
