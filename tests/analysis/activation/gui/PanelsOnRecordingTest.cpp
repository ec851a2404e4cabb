// The activation windows' wave panels with a recording of real size opened
// from its TIFF file at the gains a new measurement gets: every wave and
// curve stays in the panel laid out for it, the labels read as drawn, the
// long texts end inside the panel, the single-beat window's Help and Close
// stand clear of its panel, and the manual correction chart keeps its wave
// in its box.
#include "analysis/activation/ApdMultiPanel.h"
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
    // The single-beat window, its question of a region answered "No".
    CDlgAPD* OpenSingleBeat()
    {
        messages.QueueAnswer(msg::Answer::No);
        EXPECT_TRUE(Doc().Commands().Run(ID_SHOW_APD_SINGLE));
        auto* w = view->Windows().Find<CDlgAPD>();
        EXPECT_TRUE(w && w->IsOpen());
        return w && w->IsOpen() ? w : nullptr;
    }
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
    // The overlap's length label reads over the beats laid over each other,
    // and the histogram's axis labels hang from their points (the counts'
    // maximum under the rate line, the values under the bars).
    const float dt = d->m_geometry.samplingTime;
    const ApdMultiTables& t = w->Tables();
    const std::size_t shown = t.Index(c.x(), c.y());
    const ApdMultiSlot& slot = t.perSlot[shown];
    ASSERT_GT(slot.cycleLength, 0);
    ASSERT_GT(t.binCount, 0);
    const ApdHistogramLayout h = ApdMultiHistogramBars(t.histograms.data() + shown * std::size_t(t.binCount), t.apdMin,
                                                       t.apdMax, t.meanBeatCount);
    const int top = panelcheck::BaselineBelow(font, 780), countTop = panelcheck::BaselineBelow(font, 680);
    const std::int64_t mid = (std::int64_t(t.apdMin) + t.apdMax) / 2;
    panelcheck::Label values{Q(text::FormatC("%.2f", double(float(mid) * dt))), QPoint(70 + h.width / 2, top)};
    values.centred = true;
    const panelcheck::Label texts[] = {
        {Q(text::FormatC("%.2f(msec)", double(float(slot.cycleLength) * dt))), QPoint(20 + B, 610), true},
        {Q(text::FormatC("%.2f", double(float(t.apdMin) * dt))), QPoint(70, top)},
        {Q(text::FormatC("%.2f", double(float(t.apdMax) * dt))), QPoint(70 + h.width, top), true},
        values,
        {Q(text::FormatC("%d", t.meanBeatCount)), QPoint(70, countTop), true},
    };
    for (const panelcheck::Label& l : texts)
        EXPECT_EQ(panelcheck::OverprintedPixels(panel, font, l), 0) << l.text.toStdString();
    // The overlap's title: only its axis (the tick at its baseline and the
    // vertical line) crosses the tails of its letters.
    EXPECT_EQ(panelcheck::OverprintedPixels(panel, font, {"overlapping for raw wave", QPoint(20, 540)},
                                            {QRect(15, 540, 11, 1), QRect(20, 540, 1, 101)}),
              0);
}

