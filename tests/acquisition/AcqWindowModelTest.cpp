// The acquisition window's rules: gain steps and their inverse, Auto Gain,
// the ROI and its statistics text, the picture mapping, the value parser.
#include "acquisition/AcqEngine.h"
#include "acquisition/AcqWindowModel.h"
#include "acquisition/Hx02Camera.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"

#include <gtest/gtest.h>

// Pins down the arithmetic behind the acquisition window without opening one: gain positions,
// automatic gain, region statistics, picture mapping and command values. Most checks call plain
// functions with small inputs whose results can be worked out by hand. The sampling check needs an
// engine, which gets a minimal host and a camera without a transport.
TEST(AcqWindowModel, GainStepsAndInverse)
{
    EXPECT_EQ(CAMERA_GAIN_STEPS.front(), 10);
    EXPECT_EQ(CAMERA_GAIN_STEPS[9], 40);
    EXPECT_EQ(CAMERA_GAIN_STEPS[10], 50);
    EXPECT_EQ(CAMERA_GAIN_STEPS.back(), 500);
    // Positions run against the steps: position 0 is gain 500 and position 55 is gain 10. A gain
    // between two steps takes the higher one, so 45 gives the position of 50. Both 10 and 12 give
    // 54, and gains outside 10 to 500 give 0.
    struct Case {
        int gain, pos;
    } cases[] = {{10, 54}, {12, 54}, {13, 53}, {500, 0}, {490, 1}, {501, 0}, {1280, 0}, {5, 0}, {45, 45}};
    for (const Case& c : cases) EXPECT_EQ(GetPosForGain(c.gain), c.pos) << c.gain;
    EXPECT_EQ(GetGainForPos(0), 500);
    EXPECT_EQ(GetGainForPos(55), 10);
    EXPECT_EQ(GetGainForPos(54), 12);
}

TEST(AcqWindowModel, AutoGain)
{
    // With no counts at all there is no range to stretch, so the result is offset 0 and gain 10.
    std::int32_t h[256] = {};
    AutoGainResult r = ComputeAutoGain(h);
    EXPECT_EQ(r.displayOffset, 0);
    EXPECT_EQ(r.gain, 10);
    // One bin of margin is kept on each side: bin 70 spans 69 to 71, so the gain is 256 / 2 x 10 =
    // 1280.
    h[70] = 5;
    r = ComputeAutoGain(h);
    EXPECT_EQ(r.displayOffset, -69 * 64);
    EXPECT_EQ(r.gain, 1280);
    // A single count is enough to widen the range, now 69 to 200, which is 131 bins. The gain 19.5
    // is cut to 19.
    h[199] = 1;
    r = ComputeAutoGain(h);
    EXPECT_EQ(r.gain, int(256.0f / 131 * 10));
}

TEST(AcqWindowModel, RoiCentringAndStatistics)
{
    AcqRoi roi;
    // The radius is a quarter of the height but at most 25: 256 rows would give 64 and are
    // limited, 64 rows give 16.
    roi.Centre(384, 256);
    EXPECT_EQ(roi.radius, 25);
    EXPECT_EQ(roi.x1, 192 - 25);
    roi.Centre(96, 64);
    EXPECT_EQ(roi.radius, 16);
    EXPECT_EQ(roi.cy, 32);
    // Less than 4 rows: radius 0, nothing counted.
    std::vector<std::int32_t> d(48 * 3, 1000);
    roi.Centre(48, 3);
    EXPECT_EQ(FormatRoiStatistics(d.data(), 48, 3, roi),
              " min = 100.0%\n max = 0.0%\n ave = 0.0%\n pix total = 0");
    // A rectangle over a bottom-up plane: image row y is display row h-1-y.
    const int w = 8, hgt = 4;
    std::vector<std::int32_t> plane(w * hgt, 0);
    for (int y = 0; y < hgt; ++y)
        for (int x = 0; x < w; ++x) plane[std::size_t((hgt - 1 - y) * w + x)] = 1000 * y + x;
    AcqRoi rect;
    rect.kind = 0;
    // The right and bottom edges are exclusive: columns 1 and 2 of rows 0 and 1 hold 1, 2, 1001
    // and 1002, four pixels. A value of 16384 is 100%.
    rect.x1 = 1, rect.x2 = 3, rect.y1 = 0, rect.y2 = 2;
    EXPECT_EQ(FormatRoiStatistics(plane.data(), w, hgt, rect),
              text::FormatC(" min = %.1f%%\n max = %.1f%%\n ave = %.1f%%\n pix total = %d", 1 / 163.84,
                            1002 / 163.84, 501 / 163.84, 4));
}

