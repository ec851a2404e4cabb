// The wave CSV file and its normalised form on small measurements.
#include "export/WaveCsvExport.h"

#include "canvas/CRmWave.h"
#include "data/CanvasDataFixture.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace exporting;

namespace {

struct Fixture {
    testenv::TempDir dir;
    std::unique_ptr<CRmData> d;

    Fixture(int w, int h, int frames, std::function<std::int16_t(int, int, int)> value)
    {
        canvasdata::DataShape s;
        s.width = w, s.height = h, s.frames = frames, s.store = true, s.value = std::move(value);
        d = canvasdata::Make(s);
        d->m_title = "rec";
        d->m_info.regionFrame = -1;
        d->m_info.waveFilterTime = 1;
        d->m_info.pointScale = 1;
    }
    CRmWave& Point(int x, int y)
    {
        d->m_waves.emplace_back(new CRmWave(d->m_frames, d->m_background, QPoint(x, y),
                                            d->m_geometry.frameCount, 0, false, d->m_geometry));
        d->m_waves.back()->Compute(d->m_info);
        return *d->m_waves.back();
    }
    std::string Write(std::int32_t options)
    {
        EXPECT_TRUE(ExportWaveCsv(*d, (dir / "w.csv").string(), options));
        return testenv::ReadFile(dir / "w.csv");
    }
    std::string WriteNormalized()
    {
        EXPECT_TRUE(ExportNormalizedWaveCsv(*d, (dir / "n.csv").string()));
        return testenv::ReadFile(dir / "n.csv");
    }
};

// The numbers of the rows after the column line, one vector per row.
std::vector<std::string> Rows(const std::string& text)
{
    const std::string marker = "time,";
    std::size_t at = text.find("\r\n" + marker);
    at = at == std::string::npos ? 0 : text.find("\r\n", at + 2) + 2;
    std::vector<std::string> rows;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        rows.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return rows;
}

}  // namespace

TEST(WaveCsvExport, HeaderLinesOfEveryWaveKind)
{
    Fixture f(6, 5, 3, [](int k, int x, int y) { return std::int16_t(k < 0 ? 100 * (x + 1) + y : k); });
    f.d->m_geometry.averaging = 2;
    f.d->m_info.spatialRadius = 1;
    f.d->m_info.waveFilterTime = 3;
    f.d->m_info.pointScale = 2;
    f.Point(2, 2);
    f.d->m_analogLayout = RmAnalogLayout{};
    f.d->m_analogLayout.channelCount = 1, f.d->m_analogLayout.samplesPerFrame = 1, f.d->m_analogLayout.frameCount = 3;
    f.d->m_analogData = {5, 6, 7};
    f.d->m_waves.emplace_back(new CRmWave(f.d->m_analogData.data(), f.d->m_background, 1, 3, 0,
                                          f.d->m_analogLayout, f.d->m_geometry));
    f.d->m_waves.emplace_back(new CRmWave(f.d->m_frames, f.d->m_background, 3, 0, false, f.d->m_geometry));
    f.d->m_waves.back()->CountOverThreshold(f.d->m_info);

    const std::string text = f.Write(WAVE_CSV_FILTERED | WAVE_CSV_DIV_AVERAGE | WAVE_CSV_INVERT | WAVE_CSV_DIV_BACKGROUND);
    const std::string head =
        "rec : V(t) = -D'(t) / AverageNum / BackgroundImage *100\r\n"
        "D'(t) = WaveFiltered Value( Pixel-Filter=(3 x 3) Tcnst-Filter=3)\r\n"
        "average, 2.00\r\n"
        "frm num, 3\r\n"
        "position,[1][1],Ana1,over threshold\r\n"
        "background,302.00,-,-\r\n"
        "total pixel,9,-,30\r\n"
        "\r\n\r\n\r\n"
        "time,value1,value2,value3,\r\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    // Frame 1: the 3 x 3 mean 1 after the filter 0.2 x 0 + 0.8 x 1, halved,
    // negated and taken in % of 302; the analog sample negated.
    const auto rows = Rows(text);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].substr(0, rows[0].rfind(',') + 1), "0.00,-0,-5,");
    EXPECT_EQ(rows[1].substr(0, rows[1].rfind(',')), "1.00,-0.13245,-6");
}

