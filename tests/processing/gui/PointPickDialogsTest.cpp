// What every point-picking dialog of the Calculation page shares: the
// wave-gain bar opens at the measurement's gain, steps through the gain
// table and redraws the reference waves; opening happens once.
#include "processing/ProcessingTestData.h"

#include "data/CRmData.h"
#include "processing/ProcessingSteps.h"
#include "processing/gui/CDlgBleach.h"
#include "processing/gui/CDlgCalcUserFunc.h"
#include "processing/gui/CDlgDrift.h"
#include "processing/gui/CDlgDrift2.h"
#include "processing/gui/CDlgLPF.h"
#include "processing/gui/CDlgVibration.h"
#include "processing/gui/CPixelRatioRemove.h"
#include "view/GainScales.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QScrollBar>

#include <functional>
#include <memory>

namespace {

using Maker = std::function<std::unique_ptr<CPointPickDialog>(CRmData*)>;

template <class Dialog>
Maker Make()
{
    return [](CRmData* d) { return std::make_unique<Dialog>(d); };
}

}  // namespace

TEST(PointPickDialogs, GainBarOpensAtTheMeasurementsGainAndRedrawsTheWaves)
{
    processing::RegisterProcessing();
    const struct {
        const char* name;
        Maker make;
    } dialogs[] = {
        {"bleach", Make<CDlgBleach>()},     {"user function", Make<CDlgCalcUserFunc>()},
        {"drift", Make<CDlgDrift>()},       {"drift 2", Make<CDlgDrift2>()},
        {"low-pass", Make<CDlgLPF>()},      {"vibration", Make<CDlgVibration>()},
        {"pixel ratio", Make<CPixelRatioRemove>()},
    };
    for (const auto& c : dialogs) {
        SCOPED_TRACE(c.name);
        auto data = proctest::MakeData(60, 40, 60, [](int k, int x, int) { return 100 + 3 * k + x; });
        ASSERT_TRUE(data);
        data->m_info.zoom = 2;
        data->m_info.startFrame = 0;
        data->m_info.endFrame = 59;
        data->m_info.waveGain = 40;
        auto dlg = c.make(data.get());
        ASSERT_TRUE(dlg->OnInitDialog());
        auto* bar = dlg->findChild<QScrollBar*>("1218");
        auto* value = dlg->findChild<QLineEdit*>("1291");
        ASSERT_TRUE(bar && value);
        EXPECT_EQ(bar->value(), GetPosForWaveGain(40));
        EXPECT_EQ(value->text(), " 40");
        EXPECT_EQ(dlg->WaveGain(), 40);
        EXPECT_FALSE(dlg->Waves().empty());

        const QImage before = dlg->Picture().copy();
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        const int gain = GetWaveGainForPos(bar->sliderPosition());
        EXPECT_NE(gain, 40);
        EXPECT_EQ(dlg->WaveGain(), gain);
        EXPECT_EQ(value->text(), QString::asprintf("%3d", gain));
        EXPECT_NE(dlg->Picture(), before) << "the waves are drawn at the new gain";

        // A second opening (the first show) keeps what the user set.
        EXPECT_TRUE(dlg->OnInitDialog());
        EXPECT_EQ(dlg->WaveGain(), gain);
        dlg->done(0);
    }
}
