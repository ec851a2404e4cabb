// The extraction by SD window on a recording of real size at a high wave
// gain: its value lines read over the reference waves and the level lines;
// the pixel replacement window's two curves in their panels.
#include "derive/gui/ExtractWindows.h"

#include "app/CommandTable.h"
#include "derive/gui/CDlgReplacePixValue.h"
#include "derive/gui/DeriveWindows.h"
#include "canvas/CRmWave.h"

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

class PixelWindowPanelsTest : public guitest::CanvasWindowFixture {
protected:
    PixelWindowPanelsTest() : CanvasWindowFixture(&RegisterDeriveWindows) {}
};

// On a recording at the gain it opens with, curve A (the pixel's wave, its
// box of 100 rows from (10, 400)) and curve B (the replacement, 50 rows above
// and below its axis at 600, under its caption at 550) stay in their
// panels: nothing is drawn between the image and the caption of A, between
// the two panels or under B's.
TEST_F(PixelWindowPanelsTest, BothCurvesStayInTheirPanelsOnARecording)
{
    CRmData* d = recording::OpenCardiacRecording(*view, (root.Root() / (Title("heart") + ".tif")).string());
    ASSERT_TRUE(d);
    ASSERT_EQ(d->m_info.unsignedDisplay, 0);
    ASSERT_TRUE(Doc().Commands().Run(ID_REPLACE_PIXELS));
    auto* w = view->Windows().Find<CDlgReplacePixValue>();
    ASSERT_TRUE(w && w->IsOpen());
    const QImage& pic = w->Picture();
    ASSERT_EQ(pic.size(), QSize(440, 800));
    const int width = CRmWave::DrawnBoxWidth(d->m_info);
    const int imageBottom = 10 + CRmData::ZoomedLength(d->m_geometry.roiHeight, d->m_info.zoom);
    const auto drawn = [&](int top, int bottom) {
        int n = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = 12; x < std::min(10 + width, pic.width()); ++x)
                n += pic.pixel(x, y) != qRgb(255, 255, 255);
        return n;
    };
    // Rows of no panel: under the image and its labels to the caption of
    // A; between A's box and the caption of B; under B's panel.
    EXPECT_EQ(drawn(imageBottom + 40, 380), 0);
    EXPECT_EQ(drawn(502, 530), 0);
    EXPECT_EQ(drawn(652, 799), 0);
    // Both curves are drawn in their panels.
    EXPECT_GT(drawn(401, 499), 0);
    EXPECT_GT(drawn(552, 595), 0);
    w->OnCloseButton();
}

}  // namespace
}  // namespace extractpanelsonrecordingtest
