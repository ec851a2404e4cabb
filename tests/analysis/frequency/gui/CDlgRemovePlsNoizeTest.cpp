// The pulse-noise removal dialog: peaks and the suggested cut-off, the
// preview, the new measurement with its name, the threshold click, Enter and
// Cancel, the gain bars' steps, and the wave's marker grabbed where it is
// drawn.
#include "analysis/frequency/gui/CDlgRemovePlsNoize.h"

#include "FrequencyWindowTestData.h"

#include "platform/TextFile.h"
#include "support/MarkerChecks.h"
#include "view/GainScales.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

using freqtest::WindowFixture;

namespace {

// One ECG channel of 4 samples per frame with spikes at the given frames.
void SetEcg(CRmData* d, std::vector<int> peaks, std::int16_t base = 10)
{
    const int F = d->GetFrameCount();
    d->m_analogLayout.channelCount = 1;
    d->m_analogLayout.samplesPerFrame = 4;
    d->m_analogLayout.rateFactor = 1;
    d->m_analogData.assign(std::size_t(F) * 4, base);
    for (int p : peaks)
        for (int j = 0; j < 4; ++j)
            d->m_analogData[std::size_t(p) * 4 + j] = 500;
    d->m_info.inverse = 1;
    d->m_info.analogGain = 10;
}

int Slow(int k, int x, int y)
{
    return int(std::lround(400 * std::sin(2 * M_PI * 2 * k / 400.0) +
                           100 * std::sin(2 * M_PI * 60 * k / 400.0) + 5 * x + y));
}

}  // namespace

class CDlgRemovePlsNoizeTest : public WindowFixture {};

TEST_F(CDlgRemovePlsNoizeTest, PeaksPreviewAndNewData)
{
    CRmData* d = AddData("pn", 4, 3, 400, Slow);
    SetEcg(d, {100, 200, 301});
    CDlgRemovePlsNoize dlg(Doc(), *d, view.get());
    EXPECT_EQ(dlg.windowTitle(), "Removal of a pulsating noize");
    EXPECT_EQ(dlg.Peaks().peaks, (std::vector<std::uint16_t>{100, 200, 301}));
    EXPECT_EQ(dlg.findChild<QLabel*>("1716")->text(), "100 frm\n100 msec\n10.00 Hz");
    auto* cutoff = dlg.findChild<QLineEdit*>("1717");
    EXPECT_EQ(cutoff->text(), "10");
    EXPECT_EQ(dlg.Filter().N(), 512);
    // Too high a threshold: no peaks, the text cleared and the cut-off kept.
    dlg.findChild<QLineEdit*>("1290")->setText("1000");
    dlg.DetectEcgPeaks();
    EXPECT_TRUE(dlg.Peaks().peaks.empty());
    EXPECT_TRUE(dlg.findChild<QLabel*>("1716")->text().isEmpty());
    EXPECT_EQ(cutoff->text(), "10");
    // Without a preview there is no mask: nothing is made.
    dlg.OnCreateNewData();
    EXPECT_FALSE(dlg.TakeResult());
    // Cut-off 0: a constant preview (the mean of the padded, negated wave).
    cutoff->setText("0");
    dlg.OnPreview();
    const auto& v = dlg.Filter().Preview();
    for (int i = 1; i < 400; ++i)
        ASSERT_NEAR(v[std::size_t(i)], v[0], 1e-9);
    cutoff->setText("3");
    dlg.OnPreview();
    dlg.OnCreateNewData();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    auto made = dlg.TakeResult();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetName(), d->GetName() + "_FFT_Filter");
    view->AddData(std::move(made));
    // The next one while the first is loaded: "(1)".
    CDlgRemovePlsNoize again(Doc(), *d, view.get());
    again.findChild<QLineEdit*>("1717")->setText("3");
    again.OnPreview();
    again.OnCreateNewData();
    auto second = again.TakeResult();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetName(), d->GetName() + "_FFT_Filter(1)");
}

