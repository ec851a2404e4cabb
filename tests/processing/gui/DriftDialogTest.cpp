// The Drift Remove dialog and its launcher, offscreen, and the dialog's
// widget-free rules.
#include "processing/ProcessingTestData.h"

#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "processing/DriftDialogRules.h"
#include "processing/ProcessingSteps.h"
#include "processing/RemovalSteps.h"
#include "processing/gui/CDlgDrift.h"
#include "processing/gui/PickDialogParts.h"
#include "PickDialogPictures.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QScrollBar>

#include <cmath>

using proctest::MakeData;

namespace {

namespace drifttest {

// Every pixel drifts along the same curve; display units equal frame units
// (inverse on, wave gain 32).
std::unique_ptr<CRmData> Drifting(int n, double (*curve)(int))
{
    // The curve is cut to an integer, not rounded, so a frame can lie almost one unit below it; a
    // fitted removal may therefore leave 1 instead of 0.
    auto d = MakeData(40, 30, n, [curve](int k, int, int) { return int(curve(k)); });
    d->m_info.inverse = 1;
    d->m_info.waveGain = 32;
    d->m_info.startFrame = 0;
    // endFrame is inclusive: 40 frames are shown as 0 to 39.
    d->m_info.endFrame = std::uint16_t(n - 1);
    for (int i = 0; i < 40 * 30; ++i) d->m_background[i] = 1000;
    return d;
}

// Grows through the whole recording: frame 20 holds 20 + 40 = 60, frame 39 holds 154.
double Quadratic(int k)
{
    return 0.05 * k * k + 2 * k;
}

// Starts at 0 and levels off towards 200 with a time constant of 10 frames; frame 59 reaches
// 199.45, stored as 199.
double Rise(int k)
{
    return 200 * (1 - std::exp(-k / 10.0));
}

}  // namespace drifttest

using namespace drifttest;

TEST(DriftDialogRules, EstimatesAndPreview)
{
    std::vector<std::int32_t> rise(60);
    for (int k = 0; k < 60; ++k) rise[std::size_t(k)] = std::int32_t(Rise(k));
    // The raw list already holds 126 at frame 10, above 63 % of 199 (125.4); only the mean over
    // frames 8 to 12 stays below, which moves the estimate from 10 to 11.
    const auto e = processing::EstimateDriftExp(rise);
    EXPECT_EQ(e.amplitude, 199);
    EXPECT_EQ(e.tau, 11);  // m[10] = 626 / 5 = 125 < 0.63 x 199, m[11] = 132
    // Never reaching 63 %: tau 1.
    EXPECT_EQ(processing::EstimateDriftExp(std::vector<std::int32_t>(8, -5)).tau, 1);
    // The third argument is a rate per frame, not a time constant: 100 x (1 - exp(-0.5 k)) is 39.3
    // and 63.2 for frames 1 and 2, cut to integers.
    const auto line = processing::DriftExpLine(3, 100, 0.5);
    EXPECT_EQ(line, (std::vector<std::int32_t>{0, 39, 63}));
    // The per-pixel preview: a pixel with twice the drift gives Y = 2 and 0.
    processing::DriftPreviewInput in;
    for (int k = 0; k < 30; ++k) {
        in.line.push_back(3 * k);
        in.values.push_back(6 * k);
    }
    in.fitting = true;
    in.degree = 1;
    in.window = 15;
    // What remains is values - factor x line: at frame 10, 60 - 2 x 30 = 0.
    const auto r = processing::DriftPreview(in);
    EXPECT_DOUBLE_EQ(r.factor, 2.0);
    for (int v : r.values) EXPECT_EQ(v, 0);
}

TEST(DriftDialog, CancelChangesNothing_OkRemovesWhatTheReplayRemoves)
{
    testenv::ScopedDataRoot root;
    processing::RegisterProcessing();
    auto d = Drifting(40, Quadratic);
    d->AddHistoryNumbers(HIST_INVERSE, 0, 0);  // a step before: a run keeps an undo copy
    double p1 = 0, p2 = 0;
    // The callback takes the place of the modal loop: it drives the dialog by hand and returns
    // result(), and a cancelled dialog comes back as -1.
    EXPECT_EQ(RemoveDriftWithDialog(*d, p1, p2, [](CDlgDrift& dlg) {
                  dlg.OnInitDialog();
                  EXPECT_FALSE(dlg.OkButton()->isEnabled());
                  EXPECT_EQ(dlg.Waves()[0]->GetPoint(), QPoint(10, 10));
                  EXPECT_EQ(dlg.Waves()[4]->GetPoint(), QPoint(20, 15));
                  // Calling accept() directly goes round the disabled button, so the dialog itself
                  // has to refuse; result() still being 0 shows that it did.
                  dlg.accept();  // OK is off before Preview
                  EXPECT_EQ(dlg.result(), 0);
                  dlg.reject();
                  return dlg.result();
              }),
              -1);
    EXPECT_FALSE(d->HasUndoCopy());
    // The points placed at opening belong to the dialog until OK; the measurement keeps its own.
    EXPECT_EQ(d->m_referencePoints[4], QPoint(0, 0));
    EXPECT_EQ(proctest::At(*d, 39, 3, 3), std::int16_t(Quadratic(39)));

    // A fresh recording of the same curve, to be sent through the stored-coefficient step without
    // the dialog.
    auto replayed = Drifting(40, Quadratic);
    const int r = RemoveDriftWithDialog(*d, p1, p2, [](CDlgDrift& dlg) {
        dlg.OnInitDialog();
        dlg.OnPreview();
        for (int v : dlg.PreviewValues()) EXPECT_LE(std::abs(v), 1);
        dlg.OkButton()->click();
        return dlg.result();
    });
    ASSERT_EQ(r, 2);
    EXPECT_EQ(p1, 1.0);
    EXPECT_TRUE(d->HasUndoCopy());
    EXPECT_EQ(d->m_referencePoints[4], QPoint(20, 15));
    for (int k : {0, 20, 39}) EXPECT_LE(std::abs(proctest::At(*d, k, 7, 7)), 1) << k;
    // RemoveDriftStored is passed no coefficients, so the fitted ones have to be in the
    // measurement before it runs.
    replayed->m_driftCoefficients = d->m_driftCoefficients;
    ASSERT_EQ(processing::RemoveDriftStored(*replayed, 2), 1);
    // Half the byte count is the number of 16-bit samples. They must agree exactly here, with no
    // tolerance of 1.
    EXPECT_EQ(std::vector<std::int16_t>(d->m_frames, d->m_frames + d->m_frameBytes / 2),
              std::vector<std::int16_t>(replayed->m_frames, replayed->m_frames + replayed->m_frameBytes / 2));
}

TEST(DriftDialog, PictureShowsTheAverageTheLineAndThePreview)
{
    processing::RegisterProcessing();
    auto d = Drifting(40, Quadratic);
    double p1 = 0, p2 = 0;
    RemoveDriftWithDialog(*d, p1, p2, [](CDlgDrift& dlg) {
        dlg.OnInitDialog();
        // The average graph's axis at 450 and the preview graph's at 550.
        const QColor average = pickdialog::ColorOf(WAVE_COLORS[2]), line(255, 0, 255),
                     preview = pickdialog::ColorOf(WAVE_COLORS[1]);
        // Graphs are told apart by colour and row range alone, so each check names both.
        const auto count = [&dlg](QColor c, int top, int bottom) {
            return picktest::CountColour(dlg.Picture(), c, top, bottom);
        };
        EXPECT_GT(count(average, 350, 450), 0);
        EXPECT_GT(count(line, 350, 450), 0);
        EXPECT_GT(count(line, 540, 550), 0) << "the line again on the preview graph";
        // Below the image (to 310) only the preview curve is red.
        EXPECT_EQ(count(preview, 320, dlg.Picture().height()), 0);
        dlg.OnPreview();
        // The removal leaves about 0: the preview lies on its axis.
        EXPECT_GT(count(preview, 548, 552), 0);
        // Larger values are drawn higher up, so red in these rows would be drift that the preview
        // failed to remove.
        EXPECT_EQ(count(preview, 320, 540), 0);
        EXPECT_EQ(count(average, 451, 650), 0);
        dlg.reject();
        return dlg.result();
    });
}

TEST(DriftDialog, AnotherGainInTheDialogIsRefittedAtTheMeasurementsGain)
{
    testenv::ScopedDataRoot root;
    processing::RegisterProcessing();
    auto d = Drifting(40, Quadratic);
    double p1 = 0, p2 = 0;
    const int r = RemoveDriftWithDialog(*d, p1, p2, [](CDlgDrift& dlg) {
        dlg.OnInitDialog();
        // The page step moves the bar as a user would, so the dialog's own handling changes the
        // gain.
        dlg.findChild<QScrollBar*>("1218")->triggerAction(QAbstractSlider::SliderPageStepSub);
        EXPECT_NE(dlg.WaveGain(), 32);
        dlg.OnPreview();
        dlg.OkButton()->click();
        return dlg.result();
    });
    // Frame and display units agree only at gain 32. Coefficients fitted at the dialog's gain
    // would be off by the ratio of the two gains, and far more than 1 would remain.
    ASSERT_EQ(r, 2);
    for (int k : {0, 20, 39}) EXPECT_LE(std::abs(proctest::At(*d, k, 7, 7)), 1) << k;
}

TEST(DriftDialog, ExponentialRunsWhatItsEntryReplays_RefusalsKeepItOpen)
{
    testenv::ScopedDataRoot root;
    processing::RegisterProcessing();
    auto d = Drifting(60, Rise);
    // Method 1 makes the dialog open on the exponential curve.
    d->m_driftMethod = 1;
    auto replayed = Drifting(60, Rise);
    double p1 = 0, p2 = 0;
    msg::ScopedMessageCapture capture;
    const int r = RemoveDriftWithDialog(*d, p1, p2, [&](CDlgDrift& dlg) {
        dlg.OnInitDialog();
        // Amplitude 199 with tau 11 gives 72 at frame 5, where the recording holds 78; this gap is
        // why the last check allows more than 1.
        EXPECT_EQ(dlg.m_tau, 11);
        EXPECT_EQ(dlg.m_meanBackground, 1000);
        dlg.OnPreview();
        // A window start before frame 0 is refused with the dialog open.
        dlg.findChild<QCheckBox*>("1253")->setChecked(true);
        dlg.m_baseline = -3;
        dlg.accept();
        EXPECT_EQ(dlg.result(), 0);
        // Unticking the box takes the window start out of use, so OK passes although m_baseline
        // still holds -3.
        dlg.findChild<QCheckBox*>("1253")->setChecked(false);
        dlg.OkButton()->click();
        return dlg.result();
    });
    // An accepted exponential run returns 0, against 2 for the quadratic one and -1 for cancel.
    ASSERT_EQ(r, 0);
    EXPECT_EQ(capture.Messages().size(), 1u);
    // The refused -3 has not reached the measurement.
    EXPECT_EQ(d->m_baselineFrame, 0);
    ASSERT_EQ(processing::RemoveDriftExp(*replayed, float(p1), float(p2)), 1);
    EXPECT_EQ(std::vector<std::int16_t>(d->m_frames, d->m_frames + d->m_frameBytes / 2),
              std::vector<std::int16_t>(replayed->m_frames, replayed->m_frames + replayed->m_frameBytes / 2));
    // The estimated curve leaves a few units of the 200-unit rise.
    for (int k : {5, 30, 59}) EXPECT_LE(std::abs(proctest::At(*d, k, 7, 7)), 12) << k;
}

}  // namespace
