// The rise-time window: opening by command, the computed maps, the beat
// threshold bar's steps, the overlay span, limit steps from the map window,
// zoom, cursor drag in the map window and the saves; the instruction labels.
#include "analysis/propagation/gui/CDlgTRiseMap.h"

#include "PropagationWindowTest.h"
#include "app/CommandTable.h"
#include "canvas/CRmWave.h"
#include "platform/TextFile.h"
#include "support/FailingAllocation.h"
#include "support/GuiInput.h"
#include "support/GuiWait.h"
#include "support/LabelChecks.h"
#include "support/PanelChecks.h"
#include "view/PrivateMessages.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <fstream>

namespace {

// Beats every 50 frames from frame 20: a rise of `rise` frames to 1000,
// 10 frames at the top, a fall to 0 over 20 frames.
double Train(int k, int rise)
{
    for (int b = 20; b < 300; b += 50) {
        if (k < b)
            break;
        const int t = k - b;
        if (t <= rise)
            return 1000.0 * t / rise;
        if (t <= rise + 10)
            return 1000.0;
        if (t <= rise + 30)
            return 1000.0 * (1 - (t - rise - 10) / 20.0);
    }
    return 0.0;
}

class CDlgTRiseMapTest : public PropagationWindowTest {
protected:
    // 12 x 10 pixels, 300 frames at 0.5 ms: columns 0 .. 5 rise over 8
    // frames (rise time 7), columns 6 .. 11 over 6 (rise time 5); row 9 is flat.
    CRmData* AddData()
    {
        auto d = NewData("tr", 12, 10, 300);
        d->m_info.imageGain = 32;
        d->m_info.waveGain = 50;
        d->m_info.threshold = 10;
        d->m_info.filterMode = 1;
        d->m_info.waveFilterTime = 1;
        d->m_info.zoom = 1;
        d->m_info.waveSize = 400;
        d->m_info.frameCursors[0] = 30;
        for (int k = 0; k < 300; ++k)
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 12; ++x)
                    At(*d, k, x, y) = std::int16_t(std::lround(Train(k, x < 6 ? 8 : 6)));
        return Add(std::move(d));
    }
};

TEST_F(CDlgTRiseMapTest, OpensComputesAndStepsTheThreshold)
{
    CRmData* d = AddData();
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_TRISE_MAP));
    auto* w = view->Windows().Find<CDlgTRiseMap>();
    ASSERT_TRUE(w && w->IsOpen());
    EXPECT_EQ(w->windowTitle().toStdString(), "Show TRise Map Control(" + d->GetName() + ")");
    EXPECT_EQ(w->CurrentPixel(), QPoint(6, 5));
    const RiseTimeState& st = w->State();
    EXPECT_EQ(st.validCount, 12 * 9);
    EXPECT_DOUBLE_EQ(st.mean[st.Index(2, 1)], 7.0);
    EXPECT_DOUBLE_EQ(st.mean[st.Index(2, 8)], 5.0);
    EXPECT_EQ(st.mean[st.Index(9, 3)], -1.0);
    EXPECT_DOUBLE_EQ(st.meanUpper, 7.0);
    EXPECT_DOUBLE_EQ(st.meanLower, 5.0);
    EXPECT_EQ(w->LimitEdit(1726)->text(), "7.00");
    EXPECT_EQ(w->LimitEdit(1725)->text(), "5.00");
    EXPECT_FALSE(w->LimitEdit(1726)->isEnabled());
    // The picture: 2 m W + 170 wide, at least 400 high; the map window shows it.
    EXPECT_EQ(w->Picture().size(), QSize(2 * 12 + 170, 400));
    ASSERT_TRUE(w->MapWindow() && w->MapWindow()->IsOpen());
    EXPECT_EQ(w->MapWindow()->Title().toStdString(), "TRise Map(" + d->GetName() + ")");
    w->SetZoom(3);
    EXPECT_EQ(w->Picture().size(), QSize(2 * 36 + 170, 400));
    EXPECT_EQ(w->MapWindow()->m_origin2, QPoint(36 + 80, 20));
    // Threshold percentage: page steps stop short of the ends, lines reach them.
    EXPECT_EQ(w->Percent(), 50);
    EXPECT_EQ(w->ThresholdPosition(), 51);
    w->OnThresholdAction(QAbstractSlider::SliderMove, 101 - 85);
    w->OnThresholdAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(w->Percent(), 95);
    w->OnThresholdAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(w->Percent(), 95);
    for (int k = 0; k < 10; ++k) w->OnThresholdAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(w->Percent(), 100);
    w->OnThresholdAction(QAbstractSlider::SliderMove, 101 - 11);
    w->OnThresholdAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(w->Percent(), 11);
    w->OnThresholdAction(QAbstractSlider::SliderMove, 101 - 12);
    w->OnThresholdAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(w->Percent(), 2);
    EXPECT_EQ(w->ThresholdPosition(), 99);
    // The overlay span: text that is no number and spans below one frame are refused.
    w->SetFixTime(true);
    EXPECT_EQ(w->FixedSpan(), 50);  // starts at the pixel's cycle length
    EXPECT_FALSE(w->OnSetSpan("abc"));
    EXPECT_FALSE(w->OnSetSpan("0.2"));
    EXPECT_TRUE(w->OnSetSpan("10"));
    EXPECT_EQ(w->FixedSpan(), 20);
    w->OnCloseButton();
    EXPECT_TRUE(guitest::WaitFor([&] { return !w->IsOpen(); }));
    EXPECT_FALSE(w->MapWindow()->IsOpen());
}