TEST_F(CDlgRemovePlsNoizeTest, ThresholdClickEnterAndCancel)
{
    CRmData* d = AddData("pz", 500, 4, 64, Slow);
    SetEcg(d, {}, 0);  // a flat zero channel: mean 0
    d->m_info.zoom = 1;
    auto dlg = std::make_unique<CDlgRemovePlsNoize>(Doc(), *d, view.get());
    // 500 pixels do not fit 410: the image is reduced while the dialog runs.
    EXPECT_EQ(d->GetZoom(), -2);
    auto* edit = dlg->findChild<QLineEdit*>("1290");
    dlg->PanelPress(QPoint(50, 400));
    EXPECT_EQ(edit->text(), "1.5");  // g x mean = 0: the click is ignored
    // With a mean, the click sets r (y - 450) (-41) / (g mean) as "%.1f".
    SetEcg(d, {20, 40});
    dlg->DetectEcgPeaks();
    const double mean = dlg->Peaks().mean;
    dlg->PanelPress(QPoint(50, 420));
    // g = 10 / -10, negated with the invert switch on: 1.
    EXPECT_EQ(edit->text().toStdString(), text::FormatC("%.1f", 1.0 * -30 * -41 / (1.0 * mean)));
    dlg->show();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(dlg.get(), &enter);
    EXPECT_TRUE(dlg->isVisible());
    dlg->OnCancelRestoreZoom();
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_EQ(d->GetZoom(), 1);
}

TEST_F(CDlgRemovePlsNoizeTest, GainBarsPageOnlyFromAboveTenAndBelowTheTopLessTen)
{
    CRmData* d = AddData("pg", 4, 3, 64, Slow);
    SetEcg(d, {20, 40});
    CDlgRemovePlsNoize dlg(Doc(), *d, view.get());
    auto* wave = dlg.findChild<QScrollBar*>("1218");
    auto* analog = dlg.findChild<QScrollBar*>("1219");
    ASSERT_TRUE(wave && analog);
    const struct {
        QScrollBar* bar;
        int from;
        QAbstractSlider::SliderAction action;
        int to;
    } cases[] = {
        {wave, 15, QAbstractSlider::SliderPageStepSub, 5},
        {wave, 10, QAbstractSlider::SliderPageStepSub, 10},  // not onto the top end
        {wave, 5, QAbstractSlider::SliderPageStepSub, 5},
        {wave, 35, QAbstractSlider::SliderPageStepAdd, 45},
        {wave, 36, QAbstractSlider::SliderPageStepAdd, 36},
        {wave, 40, QAbstractSlider::SliderPageStepAdd, 40},
        {wave, 0, QAbstractSlider::SliderSingleStepSub, 0},
        {wave, 46, QAbstractSlider::SliderSingleStepAdd, 46},
        {wave, 7, QAbstractSlider::SliderSingleStepAdd, 8},
        {analog, 11, QAbstractSlider::SliderPageStepSub, 1},
        {analog, 4, QAbstractSlider::SliderPageStepSub, 4},
        {analog, 106, QAbstractSlider::SliderPageStepAdd, 116},
        {analog, 107, QAbstractSlider::SliderPageStepAdd, 107},
        {analog, 112, QAbstractSlider::SliderPageStepAdd, 112},
        {analog, 117, QAbstractSlider::SliderSingleStepAdd, 117},
    };
    for (const auto& c : cases) {
        c.bar->setValue(c.from);
        c.bar->triggerAction(c.action);
        EXPECT_EQ(c.bar->value(), c.to) << c.bar->objectName().toStdString() << " from " << c.from
                                        << " action " << int(c.action);
    }
    // The read-outs follow the bars.
    wave->setValue(20);
    wave->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(dlg.findChild<QLabel*>("1291")->text().toStdString(),
              text::FormatC("%3d", GetWaveGainForPos(10)));
    analog->setValue(50);
    analog->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(dlg.findChild<QLabel*>("1292")->text().toStdString(),
              text::FormatC("%.1f", GetAnalogGainForPos(60) / 10.0));
}

TEST_F(CDlgRemovePlsNoizeTest, TheMarkerIsGrabbedWhereItIsDrawn)
{
    CRmData* d = AddData("pngrab", 20, 16, 400, Slow);
    SetEcg(d, {100, 200, 301});
    CDlgRemovePlsNoize dlg(Doc(), *d, view.get());
    const int z = d->GetZoom();  // as fitted for the dialog
    ASSERT_GE(z, 1);
    ASSERT_EQ(dlg.PreviewWave()->GetPoint(), QPoint(10, 8));
    // The image at (10, 10) with the marker's overhang; the wave is green.
    const QRect image(0, 0, 10 + 20 * z + 10, 10 + 16 * z + 10);
    const QPoint to(4, 13);
    ASSERT_TRUE(guitest::DragDrawnMarker(&dlg, dlg.Panel(), image, 0x008000, QPoint(10, 10) + to * z));
    EXPECT_EQ(dlg.PreviewWave()->GetPoint(), to);
}
