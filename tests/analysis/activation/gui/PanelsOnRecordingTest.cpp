// The activation windows' wave panels with a recording of real size opened
// from its TIFF file at the gains a new measurement gets: every wave and
// curve stays in the panel laid out for it, the labels read as drawn, the
// long texts end inside the panel, the single-beat window's Help and Close
// stand clear of its panel, and the manual correction chart keeps its wave
// in its box.
#include "analysis/activation/gui/ActivationWindows.h"
#include "analysis/activation/gui/CDlgAPD.h"
#include "analysis/activation/gui/CDlgAPD2.h"
#include "analysis/activation/gui/CDlgAPD_manual.h"
#include "app/CommandTable.h"
#include "canvas/CRmWave.h"
#include "platform/gui/SuiteFont.h"
#include "platform/TextFile.h"
#include "support/CanvasWindowFixture.h"
#include "support/CardiacRecording.h"
#include "support/PanelChecks.h"

#include <QAbstractButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace panelsonrecordingtest {
namespace {

class ActivationPanelsTest : public guitest::CanvasWindowFixture {
protected:
    ActivationPanelsTest() : CanvasWindowFixture(&RegisterActivationWindows) {}

    CRmData* OpenRecording()
    {
        return recording::OpenCardiacRecording(*view, (root.Root() / (Title("heart") + ".tif")).string());
    }
    static QRect ImageArea(const CRmData& d) { return recording::ImageArea(d); }
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

TEST_F(ActivationPanelsTest, MultiBeatPanelKeepsWavesInTheirBoxesAndTextsReadable)
{
    CRmData* d = OpenRecording();
    ASSERT_TRUE(d);
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_APD_MULTI));
    auto* w = view->Windows().Find<CDlgAPD2>();
    ASSERT_TRUE(w && w->IsOpen());
    const QImage& panel = w->Panel();
    const int B = w->InfoCopy().waveSize;
    const int y0 = d->m_info.unsignedDisplay != 0 ? 520 : 470;
    const QRect raw(20, 300, B + 1, 101), deriv(20, y0 - 50, B + 1, 101), overlap(20, 540, B + 1, 101);
    const QRect histogram(QPoint(70, 680), QPoint(panel.width() - 1, 780));
    // The recording's beats are found: the derivative, beats and overlap
    // are drawn.
    ASSERT_GE(w->Tables().meanBeatCount, 3);
    const panelcheck::Stray stray =
        panelcheck::ColouredOutside(panel, {ImageArea(*d), raw, deriv, overlap, histogram});
    EXPECT_EQ(stray.count, 0) << "first at " << stray.first;
    const QFont font = platform::SuiteFont(16);
    const QPoint c = w->Cursor();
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
    // The histogram's two lines of values end inside the panel.
    EXPECT_EQ(panelcheck::InkIn(panel, QRect(panel.width() - 3, 640, 3, 40)), 0);
    // The map picture's titles end inside the picture: the deviation map's
    // title is wider than the block of a 32-pixel map.
    const QImage& maps = w->Picture().image;
    ASSERT_FALSE(maps.isNull());
    EXPECT_EQ(panelcheck::InkIn(maps, QRect(maps.width() - 2, 0, 2, 19)), 0);
}

TEST_F(ActivationPanelsTest, SingleBeatPanelKeepsWavesInTheirBoxesAndItsButtonsBelowIt)
{
    CRmData* d = OpenRecording();
    ASSERT_TRUE(d);
    messages.QueueAnswer(msg::Answer::No);
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_APD_SINGLE));
    auto* w = view->Windows().Find<CDlgAPD>();
    ASSERT_TRUE(w && w->IsOpen());
    const QImage& panel = w->Panel();
    const int B = d->m_info.waveSize;
    std::vector<QRect> allowed{ImageArea(*d)};
    for (int k = 0; k < 4; ++k)
        allowed.push_back(QRect(20, 300 + 120 * k, B + 1, 101));
    const panelcheck::Stray stray = panelcheck::ColouredOutside(panel, allowed);
    EXPECT_EQ(stray.count, 0) << "first at " << stray.first;
    const QFont font = platform::SuiteFont(16);
    for (int k = 0; k < 4; ++k) {
        ASSERT_TRUE(w->Wave(k));
        const QPoint p = w->Wave(k)->GetPoint();
        const panelcheck::Label label{Q(text::FormatC("(%3d,%3d)", p.x(), p.y())), QPoint(20, 300 + 120 * k)};
        EXPECT_EQ(panelcheck::OverprintedPixels(panel, font, label, {allowed[std::size_t(k) + 1]}), 0) << k;
    }
    // The conduction velocity's texts under the activation map leave its
    // colour bar as the repolarisation map's bar is drawn (grey bars: "Color
    // bar" off).
    auto* colourBar = qobject_cast<QAbstractButton*>(w->Control(1039));
    ASSERT_TRUE(colourBar && colourBar->isChecked());
    colourBar->click();
    const ApdPicture& picture = w->Picture();
    // Each bar's top-left corner lies 10 left of and 20 above its anchor.
    const QPoint bar0 = picture.layout.barAnchors[0] - QPoint(10, 20);
    const QPoint bar1 = picture.layout.barAnchors[1] - QPoint(10, 20);
    int differing = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 10; ++x)
            differing += picture.image.pixel(bar0 + QPoint(x, y)) != picture.image.pixel(bar1 + QPoint(x, y));
    EXPECT_EQ(differing, 0);
    // Help and Close, where the page scrolls down to them, stand below the
    // panel's picture, not over its waves.
    QWidget* page = w->Control(57670) ? w->Control(57670)->parentWidget() : nullptr;
    ASSERT_TRUE(page);
    for (int id : {57670, 2}) {
        QWidget* b = w->Control(id);
        ASSERT_TRUE(b);
        EXPECT_FALSE(b->geometry().intersects(QRect(QPoint(0, 0), panel.size()))) << id;
        EXPECT_LE(b->geometry().bottom(), page->minimumHeight()) << id;
    }
}

TEST_F(ActivationPanelsTest, ManualCorrectionChartKeepsTheWaveInItsBox)
{
    CRmData* d = OpenRecording();
    ASSERT_TRUE(d);
    messages.QueueAnswer(msg::Answer::No);
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_APD_SINGLE));
    auto* w = view->Windows().Find<CDlgAPD>();
    ASSERT_TRUE(w && w->IsOpen());
    auto* modify = qobject_cast<QAbstractButton*>(w->Control(1536));
    ASSERT_TRUE(modify);
    modify->click();
    ASSERT_TRUE(w->ManualWindow() && w->ManualWindow()->IsOpen());
    const QImage& chart = w->ManualWindow()->Chart();
    ASSERT_FALSE(chart.isNull());
    // The wave's box at (40, 75) with its activation and repolarisation lines.
    const panelcheck::Stray stray = panelcheck::ColouredOutside(chart, {QRect(40, 75, d->m_info.waveSize + 1, 101)});
    EXPECT_GT(panelcheck::InkIn(chart, QRect(40, 75, d->m_info.waveSize + 1, 101)), 0);
    EXPECT_EQ(stray.count, 0) << "first at " << stray.first;
}

}  // namespace
}  // namespace panelsonrecordingtest
