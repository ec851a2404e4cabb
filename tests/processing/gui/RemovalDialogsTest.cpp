// The Remove group's dialogs, offscreen, and their widget-free rules.
#include "processing/ProcessingTestData.h"

#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "processing/ProcessingSteps.h"
#include "processing/RemovalDialogRules.h"
#include "processing/RemovalSteps.h"
#include "processing/gui/CDlgBleach.h"
#include "processing/gui/CDlgDrift2.h"
#include "processing/gui/CDlgVibration.h"
#include "processing/gui/CPixelRatioRemove.h"
#include "support/GuiInput.h"
#include "PickDialogPictures.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include <cmath>
#include <QPushButton>

using proctest::MakeData;

// Checks the pure layout and unit rules as plain function calls, with no dialog open. The expected
// numbers fix the rounding as well: divisions are cut to whole pixels, frames or display units, so
// a change to rounding fails here first.
TEST(RemovalDialogRules, PointsAxisAndDisplayUnits)
{
    // Four points stand 10 pixels in from the edges and the fifth at the centre, in the order the
    // dialogs index them: for 100 x 60 the far column is 100 - 10 = 90, the far row 60 - 10 = 50,
    // and index 4 is (50, 30).
    const auto p = processing::DefaultRemovalPoints(100, 60);
    EXPECT_EQ(p[0], QPoint(10, 10));
    EXPECT_EQ(p[1], QPoint(90, 10));
    EXPECT_EQ(p[2], QPoint(10, 50));
    EXPECT_EQ(p[3], QPoint(90, 50));
    EXPECT_EQ(p[4], QPoint(50, 30));
    // The last argument here is the divisor of the range, not its end frame: 400 * (30 - 10) / 100
    // = 80, plus the left margin of 10. The inverse FrameAtAxisX takes the end frame instead and
    // counts both ends, so 30 to 129 makes 100 frames.
    EXPECT_EQ(processing::FrameAxisX(400, 30, 10, 100), 10 + 80);
    EXPECT_EQ(processing::FrameAxisX(300, 1, 0, 7), 10 + 42);  // 4285 / 100
    EXPECT_EQ(processing::FrameAxisX(300, 1, 0, 0), 10);        // one-frame range guard
    // The frame under x: the inverse reading of the same axis; no box width gives the start.
    EXPECT_EQ(processing::FrameAtAxisX(400, 10, 30, 129), 30);
    EXPECT_EQ(processing::FrameAtAxisX(400, 90, 30, 129), 50);  // 100 * 80 / 400
    EXPECT_EQ(processing::FrameAtAxisX(0, 90, 30, 129), 30);
    // The value is scaled by gain / 32 and keeps its sign only when the flag is true: 100 * 64 /
    // 32 = 200, while 100 * 50 / 32 = 156.25 turns negative and loses its fraction towards zero.
    EXPECT_EQ(processing::DisplayValue(100.0, true, 64), 200);
    EXPECT_EQ(processing::DisplayValue(100.0, false, 50), -156);  // trunc(-156.25)
    // A value of a tiny averaging saturates at the end its sign gives.
    EXPECT_EQ(processing::DisplayValue(1e31, true, 40), INT32_MAX);
    EXPECT_EQ(processing::DisplayValue(1e31, false, 40), INT32_MIN);
    EXPECT_EQ(processing::DisplayValue(-1e31, false, 40), INT32_MAX);
    // A long range puts the windows 20 frames in from each end with half width 10. For 0 to 30
    // that would cross them (20 and 10), so the short range gets 10, 20 and half width 1.
    const auto w = processing::DefaultBleachWindows(0, 199);
    EXPECT_EQ((std::array<int, 3>{w.start, w.end, w.halfWidth}), (std::array<int, 3>{20, 179, 10}));
    const auto shortRange = processing::DefaultBleachWindows(0, 30);
    EXPECT_EQ((std::array<int, 3>{shortRange.start, shortRange.end, shortRange.halfWidth}),
              (std::array<int, 3>{10, 20, 1}));
}

