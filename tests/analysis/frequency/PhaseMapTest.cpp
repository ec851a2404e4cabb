// Phase maps: transform sizes, the analytic signal, the activity test over
// S .. E - 1, the palette indices of a cosine and the frame picture.
#include "analysis/frequency/PhaseMap.h"

#include "canvas/ColorTable.h"
#include "canvas/DibBuffer.h"
#include "data/RmRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

struct OnePixelRow {
    RmGeometry g;
    RmInfoBlock info;
    std::vector<std::int16_t> frames, background;

    OnePixelRow(int w, int n)
    {
        g.width = g.roiWidth = std::int16_t(w);
        g.height = g.roiHeight = 1;
        g.frameCount = std::uint16_t(n);
        g.valueScale = 1;
        g.averaging = 1.0f;
        g.samplingTime = 1.0f;
        info.waveFilterTime = 1;
        info.startFrame = 0;
        info.endFrame = std::uint16_t(n - 1);
        info.imageGain = 32;
        info.threshold = 10;
        info.inverse = 1;
        info.waveGain = 32;
        frames.assign(std::size_t(w) * n, 0);
        background.assign(std::size_t(w), 0);
    }
};

}  // namespace

TEST(PhaseMap, TransformSizeOfTheDisplayRange)
{
    struct Case {
        int s, e, n;
    };
    for (const Case& c : {Case{0, 99, 128}, Case{0, 127, 128}, Case{3, 3, 1}, Case{5, 4, 0},
                          Case{10, 138, 256}})
        EXPECT_EQ(PhaseMapFftSize(c.s, c.e), c.n) << c.s << ".." << c.e;
}

TEST(PhaseMap, AnalyticSignalOfACosineIsItsSine)
{
    std::vector<double> x(64);
    for (int i = 0; i < 64; ++i)
        x[std::size_t(i)] = 300 * std::cos(2 * M_PI * 5 * i / 64 + 0.4);
    std::vector<double> re, im;
    AnalyticSignal(x, 6, re, im);
    for (int i = 0; i < 64; ++i) {
        EXPECT_NEAR(re[std::size_t(i)], x[std::size_t(i)], 1e-9);
        EXPECT_NEAR(im[std::size_t(i)], 300 * std::sin(2 * M_PI * 5 * i / 64 + 0.4), 1e-9);
    }
    // Away from the ends the phase atan2(Re, Im) of a cosine is pi/2 - theta.
    EXPECT_NEAR(std::atan2(re[0], im[0]), M_PI / 2 - 0.4, 1e-9);
}

TEST(PhaseMap, CubeOfACosineActivityAndPicture)
{
    // Pixel 0: 1000 cos(2 pi 4 n / 64 + 0.1) over 64 frames; pixel 1: small,
    // below the level limit except at frame 63 (outside S .. E - 1); pixel 2: flat.
    OnePixelRow m(3, 64);
    for (int k = 0; k < 64; ++k) {
        m.frames[std::size_t(k) * 3] = std::int16_t(std::lround(1000 * std::cos(2 * M_PI * 4 * k / 64.0 + 0.1)));
        m.frames[std::size_t(k) * 3 + 1] = std::int16_t(k == 63 ? 500 : 3);
    }
    PhaseCube cube;
    ComputePhaseCube(m.frames.data(), m.background.data(), m.g, PhaseBlock(m.info), m.info, 32.0,
                     cube, 0);
    EXPECT_EQ(cube.n, 64);
    EXPECT_EQ(cube.active, (std::vector<std::uint8_t>{1, 0, 0}));
    // The last sample (frame E) is not part of the input: the indices of the
    // first frames show it.
    const int expect[4] = {210, 171, 161, 139};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(cube.index[std::size_t(k) * 3], expect[k]) << k;
    // Frame picture: active pixels in their palette entry, others black.
    ColorTable pal;
    for (int i = 0; i < 256; ++i)
        pal.SetRgb(i, std::uint8_t(i), 7, 9);
    DibBuffer img;
    RenderPhaseFrame(cube, 1, pal, img);
    ASSERT_EQ(img.Width(), 3);
    EXPECT_EQ(img.Pixel(0, 0)[2], 171);
    EXPECT_EQ(img.Pixel(1, 0)[0] + img.Pixel(1, 0)[1] + img.Pixel(1, 0)[2], 0);
    // The cube computed again in the same object, pixel 0 now flat: its
    // indices are zeros again, as in a new cube.
    const std::vector<std::int16_t> before = m.frames;
    for (int k = 0; k < 64; ++k) m.frames[std::size_t(k) * 3] = 0;
    ComputePhaseCube(m.frames.data(), m.background.data(), m.g, PhaseBlock(m.info), m.info, 32.0,
                     cube, 0);
    EXPECT_EQ(cube.active, (std::vector<std::uint8_t>{0, 0, 0}));
    EXPECT_EQ(std::vector<std::uint8_t>(cube.index.begin(), cube.index.end()),
              std::vector<std::uint8_t>(64 * 3, 0));
    m.frames = before;
    // Image gain 0: nothing is active (no division); one frame: nothing either.
    m.info.imageGain = 0;
    ComputePhaseCube(m.frames.data(), m.background.data(), m.g, PhaseBlock(m.info), m.info, 32.0, cube);
    EXPECT_EQ(cube.active, (std::vector<std::uint8_t>{0, 0, 0}));
    m.info.imageGain = 32;
    m.info.endFrame = 0;
    ComputePhaseCube(m.frames.data(), m.background.data(), m.g, PhaseBlock(m.info), m.info, 32.0, cube);
    EXPECT_EQ(cube.n, 1);
    EXPECT_EQ(cube.active, (std::vector<std::uint8_t>{0, 0, 0}));
}