TEST(AcqWindowModel, PictureMapping)
{
    struct Case {
        bool vertical;
        int imageW, imageH, boxW, boxH, dw, dh;
    } cases[] = {{false, 96, 64, 384, 256, 384, 256},
                 {false, 96, 40, 768, 512, 768, 320},
                 {true, 96, 64, 256, 384, 256, 384},
                 {true, 96, 24, 256, 384, 96, 384},
                 {false, 384, 256, 768, 512, 768, 512}};
    // The image keeps its proportions: 96 x 40 in a width of 768 is 320 high. When vertical, the
    // image width runs along the box height, so 96 x 24 is scaled by 4 to 96 x 384.
    for (const Case& c : cases) {
        AcqImageGeometry g;
        g.x0 = 10, g.y0 = 20, g.w = c.boxW, g.h = c.boxH;
        g.imageW = c.imageW, g.imageH = c.imageH, g.vertical = c.vertical;
        EXPECT_EQ(g.DisplayedW(), c.dw);
        EXPECT_EQ(g.DisplayedH(), c.dh);
        // Pixel to client and back.
        for (auto [x, y] : {std::pair{0, 0}, {c.imageW - 1, c.imageH - 1}, {c.imageW / 3, c.imageH / 2}}) {
            int mx, my, bx, by;
            g.PixelToClient(x, y, mx, my);
            g.ClientToPixel(mx, my, bx, by);
            EXPECT_EQ(std::pair(bx, by), std::pair(x, y)) << c.vertical << " " << c.imageW << "x" << c.imageH;
        }
        // The y of 25 lies within the picture, so the x just past its right edge must decide the
        // result.
        EXPECT_FALSE(g.Inside(10 + c.dw + 1, 25));
    }
    int w, h;
    ImageBoxSize(true, 2, false, w, h);
    EXPECT_EQ(std::pair(w, h), std::pair(384, 320));
    ImageBoxSize(false, 0, true, w, h);
    EXPECT_EQ(std::pair(w, h), std::pair(512, 768));
}

TEST(AcqWindowModel, SamplingCheckSpeedsAndValues)
{
    msg::ScopedMessageCapture cap;
    struct NoHost : AcqHost {
        int GetAqsSetup(AqsSetup&) override { return 0; }
        int GetAqsPulseInfo(AqsPulseInfo&) override { return 0; }
        AcqDataName GetDataName() override { return {}; }
        void AddData(std::unique_ptr<CRmData>) override {}
        std::int64_t NowMs() override { return 0; }
        std::tm LocalTime() override { return {}; }
    } host;
    Hx02Camera cam;
    // ConfigureReadout normally fills this in; setting it by hand lets the check run without a
    // device.
    cam.ReadoutMinSampling = 100;
    AcqEngine engine(cam, host);
    AqsSetup s = DefaultAqsSetup();
    // Sampling is in hundredths of a millisecond and both limits are inclusive: 204.7 ms and 1.00
    // ms pass, one unit beyond either fails with its own message.
    for (auto [sampling, ok] : {std::pair{20470, 1}, {20471, 0}, {100, 1}, {99, 0}}) {
        s.setSampling(std::int16_t(sampling));
        EXPECT_EQ(engine.CheckSamplingTime(s), ok) << sampling;
    }
    EXPECT_EQ(cap.Messages(),
              (std::vector<std::string>{"Error[AQS 0001]:A min speed is limited 204msec",
                                        "Error[AQS 0029]:A maximum speed is limited to 1.00 msec in "
                                        "this mode.\r\n Please correct sampling time."}));
    EXPECT_EQ(MonitorSpeedPeriodMs(0), 150);
    EXPECT_EQ(MonitorSpeedPeriodMs(2), 50);
    // The value is the trimmed text between the equals sign and the semicolon, or the end of the
    // text. A semicolon that comes first hides the assignment, and a text without an equals sign
    // gives an empty value.
    EXPECT_EQ(ParseCommandValue("wait=5;"), "5");
    EXPECT_EQ(ParseCommandValue("WAIT = 5 ; comment"), "5");
    EXPECT_EQ(ParseCommandValue("a;b=5"), "");
    EXPECT_EQ(ParseCommandValue("nothing"), "");
    EXPECT_EQ(ParseCommandValue("x=  y "), "y");
}