TEST(RemovalDialogRules, DriftEstimates)
{
    // Moving average of 5 from k = 3 to count - 3; its maximum.
    const std::int32_t in[] = {0, 5, 10, 15, 20, 25, 30, 35, 40};
    std::int32_t out[9] = {};
    // The return value is the largest average, and the averages themselves go to out. With 9
    // values only indices 3 to 6 are averaged: out[3] is (5 + 10 + 15 + 20 + 25) / 5 = 15 and
    // out[6] is (20 + 25 + 30 + 35 + 40) / 5 = 30, the maximum.
    EXPECT_EQ(processing::MovingAverage5(9, in, out), 30);
    EXPECT_EQ(out[3], 15);
    EXPECT_EQ(out[6], 30);
    EXPECT_EQ(out[7], 0);
    // 63 % of K: first frame from 3 reaching it; never reached gives 1.
    std::vector<double> rise = {0, 10, 40, 50, 62, 63, 64, 90, 100, 100};
    // Reaching the level exactly counts: 62 at index 4 is too low, 63 at index 5 is enough. For K
    // = 1000 the level is 630, which no value reaches.
    EXPECT_EQ(processing::TimeConstant63(rise, 100, true), 5);
    EXPECT_EQ(processing::TimeConstant63(rise, 1000, true), 1);
    // K on the display's side, never beyond 0 on the wrong side.
    const auto up = processing::FitDrift2Model(rise, true);
    EXPECT_EQ(up.K, 100);
    EXPECT_EQ(up.tau, 5);
    EXPECT_EQ(processing::FitDrift2Model(rise, false).K, 0);
    std::vector<double> fall = {0, -20, -80, -100, -100, -100, -100};
    EXPECT_EQ(processing::FitDrift2Model(fall, false).K, -100);
    // Index 2 already holds -80, past the level of -63, but the search starts at frame 3, so 3 is
    // the answer.
    EXPECT_EQ(processing::FitDrift2Model(fall, false).tau, 3);
    // K dragged to y 450 is 0; the exponent bar runs from D 2.0 (1) to 0.1 (20).
    EXPECT_EQ(processing::Drift2KFromY(450, true, 64), 0);
    // This undoes the display scaling: 50 pixels above the zero line at 450, times 32 / 64, gives
    // 25, with the sign turned when the flag is false.
    EXPECT_EQ(processing::Drift2KFromY(400, true, 64), 25);
    EXPECT_EQ(processing::Drift2KFromY(400, false, 64), -25);
    EXPECT_EQ(processing::Drift2DPosition(2.0), 1);
    EXPECT_EQ(processing::Drift2DPosition(0.1), 20);
    EXPECT_EQ(processing::Drift2DFromPosition(1), 2.0);
    // The comparison is exact, so the result must be the very double 0.1. Computing 2.1 - 0.1 * 20
    // in doubles misses it by a rounding error, whereas (21 - 20) / 10.0 hits it.
    EXPECT_EQ(processing::Drift2DFromPosition(20), 0.1);
}

class BleachDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        processing::RegisterProcessing();
        // Every pixel rises by exactly 3 a frame from its own level 100 + x, so a correct removal
        // has a known result at each frame.
        data = MakeData(60, 40, 60, [](int k, int x, int) { return 100 + 3 * k + x; });
        ASSERT_TRUE(data);
        data->m_info.zoom = 2;
        data->m_info.startFrame = 0;
        data->m_info.endFrame = 59;
    }
    std::unique_ptr<CRmData> data;
};