// The clicked pixel's phase wave and the map come from the same arithmetic:
// for a pixel whose map input is the clicked wave (S = 0), every index of
// the cube is the palette index of the wave's phase atan2(re, im), and the
// csv frame's phase is that phase bit for bit; the real part is the input.
TEST(PhaseMap, TheClickedPixelsWaveIsTheMapsArithmetic)
{
    OnePixelRow m(2, 100);
    std::vector<double> values(100);
    for (int k = 0; k < 100; ++k) {
        const double v = std::lround(900 * std::cos(2 * M_PI * 3 * k / 100.0 + 0.7) + (k * 37) % 23);
        m.frames[std::size_t(k) * 2 + 1] = std::int16_t(v);
        values[std::size_t(k)] = v;
    }
    for (const int csvFrame : {0, 41, 98, 127}) {
        PhaseCube cube;
        ComputePhaseCube(m.frames.data(), m.background.data(), m.g, PhaseBlock(m.info), m.info,
                         32.0, cube, csvFrame);
        ASSERT_EQ(cube.n, 128);
        ASSERT_EQ(cube.active, (std::vector<std::uint8_t>{0, 1}));
        const PixelPhase clicked = ComputePixelPhase(values, 0, 99, cube.n);
        ASSERT_EQ(clicked.re.size(), 128u);
        for (int k = 0; k < 128; ++k) {
            EXPECT_EQ(clicked.re[std::size_t(k)], k < 99 ? values[std::size_t(k)] : 0.0) << k;
            EXPECT_EQ(int(cube.index[std::size_t(k) * 2 + 1]),
                      int(PhaseIndex(std::atan2(clicked.re[std::size_t(k)], clicked.im[std::size_t(k)]))))
                << k;
        }
        EXPECT_EQ(cube.framePhases[1], std::atan2(clicked.re[std::size_t(csvFrame)],
                                                  clicked.im[std::size_t(csvFrame)]))
            << csvFrame;
    }
}

// The palette index of a phase is trunc((phase + 3.14159265) x 255 /
// 6.2831853 + 0.5) held within 0..255: checked over a sweep beyond -pi..pi
// and at the values that land exactly on whole numbers; NaN gives 0.
TEST(PhaseMap, PhaseIndexTruncatesAndHolds)
{
    const auto expected = [](double phase) {
        const double v = std::trunc((phase + 3.14159265) * 255 / 6.2831853 + 0.5);
        return int(std::clamp(v, 0.0, 255.0));
    };
    for (int i = -400000; i <= 400000; ++i) {
        const double phase = i * 1e-5;
        ASSERT_EQ(int(PhaseIndex(phase)), expected(phase)) << phase;
    }
    for (int m = 0; m <= 256; ++m) {
        // The phase whose value before trunc is m, and its neighbours.
        const double at = (m - 0.5) * 6.2831853 / 255 - 3.14159265;
        for (const double p : {std::nextafter(at, -10.0), at, std::nextafter(at, 10.0)})
            ASSERT_EQ(int(PhaseIndex(p)), expected(p)) << m;
    }
    EXPECT_EQ(PhaseIndex(-3.14159265), 0);
    EXPECT_EQ(PhaseIndex(3.14159265), 255);
    EXPECT_EQ(PhaseIndex(1e300), 255);
    EXPECT_EQ(PhaseIndex(-1e300), 0);
    EXPECT_EQ(PhaseIndex(std::nan("")), 0);
}

// The indices of a row of analytic-signal values equal PhaseIndex of the
// library's atan2(re, im) for every value: all directions and magnitudes,
// angles whose palette position is a whole number give or take a few units
// in the last place, zeros of both signs, infinities and NaN.
TEST(PhaseMap, PhaseIndexRowEqualsTheLibraryAngle)
{
    std::vector<double> re, im;
    const auto add = [&](double y, double x) {
        re.push_back(y);
        im.push_back(x);
    };
    std::uint64_t h = 88172645463325252ull;
    const auto next = [&] {
        h ^= h << 13, h ^= h >> 7, h ^= h << 17;
        return double(h >> 11) / 9007199254740992.0;
    };
    for (int i = 0; i < 200000; ++i) {
        const double scale = std::pow(10.0, std::floor(next() * 40) - 20);
        add((next() * 2 - 1) * scale, (next() * 2 - 1) * scale);
    }
    for (int m = 0; m <= 256; ++m) {
        const double at = (m - 0.5) * 6.2831853 / 255 - 3.14159265;
        for (int ulps = -4; ulps <= 4; ++ulps) {
            double a = at;
            for (int u = 0; u < std::abs(ulps); ++u) a = std::nextafter(a, ulps < 0 ? -10.0 : 10.0);
            for (const double r : {1.0, 3e-7, 12345.6})
                add(r * std::sin(a), r * std::cos(a));
        }
    }
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    for (const double y : {0.0, -0.0, 1.0, -1.0, inf, -inf, nan})
        for (const double x : {0.0, -0.0, 2.0, -2.0, inf, -inf, nan}) add(y, x);
    // Every second index of a strided row is written.
    std::vector<std::uint8_t> got(2 * re.size(), 7);
    PhaseIndexRow(re.data(), im.data(), int(re.size()), got.data(), 2);
    for (std::size_t k = 0; k < re.size(); ++k) {
        ASSERT_EQ(int(got[2 * k]), int(PhaseIndex(std::atan2(re[k], im[k]))))
            << re[k] << ", " << im[k];
        ASSERT_EQ(got[2 * k + 1], 7);
    }
}