TEST_F(CDlgTRiseMapTest, TheInstructionsShowOneAmpersand)
{
    // A label shows its text as it stands: "gain & start", never "gain && start".
    AddData();
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_TRISE_MAP));
    auto* w = view->Windows().Find<CDlgTRiseMap>();
    ASSERT_TRUE(w && w->IsOpen());
    for (const char* text : {"(0). Select wave gain & start for raw wave.",
                             "(1). Select wave gain & threshold \n       for deriv wave."})
        EXPECT_TRUE(guitest::LabelWithText(w, text)) << text;
    for (const QLabel* l : w->findChildren<QLabel*>())
        EXPECT_FALSE(l->text().contains("&&")) << l->text().toStdString();
}

TEST_F(CDlgTRiseMapTest, TheMapWindowOnlyTellsItsOwnerWhenTheWindowManagerClosesIt)
{
    AddData();
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_TRISE_MAP));
    auto* w = view->Windows().Find<CDlgTRiseMap>();
    ASSERT_TRUE(w && w->MapWindow() && w->MapWindow()->isVisible());
    CDlgAPD2Map* map = w->MapWindow();
    EXPECT_EQ(map->CModelessWindow::Owner(), w->HubId());
    EXPECT_EQ(map->ClosedMessage(), WM_APD2_MAP_CLOSED);
    EXPECT_FALSE(guitest::WindowManagerClose(*map));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(map->IsOpen());
    EXPECT_TRUE(map->isVisible());
    EXPECT_TRUE(w->IsOpen());
    // "ReCalc && Redraw TRise Map" draws into the same window.
    auto buttons = w->findChildren<QPushButton*>();
    auto recalc = std::find_if(buttons.begin(), buttons.end(), [](QPushButton* b) {
        return b->text() == "(5). ReCalc && Redraw TRise Map";
    });
    ASSERT_NE(recalc, buttons.end());
    (*recalc)->click();
    EXPECT_TRUE(map->isVisible());
    w->OnCloseButton();
    EXPECT_TRUE(guitest::WaitFor([&] { return !w->IsOpen(); }));
    EXPECT_FALSE(map->isVisible());
}

TEST_F(CDlgTRiseMapTest, AColourFileThatCannotBeReadDrawsTheMapsInTheBlueRamp)
{
    // The profile names a colour file that is not there: the palette is the
    // blue ramp over the whole table, without a word.
    AddData();
    app.SetApdMapColorFile((root.Root() / "no-such-colours.csv").string());
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_TRISE_MAP));
    auto* w = view->Windows().Find<CDlgTRiseMap>();
    ASSERT_TRUE(w && w->MapWindow() && w->MapWindow()->isVisible());
    EXPECT_TRUE(messages.Messages().empty());
    // Without the cursor mark and the contour lines every map pixel shows
    // its colour.
    const auto boxes = w->findChildren<QCheckBox*>();
    for (const char* text : {"Cursor ON", "Contour line"}) {
        auto box = std::find_if(boxes.begin(), boxes.end(), [&](QCheckBox* b) { return b->text() == text; });
        ASSERT_NE(box, boxes.end()) << text;
        if ((*box)->isChecked())
            (*box)->click();
    }
    CDlgAPD2Map* map = w->MapWindow();
    ASSERT_FALSE(map->m_cursorOn);
    const QImage shot = map->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Both colour bars show every blue of the ramp ...
    EXPECT_EQ(panelcheck::RampBlues(shot).size(), panelcheck::kRampBlues);
    // ... and every pixel of both maps (rows 0 .. 8 rise) is one of them.
    const int z = map->m_zoom;
    for (const QPoint origin : {map->m_origin1, map->m_origin2})
        for (int y = 0; y < 9 * z; ++y)
            for (int x = 0; x < 12 * z; ++x) {
                const QRgb c = shot.pixel(origin + QPoint(x, y));
                ASSERT_TRUE(panelcheck::IsRampBlue(c))
                    << "map at " << origin.x() << "," << origin.y() << ": pixel " << x << "," << y << " is "
                    << std::hex << c;
            }
}