TEST_F(BleachDialog, OpensWithDefaultPointsAndWindows_CancelChangesNothing)
{
    const std::int16_t before = proctest::At(*data, 30, 5, 5);
    std::string text;
    int pointsSeen = 0;
    // The callback takes the place of the modal loop: it must call OnInitDialog itself, drive the
    // dialog and hand back its result, 0 for rejected and 1 for accepted. Controls are found by
    // their numeric ids, which serve as object names.
    const int r = RemoveBleachingWithDialog(*data, text, [&](CDlgBleach& dlg) {
        dlg.OnInitDialog();
        EXPECT_EQ(dlg.Waves().size(), 5u);
        // The points are in frame pixels: with zoom 2 on a 60 x 40 frame this is still 60 - 10 =
        // 50, not a zoomed position.
        EXPECT_EQ(dlg.Waves()[1]->GetPoint(), QPoint(50, 10));
        EXPECT_EQ(dlg.Waves()[4]->GetPoint(), QPoint(30, 20));
        EXPECT_EQ(dlg.findChild<QLineEdit*>("1103")->text(), "20");
        EXPECT_EQ(dlg.findChild<QLineEdit*>("1104")->text(), "39");
        EXPECT_EQ(dlg.findChild<QLineEdit*>("1355")->text(), "10");
        pointsSeen = int(dlg.Waves().size());
        dlg.reject();
        return dlg.result();
    });
    EXPECT_EQ(r, 0);
    // A result of 0 alone would also fit a callback that was never run, with its checks skipped;
    // this count shows that it did run.
    EXPECT_EQ(pointsSeen, 5);
    EXPECT_EQ(data->m_info.zoom, 2);
    EXPECT_EQ(data->m_referencePoints[4], QPoint(0, 0));
    EXPECT_EQ(proctest::At(*data, 30, 5, 5), before);
    EXPECT_TRUE(data->m_history.empty());
}

TEST_F(BleachDialog, PreviewAndOkRemoveTheSlope)
{
    std::string text;
    const int r = RemoveBleachingWithDialog(*data, text, [&](CDlgBleach& dlg) {
        dlg.OnInitDialog();
        dlg.SetHalfWidthText("abc");  // not a number: 0
        EXPECT_EQ(dlg.m_halfWidth, 0);
        dlg.SetHalfWidthText("2");
        dlg.OnPreview();
        // The preview wave rises by 3 a frame; the slope removed leaves it flat.
        const auto& p = dlg.Preview();
        EXPECT_NEAR(p[30], p[0], 1);  // display values are truncated
        dlg.findChild<QPushButton*>("1")->click();
        return dlg.result();
    });
    ASSERT_EQ(r, 1);
    // The text holds the two window positions and the half width in force at OK, so it carries the
    // typed 2 and not the default 10.
    EXPECT_EQ(text, "20,39,2");
    EXPECT_EQ(data->m_referencePoints[4], QPoint(30, 20));
    // The level of frame 0 is kept and only the slope goes: frame 59 held 100 + 177 + 7 = 284
    // before and now reads 107 like frame 0.
    for (int k : {0, 17, 59}) EXPECT_EQ(proctest::At(*data, k, 7, 3), 100 + 7) << k;
}

TEST_F(BleachDialog, WindowsTheRemovalRefusesKeepTheDialogOpen)
{
    msg::ScopedMessageCapture capture;
    std::string text;
    const int r = RemoveBleachingWithDialog(*data, text, [&](CDlgBleach& dlg) {
        dlg.OnInitDialog();
        dlg.SetHalfWidthText("25");  // 20 - 25 < 0
        dlg.accept();
        EXPECT_EQ(capture.Messages().size(), 1u);
        // The refused accept must leave the result at rejected. The reject below then ends the
        // dialog the way a user would after the message.
        EXPECT_FALSE(dlg.result() == QDialog::Accepted);
        dlg.reject();
        return dlg.result();
    });
    EXPECT_EQ(r, 0);
    EXPECT_EQ(proctest::At(*data, 59, 7, 3), 100 + 3 * 59 + 7);
}

