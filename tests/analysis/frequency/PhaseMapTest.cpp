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

// Every pixel of wider maps is its own wave's arithmetic, frame by frame,
// wherever it lies in the cube: ROIs whose rows are made in parts of
// several sizes (whole groups of eight pixels and the rest), transform
// lengths below eight frames, active and inactive pixels side by side.
TEST(PhaseMap, EveryPixelOfAWideMapIsItsOwnWave)
{
    struct Case {
        int w, h, frames;
    };
    for (const Case& c : {Case{37, 2, 100}, Case{40, 3, 64}, Case{9, 3, 3}, Case{16, 1, 5}}) {
        OnePixelRow m(c.w, c.frames);
        m.g.height = m.g.roiHeight = std::int16_t(c.h);
        m.frames.assign(std::size_t(c.w) * c.h * c.frames, 0);
        m.background.assign(std::size_t(c.w) * c.h, 0);
        const auto value = [&](int k, int y, int x) {
            if ((x + 2 * y) % 5 == 3)
                return 4.0;  // below the level limit: inactive
            return double(std::lround((300 + 40 * x) * std::cos(2 * M_PI * (1 + x % 4) * k / c.frames + 0.2 * y)) +
                          (k * 7 + x) % 11);
        };
        for (int k = 0; k < c.frames; ++k)
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    m.frames[(std::size_t(k) * c.h + y) * c.w + x] = std::int16_t(value(k, y, x));
        PhaseCube cube;
        ComputePhaseCube(m.frames.data(), m.background.data(), m.g, PhaseBlock(m.info), m.info,
                         32.0, cube);
        const int n = PhaseMapFftSize(0, c.frames - 1);
        ASSERT_EQ(cube.n, n);
        ASSERT_EQ(cube.index.size(), std::size_t(n) * c.w * c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const std::size_t j = std::size_t(y) * c.w + x;
                const bool active = (x + 2 * y) % 5 != 3;
                ASSERT_EQ(cube.active[j], active ? 1 : 0) << c.w << " " << x << "," << y;
                std::vector<double> values(std::size_t(c.frames));
                for (int k = 0; k < c.frames; ++k)
                    values[std::size_t(k)] = value(k, y, x);
                const PixelPhase wave = ComputePixelPhase(values, 0, c.frames - 1, n);
                for (int k = 0; k < n; ++k) {
                    const int want = active ? PhaseIndex(std::atan2(wave.re[std::size_t(k)], wave.im[std::size_t(k)])) : 0;
                    ASSERT_EQ(int(cube.index[std::size_t(k) * c.w * c.h + j]), want)
                        << c.w << "x" << c.h << " pixel " << x << "," << y << " frame " << k;
                }
            }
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

// The same at the edges of the fast forms (where the processor has AVX-512
// the angle is placed in single precision, elsewhere in double): positions
// at a palette boundary give or take amounts about the width the fast forms
// leave to the library, magnitudes at and beyond the ends of the float and
// double ranges, nearly equal magnitudes (where the fold into [0, pi/4]
// turns), and rows of every length up to 80 so that each way through the
// row (whole pairs of vectors, one vector, the rest) is taken.
TEST(PhaseMap, PhaseIndexRowAtTheEdgesOfItsFastForms)
{
    struct Case {
        const char* name;
        std::vector<std::pair<double, double>> values;  // (re, im)
    };
    std::vector<Case> cases;
    {
        Case c{"positions near palette boundaries", {}};
        for (int m = 0; m <= 256; ++m) {
            const double at = (m - 0.5) * 6.2831853 / 255 - 3.14159265;
            for (const double d : {1e-6, 1e-5, 6e-5, 1e-4, 2e-4, 2.4e-4, 2.5e-4, 3e-4, 1e-3, 0.1})
                for (const double sign : {-1.0, 1.0}) {
                    const double a = at + sign * d * 6.2831853 / 255;
                    for (const double r : {1.0, 700.0, 1e-30, 1e30})
                        c.values.emplace_back(r * std::sin(a), r * std::cos(a));
                }
        }
        cases.push_back(std::move(c));
    }
    {
        Case c{"magnitudes at the ends of the ranges", {}};
        const double floatMin = 1.17549435e-38, floatMax = 3.4028234663852886e38;
        const std::vector<double> sizes = {floatMin,
                                           std::nextafter(floatMin, 0.0),
                                           floatMin / 2,
                                           1.4e-45,
                                           1e-46,
                                           floatMax,
                                           std::nextafter(floatMax, 1e300),
                                           3.5e38,
                                           1e-300,
                                           4.9e-324,
                                           1e300,
                                           std::numeric_limits<double>::max(),
                                           1.0};
        for (const double a : sizes)
            for (const double b : sizes)
                for (const double sy : {-1.0, 1.0})
                    for (const double sx : {-1.0, 1.0}) {
                        c.values.emplace_back(sy * a, sx * b);
                        c.values.emplace_back(sy * a, sx * b * 0.7);
                    }
        cases.push_back(std::move(c));
    }
    {
        Case c{"nearly equal magnitudes", {}};
        for (const double r : {1.0, 123.25, 3e-20, 6e20}) {
            double other = r;
            for (int u = 0; u < 40; ++u, other = std::nextafter(other, 1e308))
                for (const double sy : {-1.0, 1.0})
                    for (const double sx : {-1.0, 1.0}) {
                        c.values.emplace_back(sy * r, sx * other);
                        c.values.emplace_back(sy * other, sx * r);
                    }
        }
        cases.push_back(std::move(c));
    }
    for (const Case& c : cases) {
        std::vector<double> re, im;
        for (const auto& [y, x] : c.values) {
            re.push_back(y);
            im.push_back(x);
        }
        std::vector<std::uint8_t> got(re.size(), 7);
        PhaseIndexRow(re.data(), im.data(), int(re.size()), got.data(), 1);
        for (std::size_t k = 0; k < re.size(); ++k)
            ASSERT_EQ(int(got[k]), int(PhaseIndex(std::atan2(re[k], im[k]))))
                << c.name << ": " << re[k] << ", " << im[k];
    }
    // Rows of every length: each index made once, nothing written past the end.
    std::vector<double> re, im;
    for (int k = 0; k < 80; ++k) {
        const double a = k * 0.0791 - 3.1;
        re.push_back(std::sin(a) * (k % 3 == 0 ? 0.0 : 250.0));
        im.push_back(std::cos(a) * 250.0);
    }
    for (int n = 1; n <= 80; ++n) {
        std::vector<std::uint8_t> got(std::size_t(n) + 16, 7);
        PhaseIndexRow(re.data(), im.data(), n, got.data(), 1);
        for (int k = 0; k < n; ++k)
            ASSERT_EQ(int(got[std::size_t(k)]), int(PhaseIndex(std::atan2(re[std::size_t(k)], im[std::size_t(k)]))))
                << n << " " << k;
        for (std::size_t k = std::size_t(n); k < got.size(); ++k)
            ASSERT_EQ(got[k], 7) << n;
    }
}
