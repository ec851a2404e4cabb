// The extraction by SD window on a recording of real size at a high wave
// gain: its value lines read over the reference waves and the level lines.
#include "derive/gui/ExtractWindows.h"

#include "platform/TextFile.h"
#include "support/CanvasWindowFixture.h"
#include "support/CardiacRecording.h"
#include "support/PanelChecks.h"

#include <QFont>

#include <gtest/gtest.h>

namespace extractpanelsonrecordingtest {
namespace {

void NoWindows(WindowSetup&) {}

class ExtractPanelsTest : public guitest::CanvasWindowFixture {
protected:
    ExtractPanelsTest() : CanvasWindowFixture(&NoWindows) {}
};

TEST_F(ExtractPanelsTest, SdValuesReadOverTheWavesAtAHighGain)
{
    CRmData* d = recording::OpenCardiacRecording(*view, (root.Root() / (Title("heart") + ".tif")).string());
    ASSERT_TRUE(d);
    d->m_info.waveGain = 90;
    CDlgThresBySD w(Doc(), nullptr);
    w.SetData(d);
    ASSERT_TRUE(w.Create());
    const QImage& chart = w.Chart();
    ASSERT_FALSE(chart.isNull());
    const double sign = d->m_info.inverse ? 1.0 : -1.0;
    const int box = d->m_info.waveSize > 0 ? d->m_info.waveSize : 400;
    for (int i = 0; i < 2; ++i) {
        panelcheck::Label l{QString::fromStdString(text::FormatC("Ave=%.3f%%, SD=%.3f%%", sign * w.m_meanPercent[std::size_t(i)],
                                                                 w.m_sdPercent[std::size_t(i)])),
                            QPoint(box + 40, i == 0 ? 450 : 600), true, QColor(255, 0, 0)};
        EXPECT_EQ(panelcheck::OverprintedPixels(chart, QFont(), l), 0) << l.text.toStdString();
    }
    w.OnCloseButton();
}

}  // namespace
}  // namespace extractpanelsonrecordingtest