TEST(PixelRatioDialog, OkWaitsForPreview_OkRemovesWithThePointAndRadiusInForce)
{
    processing::RegisterProcessing();
    auto d = MakeData(40, 30, 5, [](int k, int x, int) { return 100 + 10 * k + x; });
    ASSERT_TRUE(d);
    std::string text;
    // Cancel: nothing changes, no undo copy taken.
    EXPECT_EQ(RemovePixelRatioWithDialog(*d, text, [](CPixelRatioRemove& dlg) {
                  dlg.OnInitDialog();
                  EXPECT_FALSE(dlg.findChild<QPushButton*>("1")->isEnabled());
                  EXPECT_EQ(dlg.Waves()[0]->GetPoint(), QPoint(10, 10));
                  EXPECT_EQ(dlg.Waves()[1]->GetPoint(), QPoint(20, 15));
                  dlg.reject();
                  return dlg.result();
              }),
              0);
    EXPECT_EQ(proctest::At(*d, 2, 5, 5), 125);
    // The undo copy belongs to the removal itself, so opening and cancelling the dialog must not
    // mark one as valid.
    EXPECT_EQ(d->m_undoValid, 0);

    msg::ScopedMessageCapture capture;
    const int r = RemovePixelRatioWithDialog(*d, text, [](CPixelRatioRemove& dlg) {
        dlg.OnInitDialog();
        dlg.OnPreview();
        EXPECT_TRUE(dlg.findChild<QPushButton*>("1")->isEnabled());
        EXPECT_EQ(dlg.Preview().size(), 5u);
        // The radius is changed after the preview on purpose: OK must read the current setting,
        // which the 0 at the end of the text below confirms.
        dlg.SetRadiusPosition(25);  // radius 0 after the preview: OK uses it
        dlg.findChild<QPushButton*>("1")->click();
        return dlg.result();
    });
    ASSERT_EQ(r, 1);
    EXPECT_EQ(text, "(10, 10), 0");
    EXPECT_TRUE(capture.Messages().empty());
    // The reference pixel itself: (F + B) / R = 1 -> 0.
    EXPECT_EQ(proctest::At(*d, 3, 10, 10), 0);
    // Slot 4 receives the dialog's second point, the frame centre (40 / 2, 30 / 2), while the
    // reference pixel (10, 10) goes into the text.
    EXPECT_EQ(d->m_referencePoints[4], QPoint(20, 15));
}

TEST(VibrationDialog, OkWaitsForPreview_CancelChangesNothing_OkRemovesAndKeepsTheWave)
{
    processing::RegisterProcessing();
    // Every pixel carries the same vibration: the fitted wave takes it out.
    auto d = MakeData(40, 30, 40, [](int k, int, int) { return int(200 * std::sin(k / 3.0)); });
    ASSERT_TRUE(d);
    d->m_info.inverse = 1;
    // With inverse set, the display value is value * 32 / 32, so preview numbers can be compared
    // with frame values directly.
    d->m_info.waveGain = 32;  // display units equal frame units
    d->m_info.startFrame = 0;
    d->m_info.endFrame = 39;
    EXPECT_EQ(RemoveVibrationWithDialog(*d, [](CDlgVibration& dlg) {
                  dlg.OnInitDialog();
                  EXPECT_FALSE(dlg.findChild<QPushButton*>("1")->isEnabled());
                  EXPECT_EQ(dlg.Waves()[3]->GetPoint(), QPoint(30, 20));
                  dlg.reject();
                  return dlg.result();
              }),
              0);
    EXPECT_EQ(d->m_undoValid, 0);
    const std::int16_t before = proctest::At(*d, 5, 3, 3);
    const int r = RemoveVibrationWithDialog(*d, [](CDlgVibration& dlg) {
        dlg.OnInitDialog();
        dlg.OnPreview();
        EXPECT_TRUE(dlg.findChild<QPushButton*>("1")->isEnabled());
        for (int v : dlg.Preview()) EXPECT_EQ(v, 0);
        dlg.findChild<QPushButton*>("1")->click();
        return dlg.result();
    });
    ASSERT_EQ(r, 1);
    // Guards the next check: the pixel must hold a real vibration value beforehand (200 * sin(5 /
    // 3), cut to 199), or finding 0 afterwards would prove nothing.
    EXPECT_NE(before, 0);
    EXPECT_EQ(proctest::At(*d, 5, 3, 3), 0);
    EXPECT_EQ(d->m_vibrationLength, 40);
    // The wave taken out is kept with the data, one value for each of the 40 frames and in frame
    // units, so entry 5 equals what the pixel lost at frame 5.
    EXPECT_EQ(d->m_vibrationWave[5], before);
}