TEST_F(CDlgTRiseMapTest, LimitStepsRedrawAndCursorMovesThePanel)
{
    AddData();
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_TRISE_MAP));
    auto* w = view->Windows().Find<CDlgTRiseMap>();
    ASSERT_TRUE(w);
    CDlgAPD2Map* map = w->MapWindow();
    const QImage before = w->Picture();
    // Mean upper +1 from the map window's up-down control: edit and picture follow.
    map->Arrow(1721, 0)->click();
    EXPECT_DOUBLE_EQ(w->State().meanUpper, 8.0);
    EXPECT_EQ(w->LimitEdit(1726)->text(), "8.00");
    EXPECT_NE(w->Picture(), before);
    EXPECT_EQ(map->m_picture, w->Picture());
    // "ReCalc" with automatic limits takes them back.
    w->OnRecalc();
    EXPECT_DOUBLE_EQ(w->State().meanUpper, 7.0);
    // Manual limits are read from the edits; a text that is no number reads 0.
    w->SetAutoLimits(false);
    EXPECT_TRUE(w->LimitEdit(1726)->isEnabled());
    w->LimitEdit(1726)->setText("x");
    w->OnRecalc();
    EXPECT_EQ(w->State().meanUpper, 0.0);
    // The map window's cursor moves the panel's pixel.
    map->m_cursor = QPoint(2, 3);
    w->ShowWaveAtCursor(0);
    EXPECT_EQ(w->CurrentPixel(), QPoint(2, 3));
}

TEST_F(CDlgTRiseMapTest, PanelDragMovesThePixelAndTheMapCursor)
{
    CRmData* d = AddData();
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_TRISE_MAP));
    auto* w = view->Windows().Find<CDlgTRiseMap>();
    ASSERT_TRUE(w);
    PictureView* panel = PanelView(w);
    ASSERT_TRUE(panel && w->PixelWave());
    const QPoint start = w->CurrentPixel();
    ASSERT_NE(start, QPoint(2, 3));
    const int z = d->GetZoom();
    ASSERT_GT(z, 0);
    const QPoint target(10 + 2 * z, 10 + 3 * z);
    // A drag that does not start on the wave's marker moves nothing.
    guitest::Mouse(panel, QEvent::MouseButtonPress, QPoint(5, 5));
    guitest::Mouse(panel, QEvent::MouseMove, target);
    guitest::Mouse(panel, QEvent::MouseButtonRelease, target);
    EXPECT_EQ(w->CurrentPixel(), start);
    // The marker dragged over the image moves the pixel, its wave and the
    // map window's cursor.
    const QImage before = w->Panel().copy();
    guitest::Mouse(panel, QEvent::MouseButtonPress, w->PixelWave()->GetMarkerRect().center());
    guitest::Mouse(panel, QEvent::MouseMove, target);
    EXPECT_EQ(w->CurrentPixel(), QPoint(2, 3));
    EXPECT_EQ(w->PixelWave()->GetPoint(), QPoint(2, 3));
    EXPECT_EQ(w->MapWindow()->m_cursor, QPoint(2, 3));
    EXPECT_NE(w->Panel(), before);
    // Off the image the pixel stays; after the release nothing follows.
    guitest::Mouse(panel, QEvent::MouseMove, QPoint(5, 5));
    EXPECT_EQ(w->CurrentPixel(), QPoint(2, 3));
    guitest::Mouse(panel, QEvent::MouseButtonRelease, target);
    guitest::Mouse(panel, QEvent::MouseMove, QPoint(10 + 5 * z, 10 + 5 * z));
    EXPECT_EQ(w->CurrentPixel(), QPoint(2, 3));
}