TEST_F(ActivationPanelsTest, SingleBeatPanelKeepsWavesInTheirBoxesAndItsButtonsBelowIt)
{
    CRmData* d = OpenRecording();
    ASSERT_TRUE(d);
    CDlgAPD* w = OpenSingleBeat();
    ASSERT_TRUE(w);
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

// The multi-beat window opened with frame cursor 1 away from the plateau
// frame: on a beat (535, in the repolarisation) every point takes part and
// the derivative, its beats and the beats laid over each other are drawn;
// between beats (170) the points under the display threshold take no part
// and the panel says so where the derivative would stand. Either way the
// beats are found from the start frame to the end frame, so every point
// that takes part has the APD it has with the cursor on the plateau.
TEST_F(ActivationPanelsTest, MultiBeatWindowAwayFromThePlateauDrawsTheBeatsOrSaysWhy)
{
    CRmData* d = OpenRecording();
    ASSERT_TRUE(d);
    ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_APD_MULTI));
    auto* w = view->Windows().Find<CDlgAPD2>();
    ASSERT_TRUE(w && w->IsOpen());
    const ApdMultiTables plateau = w->Tables();
    ASSERT_EQ(plateau.validCount, recording::kWidth * recording::kHeight);
    w->close();
    ASSERT_FALSE(w->IsOpen());
    const struct {
        int frame;
        bool pointTakesPart;
    } cases[] = {{535, true}, {170, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        d->m_info.frameCursors[0] = c.frame;
        ASSERT_TRUE(Doc().Commands().Run(ID_SHOW_APD_MULTI));
        ASSERT_TRUE(w->IsOpen());
        const ApdMultiTables& t = w->Tables();
        EXPECT_GT(t.validCount, 0);
        for (std::size_t i = 0; i < t.validMask.size(); ++i)
            if (t.validMask[i])
                ASSERT_EQ(t.perSlot[i].mean, plateau.perSlot[i].mean) << i;
        const QImage& panel = w->Panel();
        const QPoint p = w->Cursor();
        const int B = w->InfoCopy().waveSize;
        const int y0 = d->m_info.unsignedDisplay != 0 ? 520 : 470;
        const QRect deriv(20, y0 - 50, B + 1, 101), overlap(20, 540, B + 1, 101);
        EXPECT_EQ(t.validMask[t.Index(p.x(), p.y())] != 0, c.pointTakesPart);
        const QFont font = platform::SuiteFont(16);
        if (c.pointTakesPart) {
            EXPECT_GT(panelcheck::ColouredIn(panel, deriv), 0);
            EXPECT_GT(panelcheck::ColouredIn(panel, overlap), 0);
        } else {
            // Nothing coloured below the raw wave: no derivative, no beats.
            EXPECT_EQ(panelcheck::ColouredOutside(panel, {QRect(0, 0, panel.width(), 401)}).count, 0);
            for (const panelcheck::Label& l : panelcheck::LeftOutPointNote(p, c.frame, y0))
                EXPECT_EQ(panelcheck::OverprintedPixels(panel, font, l), 0) << l.text.toStdString();
        }
        w->close();
    }
}

// The single-beat map picture with "Map Control" on: the titles of the
// activation and repolarisation maps read over the marks of a narrow map.
TEST_F(ActivationPanelsTest, SingleBeatMapTitlesReadOverTheMapControlMarks)
{
    CRmData* d = OpenRecording();
    ASSERT_TRUE(d);
    CDlgAPD* w = OpenSingleBeat();
    ASSERT_TRUE(w);
    auto* mapControl = qobject_cast<QAbstractButton*>(w->Control(1493));
    ASSERT_TRUE(mapControl);
    if (!mapControl->isChecked())
        mapControl->click();
    ASSERT_TRUE(mapControl->isChecked());
    const ApdPicture& picture = w->Picture();
    QFont font("Microsoft Sans Serif");
    font.setPixelSize(12);
    const char* titles[2] = {"Activation Map", "Repolarization Map"};
    for (int k = 0; k < 2; ++k) {
        const QPoint origin = picture.layout.mapOrigins[std::size_t(k)];
        const int x0 = origin.x() - 10, y0 = origin.y();
        // The mark stands where the title runs over this narrow map.
        const int Wz = picture.layout.barAnchors[std::size_t(k)].x() - 30 - x0;
        ASSERT_LT(Wz - 10, (k == 1 ? 10 : 20) + QFontMetrics(font).horizontalAdvance(titles[k]));
        panelcheck::Label title{titles[k], QPoint(x0 + (k == 1 ? 10 : 20), panelcheck::BaselineBelow(font, y0 - 20))};
        title.antialiased = false;
        EXPECT_EQ(panelcheck::OverprintedPixels(picture.image, font, title), 0) << titles[k];
    }
}

TEST_F(ActivationPanelsTest, ManualCorrectionChartKeepsTheWaveInItsBox)
{
    CRmData* d = OpenRecording();
    ASSERT_TRUE(d);
    CDlgAPD* w = OpenSingleBeat();
    ASSERT_TRUE(w);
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