namespace {

// A rise to 200 with tau about 10 frames in every pixel, shown inverted over
// all 60 frames.
std::unique_ptr<CRmData> Drift2Rise()
{
    auto d = MakeData(40, 30, 60, [](int k, int, int) { return int(200 * (1 - std::exp(-k / 10.0))); });
    // A failed MakeData is passed on as null, and the calling test's ASSERT_TRUE reports it.
    if (d) {
        d->m_info.inverse = 1;
        d->m_info.startFrame = 0;
        d->m_info.endFrame = 59;
    }
    return d;
}

}  // namespace

// Runs the same data twice, once through the dialog and once from the text the dialog returned,
// and expects equal frames. The text must therefore hold all the settings the removal needs apart
// from the baseline frame.
TEST(Drift2Dialog, EstimatesSetAndRunsWhatTheReplayRuns)
{
    processing::RegisterProcessing();
    auto d = Drift2Rise();
    ASSERT_TRUE(d);
    auto copy = MakeData(40, 30, 60, [](int k, int, int) { return int(200 * (1 - std::exp(-k / 10.0))); });
    // The baseline frame is not among the values in the text; it lives in the data, so the copy
    // needs it set by hand before the replay.
    copy->m_baselineFrame = 20;
    std::string text;
    std::string expected;
    const int r = RemoveDrift2WithDialog(*d, text, [&](CDlgDrift2& dlg) {
        dlg.OnInitDialog();
        // The rise never gets to 200: at frame 59 it is 199.45, stored as 199. 63 % of that is
        // about 125, and the stored values pass it between frame 9 (118) and frame 10 (126).
        EXPECT_EQ(dlg.m_K, 199);
        EXPECT_EQ(dlg.m_tau, 10);  // first frame at 63 % of K
        // "Set" with no number: "1.0" and D 1.0; 2.0 puts the bar at 1.
        dlg.findChild<QLineEdit*>("1562")->setText("x");
        dlg.OnSet();
        EXPECT_EQ(dlg.findChild<QLineEdit*>("1562")->text(), "1.0");
        dlg.findChild<QLineEdit*>("1562")->setText("2.0");
        dlg.OnSet();
        EXPECT_EQ(dlg.m_D, 2.0);
        dlg.findChild<QCheckBox*>("1253")->setChecked(true);
        dlg.m_baseline = 20;
        const QPoint moved = dlg.Waves()[4]->GetPoint();
        dlg.OnPreview();
        EXPECT_TRUE(dlg.m_previewDone);
        // The preview must not put the points back to their defaults or otherwise move them.
        EXPECT_EQ(dlg.Waves()[4]->GetPoint(), moved);
        dlg.findChild<QPushButton*>("1")->click();
        return dlg.result();
    });
    ASSERT_EQ(r, 1);
    EXPECT_EQ(text, "10,199.000,2.000, 1, 0");
    EXPECT_EQ(d->m_baselineFrame, 20);
    ASSERT_EQ(processing::RemoveDrift2FromText(*copy, text), 1);
    for (int k : {0, 10, 59}) EXPECT_EQ(proctest::At(*d, k, 4, 4), proctest::At(*copy, k, 4, 4)) << k;
}

