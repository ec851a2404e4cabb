// The slope-map windows: opening by command, cursors, picture sizes, the
// threshold bar's page steps, map read-out and cursor drag, the saves and
// closing.
#include "analysis/propagation/gui/CDlgSlopeMap.h"

#include "PropagationWindowTest.h"
#include "app/CommandTable.h"
#include "canvas/CRmWave.h"
#include "platform/TextFile.h"
#include "support/FailingAllocation.h"
#include "support/GuiInput.h"
#include "support/GuiWait.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QLabel>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <fstream>

namespace {

class CDlgSlopeMapTest : public PropagationWindowTest {
protected:
    // 30 x 24 pixels, 60 frames at 0.5 ms: every pixel but column 0 rises by
    // 100 per frame from frame 20 + x / 10 to 1000; column 0 stays 0.
    CRmData* AddData()
    {
        auto d = NewData("sl", 30, 24, 60);
        d->m_info.imageGain = 50;
        d->m_info.waveGain = 50;
        d->m_info.threshold = 20;
        d->m_info.waveFilterTime = 1;
        d->m_info.zoom = 1;
        d->m_info.waveSize = 400;
        for (int k = 0; k < 60; ++k)
            for (int y = 0; y < 24; ++y)
                for (int x = 1; x < 30; ++x)
                    At(*d, k, x, y) = std::int16_t(std::clamp((k - 20 - x / 10) * 100, 0, 1000));
        return Add(std::move(d));
    }
};

TEST_F(CDlgSlopeMapTest, OpensWithCursorsMapsAndPictureSizes)
{
    CRmData* d = AddData();
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_SLOPE_MAP));
    auto* w = view->Windows().Find<CDlgSlopeMap>();
    ASSERT_TRUE(w && w->IsOpen());
    EXPECT_EQ(w->windowTitle().toStdString(), "Show Slope Map Control(" + d->GetName() + ")");
    // Without optical waves the cursors sit 10 pixels from the centre.
    EXPECT_EQ(w->CursorPoint(0), QPoint(5, 2));
    EXPECT_EQ(w->CursorPoint(1), QPoint(25, 22));
    EXPECT_EQ(w->MapWindow()->Cursor(1), QPoint(25, 22));
    // The ramp of column 5: maximum at frame 29, rise 21 .. 30.
    const SlopeMaps& m = w->Maps();
    const std::size_t i = m.Index(3, 5);
    EXPECT_EQ(m.timeAtMax[i], 29);
    EXPECT_FLOAT_EQ(m.maxSpeed[i], 200.0f);
    EXPECT_EQ(m.riseTime[i], 9);
    EXPECT_EQ(m.timeAtMax[m.Index(3, 0)], -1);
    // 3 W z + 240 wide (more where the bar labels need it); 400 high while
    // H z stays below 270, at opening as after a zoom change, so that the
    // colour bars (to 276) and their lower labels are not cut.
    EXPECT_EQ(w->Zoom(), 1);
    EXPECT_GE(w->Picture().width(), 3 * 30 + 240);
    EXPECT_EQ(w->Picture().height(), 400);
    EXPECT_EQ(w->MapWindow()->size(), w->Picture().size());
    w->SetZoom(2);
    EXPECT_GE(w->Picture().width(), 3 * 60 + 240);
    EXPECT_EQ(w->Picture().height(), 400);
    EXPECT_GE(w->MapOrigins()[2].x(), 2 * 60 + 150);
    EXPECT_EQ(m.timeAtMax[i], 29);  // the maps stay
    // Threshold bar: page steps stop short of the ends.
    const int start = w->ThresholdPosition();
    EXPECT_EQ(start, 108);
    w->OnThresholdAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(w->ThresholdPosition(), 118);
    w->OnThresholdAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(w->ThresholdPosition(), 118);
    w->OnThresholdAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(w->Threshold(), 9);
    EXPECT_EQ(w->Settings().threshold, 9);
    w->OnThresholdAction(QAbstractSlider::SliderMove, 5);
    w->OnThresholdAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(w->ThresholdPosition(), 5);
    // Closing gives the measurement its zoom back.
    w->OnCloseButton();
    EXPECT_TRUE(guitest::WaitFor([&] { return !w->IsOpen(); }));
    EXPECT_EQ(d->GetZoom(), 1);
}

TEST_F(CDlgSlopeMapTest, TheGainBarOpensOnTheNextLargerStepForAGainEqualToAStep)
{
    CRmData* d = AddData();
    const struct {
        std::int32_t gain;
        int position;
    } cases[] = {{50, 29}, {60, 28}, {55, 29}, {1, 45}, {9000, 0}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gain);
        d->m_info.waveGain = c.gain;
        ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_SLOPE_MAP));
        auto* w = view->Windows().Find<CDlgSlopeMap>();
        ASSERT_TRUE(w && w->IsOpen());
        auto* bar = w->findChild<QScrollBar*>("1218");
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->value(), c.position);
        EXPECT_EQ(w->WaveGainPosition(), c.position);
        EXPECT_EQ(w->findChild<QLabel*>("1284")->text().toStdString(), text::FormatC("%3d", c.gain));
        w->OnCloseButton();
        ASSERT_TRUE(guitest::WaitFor([&] { return !w->IsOpen(); }));
    }
}

