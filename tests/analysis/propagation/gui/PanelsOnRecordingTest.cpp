// The propagation windows' wave panels with a recording of real size opened
// from its TIFF file at the gains a new measurement gets: every wave and
// curve stays in the panel laid out for it, the labels and value lines read
// as drawn, and the long texts end inside the panel.
#include "analysis/propagation/gui/CDlgSlopeMap.h"
#include "analysis/propagation/gui/CDlgTRiseMap.h"
#include "analysis/propagation/gui/CDlgTimeConst.h"

#include "PropagationWindowTest.h"
#include "app/CommandTable.h"
#include "kernels/PixelWave.h"
#include "platform/TextFile.h"
#include "platform/gui/SuiteFont.h"
#include "support/CardiacRecording.h"
#include "support/GuiWait.h"
#include "support/PanelChecks.h"

#include <gtest/gtest.h>

#include <algorithm>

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
    // The overlap's span label and title read over the beats laid over
    // each other.
    const int span = w->State().cycle[w->State().Index(c.y(), c.x())];
    ASSERT_GT(span, 0);
    const panelcheck::Label spanLabel{
        Q(text::FormatC("%.2f(msec)", double(float(span) * d->m_geometry.samplingTime))), QPoint(B + 20, 610), true};
    EXPECT_EQ(panelcheck::OverprintedPixels(panel, font, spanLabel), 0) << spanLabel.text.toStdString();
    // Only the overlap's axis crosses the tails of its title's letters.
    EXPECT_EQ(panelcheck::OverprintedPixels(panel, font, {"overlapping for raw wave", QPoint(20, 540)},
                                            {QRect(15, 540, 11, 1), QRect(20, 540, 1, 101)}),
              0);
}

// The slope window at a high wave gain (the waves run past the value lines
// at the foot of their boxes) and a low one (the frame cursor lines cross
// them): the value lines read over both.
TEST_F(PropagationPanelsTest, SlopeValueLinesReadOverTheWavesAndCursorLines)
{
    CRmData* d = OpenRecording();
    ASSERT_TRUE(d);
    const QFont font = platform::SuiteFont(16);
    for (int gain : {12, 3}) {
        SCOPED_TRACE(gain);
        d->m_info.waveGain = gain;
        auto* w = Open<CDlgSlopeMap>(ID_SHOW_SLOPE_MAP);
        ASSERT_TRUE(w);
        ASSERT_EQ(w->WaveGain(), gain);
        const QImage& panel = w->Panel();
        const float dt = d->m_geometry.samplingTime;
        const int box = d->m_info.waveSize;
        const int s = d->m_info.inverse ? 1 : -1;
        const QPoint c = w->CursorPoint(1);
        const std::size_t i = w->Maps().Index(c.y(), c.x());
        const int t = w->Maps().timeAtMax[i];
        ASSERT_GT(t, 0);
        const std::vector<double> V = pixelwave::PointWave(
            d->m_frames, d->m_background, d->m_geometry, pixelwave::PixelWaveSettings::From(w->Settings(), d->m_geometry),
            c);
        const panelcheck::Label speed{
            Q(text::FormatC("Max Speed: %.3f=((%.2f)-(%.2f))/%g msec", double(w->Maps().maxSpeed[i]),
                            s * V[std::size_t(t + 1)], s * V[std::size_t(t - 1)], double(2 * dt))),
            QPoint(box + 20, 620), true};
        EXPECT_EQ(panelcheck::OverprintedPixels(panel, font, speed), 0) << speed.text.toStdString();
        w->OnCloseButton();
        ASSERT_TRUE(guitest::WaitFor([&] { return !w->IsOpen(); }));
    }
}

// The rise-time window opened with frame cursor 1 away from the plateau
// frame: on a beat (535) the derivative and the beats laid over each other
// are drawn; between beats (170) a pixel under the display threshold (the
// point of the measurement's wave) takes no part and the panel says so. The
// beats are found from the start frame to the end frame either way: every
// pixel that takes part has the rise time it has with the cursor on the
// plateau.
TEST_F(PropagationPanelsTest, RiseTimeWindowAwayFromThePlateauDrawsTheBeatsOrSaysWhy)
{
    CRmData* d = OpenRecording();
    ASSERT_TRUE(d);
    auto* w = Open<CDlgTRiseMap>(ID_SHOW_TRISE_MAP);
    ASSERT_TRUE(w);
    const RiseTimeState plateau = w->State();
    ASSERT_EQ(plateau.validCount, recording::kWidth * recording::kHeight);
    const auto close = [&] {
        w->OnCloseButton();
        return guitest::WaitFor([&] { return !w->IsOpen(); });
    };
    ASSERT_TRUE(close());
    const struct {
        int frame;
        bool pixelTakesPart;
    } cases[] = {{535, true}, {170, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        d->m_info.frameCursors[0] = c.frame;
        ASSERT_TRUE(Open<CDlgTRiseMap>(ID_SHOW_TRISE_MAP));
        const RiseTimeState& st = w->State();
        EXPECT_GT(st.validCount, 0);
        for (std::size_t i = 0; i < st.valid.size(); ++i)
            if (st.valid[i])
                ASSERT_EQ(st.mean[i], plateau.mean[i]) << i;
        if (!c.pixelTakesPart) {
            // The window opens on the point of the measurement's wave: one
            // under the threshold in this frame.
            const auto out = std::find(st.valid.begin(), st.valid.end(), std::int16_t(0));
            ASSERT_NE(out, st.valid.end());
            const int i = int(out - st.valid.begin());
            const QPoint under(i % st.W, i / st.W);
            ASSERT_TRUE(close());
            d->AddPointWave(under);
            ASSERT_TRUE(Open<CDlgTRiseMap>(ID_SHOW_TRISE_MAP));
        }
        const QImage& panel = w->Panel();
        const QPoint p = w->CurrentPixel();
        const int B = w->Display().waveSize;
        const int y0 = d->m_info.unsignedDisplay != 0 ? 520 : 470;
        EXPECT_EQ(st.valid[st.Index(p.y(), p.x())] != 0, c.pixelTakesPart);
        if (c.pixelTakesPart) {
            EXPECT_GT(panelcheck::ColouredIn(panel, QRect(20, y0 - 50, B + 1, 101)), 0);
            EXPECT_GT(panelcheck::ColouredIn(panel, QRect(20, 540, B + 1, 101)), 0);
        } else {
            EXPECT_EQ(panelcheck::ColouredIn(panel, QRect(0, 401, panel.width(), panel.height() - 401)), 0);
            const QFont font = platform::SuiteFont(16);
            for (const panelcheck::Label& l : panelcheck::LeftOutPointNote(p, c.frame, y0))
                EXPECT_EQ(panelcheck::OverprintedPixels(panel, font, l), 0) << l.text.toStdString();
        }
        ASSERT_TRUE(close());
    }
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