TEST(Drift2Dialog, GraphHandlesDragTheTimeLineAndTheBaselineWindow)
{
    processing::RegisterProcessing();
    auto d = Drift2Rise();
    ASSERT_TRUE(d);
    d->m_info.waveSize = 300;
    std::string text;
    RemoveDrift2WithDialog(*d, text, [&](CDlgDrift2& dlg) {
        dlg.OnInitDialog();
        EXPECT_EQ(dlg.m_tau, 10);
        // Frame f stands at x = 10 + 300 f / 59 on the graphs.
        const auto x = [](int f) { return 10 + 300 * f / 59; };
        // A separate copy of the pixels, so that redrawing during the drag cannot change the
        // picture it is compared with.
        const QImage before = dlg.Picture().copy();
        // The press has to land on the time line's handle, which stands at the current tau of 10;
        // y 450 is the zero line of the average graph.
        guitest::Mouse(&dlg, QEvent::MouseButtonPress, QPoint(x(10), 450));
        guitest::Mouse(&dlg, QEvent::MouseMove, QPoint(x(30) + 1, 450));
        guitest::Mouse(&dlg, QEvent::MouseButtonRelease, QPoint(x(30) + 1, 450));
        EXPECT_EQ(dlg.m_tau, 30);
        EXPECT_NE(dlg.Picture(), before);
        // The baseline window's handle is there only with "(3)Fitting".
        dlg.m_baseline = 5;
        guitest::Mouse(&dlg, QEvent::MouseButtonPress, QPoint(x(5), 550));
        guitest::Mouse(&dlg, QEvent::MouseMove, QPoint(x(40) + 1, 550));
        guitest::Mouse(&dlg, QEvent::MouseButtonRelease, QPoint(x(40) + 1, 550));
        EXPECT_EQ(dlg.m_baseline, 5);
        // From here the same drag that was ignored above must work. It moves only the baseline
        // window, and tau stays at the 30 set by the first drag.
        dlg.findChild<QCheckBox*>("1253")->click();
        const QColor window(0, 0, 255);
        EXPECT_GT(picktest::CountColour(dlg.Picture(), window, 500, 600), 0);
        guitest::Mouse(&dlg, QEvent::MouseButtonPress, QPoint(x(5), 550));
        guitest::Mouse(&dlg, QEvent::MouseMove, QPoint(x(40) + 1, 550));
        guitest::Mouse(&dlg, QEvent::MouseButtonRelease, QPoint(x(40) + 1, 550));
        EXPECT_EQ(dlg.m_baseline, 40);
        EXPECT_EQ(dlg.m_tau, 30);
        // The preview lies on the preview graph's axis (550), the average and
        // the model above the average graph's (450).
        dlg.OnPreview();
        EXPECT_GT(picktest::CountColour(dlg.Picture(), QColor(255, 0, 0), 500, 600), 0);
        EXPECT_GT(picktest::CountColour(dlg.Picture(), QColor(255, 0, 255), 250, 450), 0);
        EXPECT_GT(picktest::CountColour(dlg.Picture(), QColor(255, 0, 255), 451, 550), 0);
        dlg.reject();
        return dlg.result();
    });
}

TEST(Drift2Dialog, RefusedSettingsKeepTheDialogOpen)
{
    processing::RegisterProcessing();
    auto d = MakeData(40, 30, 20, [](int k, int, int) { return k; });
    ASSERT_TRUE(d);
    msg::ScopedMessageCapture capture;
    std::string text;
    EXPECT_EQ(RemoveDrift2WithDialog(*d, text, [&](CDlgDrift2& dlg) {
                  dlg.OnInitDialog();
                  dlg.m_K = 0;  // the plateau dragged to y 450
                  dlg.accept();
                  // Comparing the whole list also proves that the refusal is reported once and
                  // that nothing was reported before it.
                  EXPECT_EQ(capture.Messages(),
                            std::vector<std::string>{"Error[CALC 0440]: Drift Remove2 needs a plateau K other than 0!"});
                  EXPECT_NE(dlg.result(), QDialog::Accepted);
                  dlg.reject();
                  return dlg.result();
              }),
              0);
    // The ramp's last frame still holds its own index, 19, so the refused run left the data alone.
    EXPECT_EQ(proctest::At(*d, 19, 4, 4), 19);
}