TEST_F(CDlgSlopeMapTest, MapReadOutAndCursorDrag)
{
    AddData();
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_SLOPE_MAP));
    auto* w = view->Windows().Find<CDlgSlopeMap>();
    ASSERT_TRUE(w);
    CDlgSlopeMapMap* map = w->MapWindow();
    const auto o = w->MapOrigins();
    map->MoveTo(o[0] + QPoint(5, 3));
    EXPECT_EQ(map->ReadOut(), "(5,3)=200 dF/msec");
    map->MoveTo(o[1] + QPoint(12, 3));
    EXPECT_EQ(map->ReadOut(), "(12,3)=30frm,15msec");
    map->MoveTo(o[2] + QPoint(12, 3));
    EXPECT_EQ(map->ReadOut(), "(12,3)=4.5msec");
    map->MoveTo(o[0] + QPoint(0, 3));
    EXPECT_EQ(map->ReadOut(), "");
    // The last column gives no read-out (the tip keeps its text).
    map->MoveTo(o[0] + QPoint(5, 3));
    map->MoveTo(o[0] + QPoint(29, 3));
    EXPECT_EQ(map->ReadOut(), "(5,3)=200 dF/msec");
    // Drag cursor 0: the rise map does not move it; the time map does.
    map->PressAt(o[0] + QPoint(5, 2));
    ASSERT_EQ(map->DragIndex(), 0);
    map->MoveTo(o[2] + QPoint(9, 9));
    EXPECT_EQ(w->CursorPoint(0), QPoint(5, 2));
    map->MoveTo(o[1] + QPoint(9, 9));
    map->Release();
    EXPECT_EQ(map->Cursor(0), QPoint(9, 9));
    EXPECT_EQ(w->CursorPoint(0), QPoint(9, 9));
    EXPECT_EQ(w->Wave(0)->GetPoint(), QPoint(9, 9));
    // With the cursor off nothing is dragged.
    w->SetCursorOn(false);
    map->PressAt(o[0] + QPoint(9, 9));
    EXPECT_EQ(map->DragIndex(), -1);
}

TEST_F(CDlgSlopeMapTest, PanelDragMovesOneCursorWaveAndItsMapCursor)
{
    CRmData* d = AddData();
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_SLOPE_MAP));
    auto* w = view->Windows().Find<CDlgSlopeMap>();
    ASSERT_TRUE(w && w->Wave(0) && w->Wave(1));
    PictureView* panel = PanelView(w);
    ASSERT_TRUE(panel);
    const QPoint first = w->CursorPoint(0);
    const int z = d->GetZoom();
    ASSERT_GT(z, 0);
    const QPoint target(10 + 4 * z, 10 + 6 * z);
    guitest::Mouse(panel, QEvent::MouseButtonPress, w->Wave(1)->GetMarkerRect().center());
    guitest::Mouse(panel, QEvent::MouseMove, target);
    guitest::Mouse(panel, QEvent::MouseButtonRelease, target);
    EXPECT_EQ(w->CursorPoint(1), QPoint(4, 6));
    EXPECT_EQ(w->Wave(1)->GetPoint(), QPoint(4, 6));
    EXPECT_EQ(w->MapWindow()->Cursor(1), QPoint(4, 6));
    EXPECT_EQ(w->CursorPoint(0), first);
    // A press off the image starts no drag, even on the way to a marker.
    guitest::Mouse(panel, QEvent::MouseButtonPress, QPoint(5, 5));
    guitest::Mouse(panel, QEvent::MouseMove, QPoint(10 + 7 * z, 10 + 7 * z));
    guitest::Mouse(panel, QEvent::MouseButtonRelease, QPoint(10 + 7 * z, 10 + 7 * z));
    EXPECT_EQ(w->CursorPoint(0), first);
    EXPECT_EQ(w->CursorPoint(1), QPoint(4, 6));
}

TEST_F(CDlgSlopeMapTest, SavesByExtension)
{
    CRmData* d = AddData();
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_SLOPE_MAP));
    auto* w = view->Windows().Find<CDlgSlopeMap>();
    ASSERT_TRUE(w);
    const auto dir = root.Root();
    w->OnSave((dir / "a.csv").string());
    std::string want;
    for (const auto& line : SlopeCsvLines(w->Maps(), d->GetName(), 0, 59, 0.5f, 20))
        want += line + "\r\n";
    EXPECT_EQ(testenv::ReadFile(dir / "a.csv"), want);
    // Extensions compare without regard to case.
    w->OnSave((dir / "b.BMP").string());
    const std::string bmp = testenv::ReadFile(dir / "b.BMP");
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    w->OnSave((dir / "c.jpg").string());
    EXPECT_EQ(testenv::ReadFile(dir / "c.jpg").substr(0, 2), "\xFF\xD8");
    w->OnSave((dir / "d.txt").string());
    EXPECT_FALSE(std::filesystem::exists(dir / "d.txt"));
    w->OnSave((dir / "missing" / "e.csv").string());
    ASSERT_FALSE(messages.Messages().empty());
    EXPECT_EQ(messages.Messages().back(),
              "Error: file cannnot create ! " + (dir / "missing" / "e.csv").string());
}