TEST(WaveCsvExport, TcnstFilterAndOptionWords)
{
    Fixture f(3, 3, 4, [](int k, int, int) { return std::int16_t(k < 0 ? 500 : 10 * (k + 1)); });
    f.d->m_info.waveFilterTime = 3;
    f.Point(1, 1);
    auto rows = Rows(f.Write(WAVE_CSV_FILTERED));
    EXPECT_EQ(rows, (std::vector<std::string>{"0.00,10", "1.00,18", "2.00,27.6", "3.00,37.52"}));

    rows = Rows(f.Write(0));  // unfiltered
    EXPECT_EQ(rows[1], "1.00,20");

    const std::string text = f.Write(WAVE_CSV_DIV_BACKGROUND_MAX);
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "rec (Normalized) : V(t) = D(x y t) / BackgroundMaxValue *100");
    EXPECT_NE(text.find("\r\nmax bacakground = 500\r\n"), std::string::npos);
    EXPECT_EQ(Rows(text)[0], "0.00,2");  // 10 x 100 / 500, not divided by the background image
}

TEST(WaveCsvExport, EdgeCases)
{
    Fixture f(3, 3, 2, [](int k, int, int) { return std::int16_t(k < 0 ? 0 : 0); });
    f.d->m_info.t0Frame = 1;
    // No waves: keywords alone and the time column.
    EXPECT_EQ(f.Write(0),
              "rec : V(t) = D(x y t)\r\naverage, 1.00\r\nfrm num, 2\r\nposition\r\nbackground\r\n"
              "total pixel\r\n\r\n\r\n\r\ntime,\r\n-1.00\r\n0.00\r\n");
    // Zero negated is "-0"; divided by a background of 0 it is not a number.
    f.Point(1, 1);
    EXPECT_EQ(Rows(f.Write(WAVE_CSV_INVERT))[0], "-1.00,-0");
    EXPECT_EQ(Rows(f.Write(WAVE_CSV_DIV_BACKGROUND))[0], "-1.00,nan");
    // A region set: the region line whatever option 1 says.
    f.d->m_info.regionFrame = 0;
    f.d->m_info.threshold = 7;
    EXPECT_NE(f.Write(0).find("\r\nD'(t) = Region Set( frm=0  threshold =7) Tcnst-Filter=1\r\n"), std::string::npos);
}

TEST(WaveCsvExport, NormalizedFile)
{
    // Frame value 10 x k at every pixel but (1, 1), which holds 100; background 200.
    Fixture f(9, 9, 3, [](int k, int x, int y) {
        if (k < 0)
            return std::int16_t(200);
        return std::int16_t(x == 1 && y == 1 ? 100 : 10 * k);
    });
    f.d->m_info.spatialRadius = 2;
    f.d->m_info.waveFilterTime = 2;
    f.Point(0, 2);  // on the border: the plain frame value
    f.Point(7, 1);  // the wave pulls it in to (6, 2): the 5 x 5 mean 10 k, filtered, truncated
    f.Point(1, 1);  // pulled in to (2, 2): the mean holds the 100 at (1, 1)
    const std::string text = f.WriteNormalized();
    EXPECT_EQ(text.substr(0, text.find("\r\n", text.find("back")) + 2),
              "rec, cnt =3, ave = 1.00, Fmax = 200, WaveFilter:pixel = 2, WaveFilter:tcnst=2\r\n"
              "time,[0][2],[6][2],[2][2]\r\n"
              "back,200,200,200\r\n");
    // Filter a = 0.1 in single precision, every later value truncated and kept
    // as the memory: (6, 2) gives 0, trunc(0.9 x 10) = 8 (0.9 is a little less
    // in single precision), trunc(0.1 x 8 + 0.9 x 20) = 18; (2, 2) gives 100 / 25
    // = 4, trunc(0.1 x 4 + 0.9 x 13.6) = 12, trunc(0.1 x 12 + 0.9 x 23.2) = 22.
    const auto lines = text.substr(text.find("back,200,200,200\r\n") + 18);
    EXPECT_EQ(lines, "0.00, -0.0000, -0.0000, -2.0000\r\n"
                     "1.00, -5.0000, -4.0000, -6.0000\r\n"
                     "2.00, -10.0000, -9.0000, -11.0000\r\n");
    // The normalised flag divides every column by the background maximum.
    f.d->m_info.fmax = 1;
    EXPECT_NE(f.WriteNormalized().find("WaveFilter:tcnst=2,Normalized\r\n"), std::string::npos);
}
