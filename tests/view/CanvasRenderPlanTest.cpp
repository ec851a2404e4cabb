#include "view/CanvasRenderPlan.h"
#include "view/CanvasSurface.h"

#include "platform/MessageReport.h"

#include <gtest/gtest.h>
#include <QPainter>
#include <QPen>
#include <QRegion>

#include <algorithm>
#include <string>
#include <vector>

// One namespace for the whole file: the test program compiles its files in
// one unity batch, and this file's helpers share names with others'.
namespace canvasrenderplantest {

namespace {

using view::CanvasPen;
using view::CanvasScene;
using view::PlanRenderRect;
using view::RenderStep;
using Kind = RenderStep::Kind;

// A readable trace of the steps: "fill", "grid", "page", "data0", "data2*"
// (highlighted), "frame:red", "frame:green", "frame:blue", "frame:grey",
// "value", "text1", "line0".
std::vector<std::string> Trace(const std::vector<RenderStep>& steps, bool withGrid = false)
{
    std::vector<std::string> out;
    for (const RenderStep& s : steps) {
        switch (s.kind) {
            case Kind::FillWhite:
                out.push_back("fill");
                break;
            case Kind::Line:
                if (s.pen == CanvasPen::PageLine)
                    out.push_back("page" + std::to_string(s.from.y()));
                else if (withGrid)
                    out.push_back("grid");
                break;
            case Kind::Frame:
                switch (s.pen) {
                    case CanvasPen::CurrentData:
                        out.push_back("frame:red");
                        break;
                    case CanvasPen::PartnerData:
                        out.push_back("frame:green");
                        break;
                    case CanvasPen::CurrentObject:
                        out.push_back("frame:blue");
                        break;
                    default:
                        out.push_back("frame:grey");
                        break;
                }
                break;
            case Kind::DrawData:
                out.push_back("data" + std::to_string(s.index) + (s.highlight ? "*" : ""));
                break;
            case Kind::DrawWaveValue:
                out.push_back("value");
                break;
            case Kind::DrawText:
                out.push_back("text" + std::to_string(s.index));
                break;
            case Kind::DrawLine:
                out.push_back("line" + std::to_string(s.index));
                break;
        }
    }
    return out;
}

// Three measurements side by side, two texts and two lines below them.
CanvasScene ThreeData()
{
    CanvasScene s;
    s.canvasWidth = 1600;
    s.canvasHeight = 3072;
    s.canvasPages = 3;
    s.grid = false;
    for (int i = 0; i < 3; ++i) {
        const QRect image(50 + i * 500, 70, 256, 256);
        s.data.push_back({image.adjusted(-30, -20, 230, 20), image});
    }
    s.texts = {QRect(20, 500, 100, 30), QRect(600, 500, 100, 30)};
    s.lines = {QRect(20, 600, 300, 10), QRect(600, 600, 300, 10)};
    return s;
}

TEST(CanvasRenderPlan, OrderOfAFullRender)
{
    CanvasScene s = ThreeData();
    s.currentData = 1;
    s.markedData = 2;
    s.mergePartner = 0;
    s.hasCurrentWave = true;
    s.currentWaveRect = QRect(850, 80, 400, 100);
    s.hasCurrentImage = true;
    s.currentImageRect = QRect(700, 400, 64, 64);
    s.currentText = 0;
    s.currentLine = 1;
    const std::vector<std::string> expected = {
        "fill",        "page1024",   "page2048",  "data0",      "frame:green", "data2",
        "frame:green", "data1*",     "frame:red", "frame:blue", "frame:blue",  "text1",
        "text0",       "frame:grey", "line0",     "line1",      "frame:grey"};
    EXPECT_EQ(Trace(PlanRenderRect(s, QRect(0, 0, 1600, 3072), true)), expected);
}

TEST(CanvasRenderPlan, FramesOffLeavesOutPageLinesAndDataFramesButKeepsGrey)
{
    CanvasScene s = ThreeData();
    s.currentData = 1;
    s.markedData = 2;
    s.hasCurrentWave = true;
    s.currentWaveRect = QRect(850, 80, 400, 100);
    s.showWaveValue = true;
    s.currentText = 1;
    s.selectedLines = {0};
    const std::vector<std::string> expected = {"fill",  "data0",     "data2",      "data1*",
                                               "text0", "text1",     "frame:grey", "line0",
                                               "line1", "frame:grey"};
    EXPECT_EQ(Trace(PlanRenderRect(s, QRect(0, 0, 1600, 3072), false)), expected);
}

TEST(CanvasRenderPlan, OnlyObjectsMeetingTheRectangleAreDrawn)
{
    CanvasScene s = ThreeData();
    s.currentData = 0;
    s.currentText = 0;
    s.selectedTexts = {1};
    // A rectangle over the third measurement only: the current one is not
    // drawn, the page lines are drawn whole, the selected text's frame is drawn
    // whatever the rectangle.
    const std::vector<std::string> expected = {"fill", "page1024", "page2048", "data2",
                                               "frame:grey"};
    EXPECT_EQ(Trace(PlanRenderRect(s, QRect(1100, 100, 50, 50), true)), expected);
}

TEST(CanvasRenderPlan, WaveValueOnlyWhileAWavePointMoves)
{
    CanvasScene s = ThreeData();
    s.currentData = 0;
    s.hasCurrentWave = true;
    s.currentWaveRect = QRect(346, 70, 200, 100);
    const QRect r(0, 0, 400, 400);
    std::vector<std::string> t = Trace(PlanRenderRect(s, r, true));
    EXPECT_EQ(std::count(t.begin(), t.end(), "value"), 0);
    s.showWaveValue = true;
    t = Trace(PlanRenderRect(s, r, true));
    const std::vector<std::string> expected = {"fill",      "page1024",   "page2048", "data0*",
                                               "frame:red", "frame:blue", "value"};
    EXPECT_EQ(t, expected);
}

TEST(CanvasRenderPlan, GreenFramesNeedAMarkOrACurrentPartner)
{
    CanvasScene s = ThreeData();
    s.mergePartner = 0;  // no current measurement: no partner frame
    std::vector<std::string> t = Trace(PlanRenderRect(s, QRect(0, 0, 1600, 800), true));
    EXPECT_EQ(std::count(t.begin(), t.end(), "frame:green"), 0);
    // The marked measurement that is also current gets the red frame only.
    s.currentData = 2;
    s.markedData = 2;
    s.mergePartner = -1;
    t = Trace(PlanRenderRect(s, QRect(0, 0, 1600, 800), true));
    EXPECT_EQ(std::count(t.begin(), t.end(), "frame:green"), 0);
    EXPECT_EQ(std::count(t.begin(), t.end(), "frame:red"), 1);
}

TEST(CanvasRenderPlan, StepGeometry)
{
    CanvasScene s = ThreeData();
    s.grid = true;
    s.currentData = 0;
    const std::vector<RenderStep> steps = PlanRenderRect(s, QRect(35, 45, 30, 30), true);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps[0].rect, QRect(35, 45, 30, 30));
    // Vertical grid lines from x 20, spanning the rectangle's height.
    ASSERT_EQ(steps[1].kind, Kind::Line);
    EXPECT_EQ(steps[1].from, QPoint(20, 45));
    EXPECT_EQ(steps[1].to, QPoint(20, 75));
    EXPECT_EQ(steps[2].from, QPoint(40, 45));
    EXPECT_EQ(steps[3].from, QPoint(60, 45));
    // Horizontal grid lines from y 40, spanning its width.
    EXPECT_EQ(steps[4].from, QPoint(35, 40));
    EXPECT_EQ(steps[4].to, QPoint(65, 40));
    EXPECT_EQ(steps[5].from, QPoint(35, 60));
    // Page lines across the whole canvas.
    EXPECT_EQ(steps[6].pen, CanvasPen::PageLine);
    EXPECT_EQ(steps[6].from, QPoint(0, 1024));
    EXPECT_EQ(steps[6].to, QPoint(1600, 1024));
    // The red frame lies 5 px outside the first image.
    auto red = std::find_if(steps.begin(), steps.end(),
                            [](const RenderStep& st) { return st.pen == CanvasPen::CurrentData; });
    ASSERT_NE(red, steps.end());
    EXPECT_EQ(red->rect, QRect(45, 65, 266, 266));
}

// ---- carrying the steps out on the canvas bitmap ----

class RecordingObjects : public view::CanvasObjectPainter {
public:
    void DrawData(QPainter& p, int index, bool highlight) override
    {
        calls.push_back("data" + std::to_string(index) + (highlight ? "*" : ""));
        p.fillRect(QRect(50 + index * 500, 70, 256, 256), QColor(10, 20, 30));
    }
    void DrawWaveValue(QPainter&) override { calls.push_back("value"); }
    void DrawText(QPainter&, int index) override
    {
        calls.push_back("text" + std::to_string(index));
    }
    void DrawLine(QPainter&, int index) override
    {
        calls.push_back("line" + std::to_string(index));
    }
    std::vector<std::string> calls;
};

QRgb Rgb(int r, int g, int b)
{
    return qRgb(r, g, b);
}

TEST(CanvasSurface, RendersGridPageLinesAndFrames)
{
    view::CanvasSurface surface;
    ASSERT_TRUE(surface.EnsureSize(1024, 2400));
    CanvasScene s = ThreeData();
    s.canvasWidth = 1024;
    s.canvasHeight = 2400;
    s.data.resize(2);
    s.grid = true;
    s.currentData = 0;
    s.markedData = 1;
    RecordingObjects objects;
    {
        QPainter p(&surface.Image());
        view::RenderCanvasSteps(p, PlanRenderRect(s, QRect(0, 0, 1024, 2400), true), objects);
    }
    const QImage& img = surface.Image();
    const QRgb grid = Rgb(255, 255, 128);
    const QRgb white = Rgb(255, 255, 255);
    EXPECT_EQ(img.pixel(20, 1000), grid);
    EXPECT_EQ(img.pixel(21, 1001), white);
    EXPECT_EQ(img.pixel(300, 40), grid);
    // Dashed page lines at 800 and 1600: dash, then gap.
    EXPECT_EQ(img.pixel(1, 800), Rgb(127, 127, 127));
    EXPECT_EQ(img.pixel(1, 1600), Rgb(127, 127, 127));
    EXPECT_EQ(img.pixel(20, 800), grid);  // in the gap the grid line shows
    // Objects drawn in order, then the frames over them.
    EXPECT_EQ(img.pixel(100, 100), Rgb(10, 20, 30));
    EXPECT_EQ(img.pixel(45, 150), Rgb(255, 0, 0));   // red frame 5 px left of the image
    EXPECT_EQ(img.pixel(545, 150), Rgb(0, 255, 0));  // green frame of the marked one
    EXPECT_EQ(img.pixel(40, 150), grid);             // outside the 3 px pen
    const std::vector<std::string> calls = {"data1", "data0*", "text0", "text1", "line0", "line1"};
    EXPECT_EQ(objects.calls, calls);
}

// The painter setups the line and frame steps are checked under: none, a
// clip of two rectangles, a whole-pixel shift, and a half-pixel shift (which
// is stroked).
struct PainterSetup {
    const char* name;
    QRegion clip;
    QPointF shift;
};

std::vector<PainterSetup> PainterSetups()
{
    QRegion twoRects(QRect(0, 0, 64, 15));
    twoRects += QRect(25, 25, 11, 30);
    return {{"plain", QRegion(), QPointF()},
            {"clipped", twoRects, QPointF()},
            {"shifted", QRegion(), QPointF(3, -2)},
            {"half-pixel shift", QRegion(), QPointF(0.5, 0.5)}};
}

const CanvasPen kAllPens[] = {CanvasPen::Grid,          CanvasPen::PageLine,
                              CanvasPen::CurrentData,   CanvasPen::PartnerData,
                              CanvasPen::CurrentObject, CanvasPen::Annotation};

// `step` carried out on a 64 x 64 white image under `setup`, beside the
// reference drawing; true when the two images are equal.
template <typename Reference>
bool StepEqualsReference(const RenderStep& step, const PainterSetup& setup, Reference reference)
{
    auto begin = [&](QPainter& p) {
        p.translate(setup.shift);
        if (!setup.clip.isEmpty())
            p.setClipRegion(setup.clip);
    };
    QImage stepped(64, 64, QImage::Format_RGB32), drawn(64, 64, QImage::Format_RGB32);
    stepped.fill(Qt::white);
    drawn.fill(Qt::white);
    RecordingObjects objects;
    {
        QPainter p(&stepped);
        begin(p);
        view::RenderCanvasSteps(p, {step}, objects);
    }
    {
        QPainter p(&drawn);
        begin(p);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(view::MakeCanvasPen(step.pen));
        p.setBrush(Qt::NoBrush);
        reference(p);
    }
    return stepped == drawn;
}

// A frame outlines the very pixels a stroked rectangle of its pen covers,
// for every pen, on rectangles down to a pixel, under every painter setup.
TEST(CanvasSurface, FrameCoversThePixelsOfTheStrokedRectangle)
{
    const QRect rects[] = {QRect(10, 12, 30, 21), QRect(7, 9, 4, 4), QRect(20, 20, 3, 3),
                           QRect(30, 8, 2, 2),    QRect(5, 30, 1, 9), QRect(12, 40, 9, 1),
                           QRect(44, 44, 1, 1)};
    for (const CanvasPen pen : kAllPens) {
        for (const QRect& r : rects) {
            for (const PainterSetup& setup : PainterSetups()) {
                SCOPED_TRACE(testing::Message() << "pen " << int(pen) << ", " << r.x() << ","
                                                << r.y() << " " << r.width() << "x" << r.height()
                                                << ", " << setup.name);
                RenderStep step{};
                step.kind = Kind::Frame;
                step.rect = r;
                step.pen = pen;
                EXPECT_TRUE(StepEqualsReference(
                    step, setup, [&](QPainter& p) { p.drawRect(r.adjusted(0, 0, -1, -1)); }));
            }
        }
    }
}

// A line step covers the pixels of the line drawn to the pixel before its end
// point, for every pen, rows and columns both ways, down to one pixel long,
// and a slanted line, under every painter setup.
TEST(CanvasSurface, LineCoversThePixelsOfTheDrawnLine)
{
    struct Ends {
        QPoint from, to;
    };
    const Ends lines[] = {{{4, 10}, {40, 10}}, {{40, 11}, {4, 11}}, {{9, 2}, {9, 50}},
                          {{10, 50}, {10, 2}}, {{30, 30}, {32, 30}}, {{31, 5}, {31, 7}},
                          {{20, 20}, {21, 20}}, {{22, 40}, {22, 39}}, {{5, 5}, {41, 29}}};
    for (const CanvasPen pen : kAllPens) {
        for (const Ends& e : lines) {
            for (const PainterSetup& setup : PainterSetups()) {
                SCOPED_TRACE(testing::Message() << "pen " << int(pen) << ", " << e.from.x() << ","
                                                << e.from.y() << " to " << e.to.x() << ","
                                                << e.to.y() << ", " << setup.name);
                RenderStep step{};
                step.kind = Kind::Line;
                step.from = e.from;
                step.to = e.to;
                step.pen = pen;
                const QPoint d = e.to - e.from;
                const QPoint back(d.x() > 0 ? 1 : (d.x() < 0 ? -1 : 0),
                                  d.y() > 0 ? 1 : (d.y() < 0 ? -1 : 0));
                EXPECT_TRUE(StepEqualsReference(
                    step, setup, [&](QPainter& p) { p.drawLine(e.from, e.to - back); }));
            }
        }
    }
}

TEST(CanvasSurface, DirtyRectangleRendersOnlyInside)
{
    view::CanvasSurface surface;
    ASSERT_TRUE(surface.EnsureSize(400, 400));
    surface.Image().fill(QColor(1, 2, 3));
    CanvasScene s;
    s.canvasWidth = 400;
    s.canvasHeight = 400;
    s.grid = true;
    RecordingObjects objects;
    {
        QPainter p(&surface.Image());
        view::RenderCanvasSteps(p, PlanRenderRect(s, QRect(35, 35, 30, 30), true), objects);
    }
    const QImage& img = surface.Image();
    EXPECT_EQ(img.pixel(36, 36), Rgb(255, 255, 255));
    EXPECT_EQ(img.pixel(40, 50), Rgb(255, 255, 128));
    // The grid line at x 20 lies outside the rectangle but inside the bitmap.
    EXPECT_EQ(img.pixel(20, 50), Rgb(255, 255, 128));
    EXPECT_EQ(img.pixel(20, 30), Rgb(1, 2, 3));
    EXPECT_EQ(img.pixel(66, 50), Rgb(1, 2, 3));
    EXPECT_EQ(img.pixel(50, 65), Rgb(1, 2, 3));
}

TEST(CanvasSurface, AllocatedOncePerSizeAndFailureReported)
{
    msg::ScopedMessageCapture capture;
    view::CanvasSurface surface;
    ASSERT_TRUE(surface.EnsureSize(2048, 16000));
    EXPECT_EQ(surface.Image().pixel(2047, 15999), qRgb(255, 255, 255));
    const uchar* bits = surface.Image().constBits();
    surface.Image().setPixel(5, 5, qRgb(9, 9, 9));
    ASSERT_TRUE(surface.EnsureSize(2048, 16000));
    EXPECT_EQ(surface.Image().constBits(), bits);  // kept, pixels and all
    EXPECT_EQ(surface.Image().pixel(5, 5), qRgb(9, 9, 9));
    ASSERT_TRUE(surface.EnsureSize(1024, 800));
    EXPECT_EQ(surface.Width(), 1024);
    EXPECT_EQ(surface.Image().pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_TRUE(capture.Messages().empty());

    EXPECT_FALSE(surface.EnsureSize(1 << 30, 1 << 30));
    EXPECT_FALSE(surface.IsValid());
    ASSERT_EQ(capture.Messages().size(), 1u);
    EXPECT_EQ(capture.Messages()[0],
              "Error[VIEW 0100]: Canvas bitmap can not create! (1073741824 x 1073741824)");
    EXPECT_FALSE(surface.EnsureSize(0, 800));
    EXPECT_EQ(capture.Messages().size(), 2u);
    EXPECT_TRUE(surface.EnsureSize(1024, 800));
}

}  // namespace

}  // namespace canvasrenderplantest