TEST_F(CDlgSlopeMapTest, AFailedPictureSaveTellsWhy)
{
    AddData();
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_SLOPE_MAP));
    auto* w = view->Windows().Find<CDlgSlopeMap>();
    ASSERT_TRUE(w);
    // Below a regular file nothing can be written, whoever runs the test
    // (a read-only folder does not stop root).
    testenv::WriteFile(root.Root() / "plain", "x");
    for (const char* name : {"m.bmp", "m.jpg"}) {
        messages.Clear();
        w->OnSave((root.Root() / "plain" / name).string());
        EXPECT_EQ(messages.Messages(), std::vector<std::string>{
                                           "Error[DLG(Slope) 0630]: Save image failed:\n14 - Not a directory"});
    }
}

TEST_F(CDlgSlopeMapTest, BarsTextsAndLabelsCarryTheirIds)
{
    CRmData* d = AddData();
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_SLOPE_MAP));
    auto* w = view->Windows().Find<CDlgSlopeMap>();
    ASSERT_TRUE(w);
    auto* gain = w->findChild<QScrollBar*>("1218");
    auto* threshold = w->findChild<QScrollBar*>("1221");
    auto* gainText = w->findChild<QLabel*>("1284");
    auto* thresholdText = w->findChild<QLabel*>("1552");
    ASSERT_TRUE(gain && threshold && gainText && thresholdText);
    EXPECT_EQ(gainText->text().toStdString(), text::FormatC("%3d", d->m_info.waveGain));
    EXPECT_EQ(thresholdText->text(), "20");
    // A page down on bar 1221 (position 108 -> 118) shows threshold 10 in 1552.
    threshold->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(w->ThresholdPosition(), 118);
    EXPECT_EQ(thresholdText->text(), "10");
    std::vector<QString> labels;
    for (QLabel* l : w->findChildren<QLabel*>()) labels.push_back(l->text());
    for (const char* want : {"(1).  Wave Gain", "(2).  Threshold"})
        EXPECT_NE(std::find(labels.begin(), labels.end(), QString(want)), labels.end()) << want;
    struct Control {
        const char* id;
        const char* text;
    };
    for (const Control& c : std::vector<Control>{{"1419", "Close"},
                                                  {"1232", "ReCalc && Redraw"},
                                                  {"1055", "Save SlopeMap\n( bmp / csv )"},
                                                  {"1492", "Contour line"},
                                                  {"1494", "Cursor ON"},
                                                  {"1039", "Color"},
                                                  {"1502", "Load CSV File"},
                                                  {"1339", "Canvas setting\nreload"}}) {
        auto* b = w->findChild<QAbstractButton*>(c.id);
        ASSERT_TRUE(b) << c.id;
        EXPECT_EQ(b->text(), c.text) << c.id;
    }
    EXPECT_TRUE(w->findChild<QComboBox*>("1535"));
}

TEST_F(CDlgSlopeMapTest, BarLabelsStayOutOfTheNextMapAndInsideThePicture)
{
    AddData();
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_SLOPE_MAP));
    auto* w = view->Windows().Find<CDlgSlopeMap>();
    ASSERT_TRUE(w);
    for (int zoom : {1, 3}) {
        w->SetZoom(zoom);
        const QImage picture = w->Picture().convertToFormat(QImage::Format_RGB32);
        const auto o = w->MapOrigins();
        // The columns just before the next map and the picture's last columns
        // hold no label ink, from the bars' top to the unit line.
        std::vector<int> columns;
        for (int i = 1; i < 3; ++i)
            for (int x = o[std::size_t(i)].x() - 3; x < o[std::size_t(i)].x(); ++x) columns.push_back(x);
        for (int x = picture.width() - 3; x < picture.width(); ++x) columns.push_back(x);
        for (int x : columns)
            for (int y = 20; y < 305; ++y)
                ASSERT_EQ(picture.pixel(x, y), qRgb(255, 255, 255)) << "zoom " << zoom << " at " << x << "," << y;
        // Each map follows the previous one's labels.
        EXPECT_LT(o[0].x(), o[1].x());
        EXPECT_LT(o[1].x(), o[2].x());
    }
}

TEST_F(CDlgSlopeMapTest, BuffersThatCannotBeHadAreReportedAndTheWindowGoesOn)
{
    AddData();
    // The maps of 30 x 24 pixels at zoom z are z * 30 x z * 24; the bar 20 x 256.
    ExpectMemoryErrorsLeaveTheWindowUsable<CDlgSlopeMap>(
        ID_SHOW_SLOPE_MAP, {{{30, 24}, 1, "Error[DLG(Slope) 0642]: memory error"},
         {{20, 256}, 1, "Error[DLG(APD) 0632]: memory error"},
         {{60, 48}, 2, "Error[DLG(APD2) 0642]: memory error"}},
        [](const CDlgSlopeMap& w) { return w.Picture(); });
}

}  // namespace