TEST_F(CDlgTRiseMapTest, SavesTheTableThePictureAndTheWindow)
{
    CRmData* d = AddData();
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_TRISE_MAP));
    auto* w = view->Windows().Find<CDlgTRiseMap>();
    ASSERT_TRUE(w);
    const auto dir = root.Root();
    w->OnSaveMap((dir / "a.CSV").string());
    std::string want;
    for (const auto& line : RiseTimeCsvLines(w->State(), d->GetName(), 0.5f, 0, 299))
        want += line + "\r\n";
    EXPECT_EQ(testenv::ReadFile(dir / "a.CSV"), want);
    EXPECT_NE(want.find("\r\n-1,-1,-1,"), std::string::npos);  // the flat row
    w->OnSaveMap((dir / "b.bmp").string());
    EXPECT_EQ(testenv::ReadFile(dir / "b.bmp").substr(0, 2), "BM");
    w->OnSaveMap((dir / "c.png").string());
    EXPECT_FALSE(std::filesystem::exists(dir / "c.png"));
    w->OnSaveWindow((dir / "win.bmp").string());
    EXPECT_EQ(testenv::ReadFile(dir / "win.bmp").substr(0, 2), "BM");
    w->OnSaveMap((dir / "none" / "x.csv").string());
    ASSERT_FALSE(messages.Messages().empty());
    EXPECT_EQ(messages.Messages().back(),
              "Error[DLG(APD2) 0644]: file open error! " + (dir / "none" / "x.csv").string());
}

TEST_F(CDlgTRiseMapTest, AFailedPictureOrWindowSaveTellsWhy)
{
    AddData();
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_TRISE_MAP));
    auto* w = view->Windows().Find<CDlgTRiseMap>();
    ASSERT_TRUE(w);
    // Below a regular file nothing can be written, whoever runs the test.
    testenv::WriteFile(root.Root() / "plain", "x");
    messages.Clear();
    w->OnSaveMap((root.Root() / "plain" / "m.bmp").string());
    w->OnSaveWindow((root.Root() / "plain" / "w.bmp").string());
    EXPECT_EQ(messages.Messages(),
              (std::vector<std::string>{"Error[DLG(APD) 0643]: Save image failed:\n14 - Not a directory",
                                        "Error[DLG(TRise) 0643]: Save image failed:\n14 - Not a directory"}));
}

TEST_F(CDlgTRiseMapTest, BuffersThatCannotBeHadAreReportedAndTheWindowGoesOn)
{
    AddData();
    // The maps of 12 x 10 pixels at zoom z are z * 12 x z * 10; the bar 20 x 256.
    ExpectMemoryErrorsLeaveTheWindowUsable<CDlgTRiseMap>(
        ID_SHOW_TRISE_MAP, {{{12, 10}, 1, "Error[DLG(APD2) 0642]: memory error"},
         {{20, 256}, 1, "Error[DLG(APD2) 0642]: memory error"},
         {{36, 30}, 3, "Error[DLG(APD2) 0642]: memory error"}},
        [](const CDlgTRiseMap& w) { return w.Picture(); });
}

}  // namespace

TEST_F(CDlgTRiseMapTest, LimitsAndTheSpanReadTheirDecimalsUnderAUserLocale)
{
    // The program runs in the user's locale (German writes 11,5); the limit
    // edits show "%.2f" with a point and are read back as shown, and so is
    // the span of "Set".
    const std::string before = setlocale(LC_ALL, nullptr);
    if (!setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale on this system";
    struct Restore {
        std::string locale;
        ~Restore() { setlocale(LC_ALL, locale.c_str()); }
    } restore{before};
    AddData();
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_TRISE_MAP));
    auto* w = view->Windows().Find<CDlgTRiseMap>();
    ASSERT_TRUE(w && w->IsOpen());
    w->findChild<QCheckBox*>("1729")->click();  // "auto Max&&Min" off
    ASSERT_FALSE(w->AutoLimits());
    struct Limit {
        int edit;
        const char* text;
        double RiseTimeState::*limit;
        double value;
    } limits[] = {{1726, "11.5", &RiseTimeState::meanUpper, 11.5},
                  {1725, "2.25", &RiseTimeState::meanLower, 2.25},
                  {1727, "3.75", &RiseTimeState::sdUpper, 3.75},
                  {1728, "0.5", &RiseTimeState::sdLower, 0.5}};
    for (const Limit& l : limits) w->LimitEdit(l.edit)->setText(l.text);
    w->findChild<QPushButton*>("1232")->click();  // "ReCalc && Redraw TRise Map"
    for (const Limit& l : limits) EXPECT_DOUBLE_EQ(w->State().*l.limit, l.value) << l.edit;
    // "Set" with "Fix time": 2.75 ms at 0.5 ms a frame is 5 frames.
    w->findChild<QCheckBox*>("1722")->click();
    w->findChild<QLineEdit*>("1721")->setText("2.75");
    w->findChild<QPushButton*>("1028")->click();
    EXPECT_EQ(w->FixedSpan(), 5);
}
