// The propagation windows' wave panels with a recording of real size opened
// from its TIFF file at the gains a new measurement gets: every wave and
// curve stays in the panel laid out for it, the labels and value lines read
// as drawn, and the long texts end inside the panel.
#include "analysis/propagation/gui/CDlgSlopeMap.h"
#include "analysis/propagation/gui/CDlgTRiseMap.h"
#include "analysis/propagation/gui/CDlgTimeConst.h"

#include "PropagationWindowTest.h"
#include "app/CommandTable.h"
#include "platform/TextFile.h"
#include "platform/gui/SuiteFont.h"
#include "support/CardiacRecording.h"
#include "support/PanelChecks.h"

#include <gtest/gtest.h>

namespace panelsonrecordingtest {
namespace {

class PropagationPanelsTest : public PropagationWindowTest {
protected:
    CRmData* OpenRecording()
    {
        return recording::OpenCardiacRecording(*view, (root.Root() / (Title("heart") + ".tif")).string());
    }
    static QRect ImageArea(const CRmData& d) { return recording::ImageArea(d); }
    template <typename Window>
    Window* Open(CommandId id)
    {
        EXPECT_TRUE(Doc().Commands().Run(id));
        auto* w = view->Windows().Find<Window>();
        EXPECT_TRUE(w && w->IsOpen());
        return w && w->IsOpen() ? w : nullptr;
    }
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

TEST_F(PropagationPanelsTest, SlopePanelKeepsWavesInTheirBoxesAndTheSecondLabelClear)
{
    CRmData* d = OpenRecording();
    ASSERT_TRUE(d);
    auto* w = Open<CDlgSlopeMap>(ID_SHOW_SLOPE_MAP);
    ASSERT_TRUE(w);
    const QImage& panel = w->Panel();
    const int B = d->m_info.waveSize;
    const QRect box[2] = {QRect(20, 400, B + 1, 101), QRect(20, 520, B + 1, 101)};
    const panelcheck::Stray stray = panelcheck::ColouredOutside(panel, {ImageArea(*d), box[0], box[1]});
    EXPECT_EQ(stray.count, 0) << "first at " << stray.first;
    // Both cursors' pixels have a steepest rise, so both write their value
    // lines; the first cursor's rise-time line stands on the second's label
    // line and must leave that label alone.
    const QFont font = platform::SuiteFont(16);
    for (int k = 0; k < 2; ++k) {
        const QPoint c = w->CursorPoint(k);
        ASSERT_NE(w->Maps().maxSpeed[w->Maps().Index(c.y(), c.x())], 0.0f) << k;
        const panelcheck::Label label{Q(text::FormatC("(%3d,%3d)", c.x(), c.y())), QPoint(20, 400 + 120 * k)};
        EXPECT_EQ(panelcheck::OverprintedPixels(panel, font, label, {box[k]}), 0) << k;
    }
    // The value lines end inside the panel on the left too.
    EXPECT_EQ(panelcheck::InkIn(panel, QRect(0, 480, 3, 180)), 0);
}

TEST_F(PropagationPanelsTest, RiseTimePanelKeepsWavesInTheirBoxesAndTextsReadable)
{
    CRmData* d = OpenRecording();
    ASSERT_TRUE(d);
    auto* w = Open<CDlgTRiseMap>(ID_SHOW_TRISE_MAP);
    ASSERT_TRUE(w);
    const QImage& panel = w->Panel();
    const int B = w->Display().waveSize;
    const int y0 = d->m_info.unsignedDisplay != 0 ? 520 : 470;
    const QRect raw(20, 300, B + 1, 101), deriv(20, y0 - 50, B + 1, 101), overlap(20, 540, B + 1, 101);
    const QRect histogram(QPoint(70, 680), QPoint(panel.width() - 1, 780));
    const QPoint c = w->CurrentPixel();
    ASSERT_GE(w->State().beats[w->State().Index(c.y(), c.x())].size(), 3u);
    const panelcheck::Stray stray =
        panelcheck::ColouredOutside(panel, {ImageArea(*d), raw, deriv, overlap, histogram});
    EXPECT_EQ(stray.count, 0) << "first at " << stray.first;
    const QFont font = platform::SuiteFont(16);
    const struct {
        panelcheck::Label label;
        QRect panel;
    } labels[] = {
        {{Q(text::FormatC("raw wave(%3d,%3d)", c.x(), c.y())), QPoint(20, 300)}, raw},
        {{"derive wave", QPoint(20, y0 - 50)}, deriv},
        {{"overlapping for raw wave", QPoint(20, 540)}, overlap},
    };
    for (const auto& l : labels)
        EXPECT_EQ(panelcheck::OverprintedPixels(panel, font, l.label, {l.panel}), 0)
            << l.label.text.toStdString();
    EXPECT_EQ(panelcheck::InkIn(panel, QRect(panel.width() - 3, 640, 3, 40)), 0);
    // The map picture's titles end inside the picture: the deviation map's
    // title is wider than the block of a 32-pixel map.
    const QImage& maps = w->Picture();
    ASSERT_FALSE(maps.isNull());
    EXPECT_EQ(panelcheck::InkIn(maps, QRect(maps.width() - 2, 0, 2, 19)), 0);
}

TEST_F(PropagationPanelsTest, TimeConstantPanelKeepsTheWaveOffItsValueLines)
{
    CRmData* d = OpenRecording();
    ASSERT_TRUE(d);
    auto* w = Open<CDlgTimeConst>(ID_SHOW_TIME_CONST);
    ASSERT_TRUE(w);
    const QImage& panel = w->Panel();
    const QRect box(20, 300, d->m_info.waveSize + 1, 101);
    const panelcheck::Stray stray = panelcheck::ColouredOutside(panel, {ImageArea(*d), box});
    EXPECT_EQ(stray.count, 0) << "first at " << stray.first;
    // Nothing but the texts themselves in the rows of the two value lines.
    for (int y = 440; y <= 475; ++y)
        for (int x = 0; x < panel.width(); ++x)
            ASSERT_FALSE(panelcheck::Coloured(panel.pixel(x, y))) << x << "," << y;
}

}  // namespace
}  // namespace panelsonrecordingtest
