// The conduction velocity window and its control panel: zoom by ROI width
// and by the zoom box, the panel's bars, the grid snap of a click, arrow
// colours at the tips, the read-outs and the exports.
#include "analysis/propagation/gui/CDlgPeekTimeVector.h"

#include "PropagationWindowTest.h"
#include "app/CommandTable.h"
#include "support/GuiWait.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {

// The window shows `picture` in its scrolling area, whose bars reach all of
// it (once the area has shown or hidden them for its new size), inside the
// screen, with the 80 pixels of the read-out lines (and the sideways bar's
// room where it scrolls sideways) below the whole picture's height.
void ExpectPictureInItsArea(const CDlgPeekTimeVector& w, QSize picture)
{
    auto* area = w.findChild<QScrollArea*>();
    ASSERT_TRUE(area && area->widget());
    EXPECT_EQ(area->widget()->size(), picture);
    const QScrollBar* h = area->horizontalScrollBar();
    const QScrollBar* v = area->verticalScrollBar();
    EXPECT_TRUE(guitest::WaitFor([&] {
        return h->isVisible() == (h->maximum() > 0) && v->isVisible() == (v->maximum() > 0);
    }));
    const QSize seen = area->viewport()->size();
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), std::max(0, picture.width() - seen.width()));
    EXPECT_EQ(area->verticalScrollBar()->maximum(), std::max(0, picture.height() - seen.height()));
    const QSize screen = w.screen()->availableGeometry().size();
    EXPECT_TRUE(w.width() <= screen.width() && w.height() <= screen.height());
    const int sideways = seen.width() < picture.width() ? w.style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    EXPECT_EQ(w.height(), std::min(picture.height() + sideways + 80, screen.height()));
}

class CDlgPeekTimeVectorTest : public PropagationWindowTest {
protected:
    // W x H pixels, 20 frames: a wave moving right, 800 at frame 2 + x.
    CRmData* AddData(int W, int H)
    {
        auto d = NewData("cv", W, H, 20, "_" + std::to_string(W));
        d->m_info.imageGain = 50;
        d->m_info.threshold = 20;
        for (int k = 0; k < 20; ++k)
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    At(*d, k, x, y) = std::int16_t(k == 2 + x % 16 ? 800 : 0);
        d->m_background[0] = 0;
        return Add(std::move(d));
    }
    CDlgPeekTimeVector* Open()
    {
        EXPECT_TRUE(Doc().Commands().Run(ID_SHOW_CONDUCTION_VECTOR));
        return view->Windows().Find<CDlgPeekTimeVector>();
    }
};

TEST_F(CDlgPeekTimeVectorTest, ZoomFollowsTheRoiWidthAndTheZoomBox)
{
    AddData(400, 3);
    CDlgPeekTimeVector* w = Open();
    ASSERT_TRUE(w && w->IsOpen());
    EXPECT_EQ(w->Zoom(), 1);
    EXPECT_EQ(w->ControlPanel()->ZoomEntry(), 0);
    w->ControlPanel()->CloseWindow();
    ASSERT_TRUE(guitest::WaitFor([&] { return !w->IsOpen(); }));
    CRmData* d = AddData(399, 3);
    w = Open();
    ASSERT_TRUE(w && w->IsOpen());
    EXPECT_EQ(w->windowTitle().toStdString(), "Conduction Velocity Vector (" + d->GetName() + ")");
    EXPECT_EQ(w->Zoom(), 3);
    EXPECT_EQ(w->ControlPanel()->ZoomEntry(), 1);  // " x2"
    // Around the map a margin of (length - 1) x zoom + 3 holds the arrows;
    // the read-out lines take 80 pixels below. The picture, wider than the
    // screen (800 x 600 here) leaves beside the panel, scrolls sideways.
    EXPECT_EQ(w->MapOrigin(), QPoint(30, 30));
    EXPECT_EQ(w->Picture().size(), QSize(3 * 399 + 60, 3 * 3 + 60));
    ExpectPictureInItsArea(*w, QSize(3 * 399 + 60, 3 * 3 + 60));
    w->ControlPanel()->SelectZoomEntry(5);  // " x9"
    EXPECT_EQ(w->Zoom(), 11);
    EXPECT_EQ(w->DisplaySize(), QSize(11 * 399, 33));
    EXPECT_EQ(w->Picture().size(), QSize(11 * 399 + 204, 33 + 204));
    ExpectPictureInItsArea(*w, QSize(11 * 399 + 204, 33 + 204));
    w->ControlPanel()->OnScroll(0, QAbstractSlider::SliderMove, 101 - 2);  // length 2
    EXPECT_EQ(w->MapOrigin(), QPoint(14, 14));
    EXPECT_EQ(w->Picture().size(), QSize(11 * 399 + 28, 33 + 28));
    ExpectPictureInItsArea(*w, QSize(11 * 399 + 28, 33 + 28));
}

TEST_F(CDlgPeekTimeVectorTest, PanelBarsSnapColoursReadOutsAndExports)
{
    CRmData* d = AddData(30, 8);
    CDlgPeekTimeVector* w = Open();
    ASSERT_TRUE(w);
    CDlgPeekTimeVectorCtrl* panel = w->ControlPanel();
    EXPECT_EQ(panel->Value(0), 10);
    EXPECT_EQ(panel->BarText(0), " 10");
    EXPECT_EQ(panel->Value(1), 2);
    EXPECT_EQ(panel->Value(2), 20);
    EXPECT_EQ(panel->Value(3), 100);
    // A rightward wave: angle 0, blue arrows; the tip of (2, 2) at (2 + 10) x 3
    // from the map's corner.
    const QPoint o = w->MapOrigin();
    const QImage& pic = w->Picture();
    EXPECT_EQ(pic.pixelColor(o + QPoint(36, 6)), QColor(0, 0, 255));
    panel->SetBlackLine(true);
    EXPECT_TRUE(w->BlackLine());
    EXPECT_EQ(w->Picture().pixelColor(o + QPoint(36, 6)), QColor(0, 0, 0));
    panel->SetBlackLine(false);
    // The read-out of an inner pixel under the mouse.
    w->MoveAt(o + QPoint(15, 12));
    EXPECT_EQ(w->ReadOutText(), "px= (  5,  4), speed= 2.4(pix / frm), angle= 0.0, Peak= 7frm  ");
    w->MoveAt(o + QPoint(0, 12));  // a border pixel keeps the text
    EXPECT_EQ(w->ReadOutText(), "px= (  5,  4), speed= 2.4(pix / frm), angle= 0.0, Peak= 7frm  ");
    // Spacing 4: a click on column 5 snaps to 4; the selection turns magenta.
    panel->OnScroll(1, QAbstractSlider::SliderMove, 21 - 4);
    EXPECT_EQ(w->Spacing(), 4);
    EXPECT_EQ(panel->BarText(1), "  4");
    w->ClickAt(o + QPoint(15, 12));
    EXPECT_EQ(w->Selected(), QPoint(4, 4));
    EXPECT_EQ(w->SelectionText(),
              "px= (  4,  4), speed= 2.4(pix / frm), angle= 0.0, Peak= 6frm     ");
    EXPECT_EQ(w->Picture().pixelColor(o + QPoint((4 + 10) * 3 - 1, 4 * 3 - 2)), QColor(255, 0, 255));
    // Space bar page steps: down (spacing - 10) only from 12, up only up to 9.
    panel->OnScroll(1, QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(w->Spacing(), 4);
    panel->OnScroll(1, QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(w->Spacing(), 14);
    panel->OnScroll(1, QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(w->Spacing(), 14);
    panel->OnScroll(1, QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(w->Spacing(), 4);
    // Lines stop at the ends: the limit at 100, the threshold at 0.
    panel->OnScroll(3, QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(w->Limit(), 100);
    panel->OnScroll(2, QAbstractSlider::SliderMove, 127);
    panel->OnScroll(2, QAbstractSlider::SliderSingleStepAdd);
    panel->OnScroll(2, QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(w->Threshold(), 0);
    EXPECT_EQ(panel->BarText(2), "  0");
    // Exports: CSV as the table writer gives it, a ".jpg" name writes JPEG.
    const auto dir = root.Root();
    panel->OnScroll(2, QAbstractSlider::SliderMove, 128 - 20);
    w->OnExportCsv((dir / "v.csv").string());
    std::string want;
    for (const auto& line : ConductionVelocityCsvLines(w->Tables(), 0.5f)) want += line + "\r\n";
    EXPECT_EQ(testenv::ReadFile(dir / "v.csv"), want);
    w->OnExportBmp((dir / "v.jpg").string());
    EXPECT_EQ(testenv::ReadFile(dir / "v.jpg").substr(0, 2), "\xFF\xD8");
    w->OnExportBmp((dir / "v.bmp").string());
    EXPECT_EQ(testenv::ReadFile(dir / "v.bmp").substr(0, 2), "BM");
    // The exported picture is the map alone, of display size.
    EXPECT_EQ(QImage(QString::fromStdString((dir / "v.bmp").string())).size(), w->DisplaySize());
    w->OnExportCsv((dir / "no" / "v.csv").string());
    ASSERT_FALSE(messages.Messages().empty());
    EXPECT_EQ(messages.Messages().back(),
              "Error[DLG 580]: File can not create!\n " + (dir / "no" / "v.csv").string());
    (void)d;
}

// At each opening the window starts again from its length, spacing, zoom,
// limit, mode and the measurement's threshold; "angle only" and "black line"
// are the window's own and last to the next opening, in the panel's boxes
// and in the picture.
TEST_F(CDlgPeekTimeVectorTest, AngleOnlyAndBlackLineLastToTheNextOpening)
{
    AddData(30, 8);
    CDlgPeekTimeVector* w = Open();
    ASSERT_TRUE(w && w->IsOpen());
    CDlgPeekTimeVectorCtrl* panel = w->ControlPanel();
    const auto box = [&](const QString& text) -> QCheckBox* {
        for (QCheckBox* b : panel->findChildren<QCheckBox*>())
            if (b->text() == text)
                return b;
        return nullptr;
    };
    QCheckBox* angleOnly = box("angle only\n(length is same) ");
    QCheckBox* blackLine = box("black line");
    ASSERT_TRUE(angleOnly && blackLine);
    EXPECT_FALSE(angleOnly->isChecked());
    EXPECT_FALSE(blackLine->isChecked());
    // The user ticks both and changes what the opening sets again.
    angleOnly->click();
    blackLine->click();
    ASSERT_TRUE(w->AngleOnly() && w->BlackLine());
    const QList<QScrollBar*> bars = panel->findChildren<QScrollBar*>();
    ASSERT_EQ(bars.size(), 4);
    bars[0]->triggerAction(QAbstractSlider::SliderSingleStepSub);  // length 11
    bars[1]->triggerAction(QAbstractSlider::SliderSingleStepSub);  // spacing 3
    EXPECT_EQ(w->ArrowLength(), 11);
    EXPECT_EQ(w->Spacing(), 3);
    auto* half = panel->findChild<QRadioButton*>();
    for (QRadioButton* r : panel->findChildren<QRadioButton*>())
        if (r->text() == "50% of Min-Max")
            half = r;
    half->click();
    EXPECT_EQ(w->Mode(), 1);
    auto* zoom = panel->findChild<QComboBox*>();
    ASSERT_TRUE(zoom);
    zoom->setCurrentIndex(0);
    emit zoom->activated(0);
    EXPECT_EQ(w->Zoom(), 1);
    auto* close = panel->findChild<QPushButton*>("1419");
    ASSERT_TRUE(close);
    close->click();
    ASSERT_TRUE(guitest::WaitFor([&] { return !w->IsOpen(); }));

    w = Open();
    ASSERT_TRUE(w && w->IsOpen());
    panel = w->ControlPanel();
    EXPECT_TRUE(w->AngleOnly());
    EXPECT_TRUE(w->BlackLine());
    EXPECT_TRUE(angleOnly->isChecked());
    EXPECT_TRUE(blackLine->isChecked());
    EXPECT_EQ(w->ArrowLength(), 10);
    EXPECT_EQ(panel->BarText(0), " 10");
    EXPECT_EQ(w->Spacing(), 2);
    EXPECT_EQ(w->Zoom(), 3);
    EXPECT_EQ(panel->ZoomEntry(), 1);
    EXPECT_EQ(w->Mode(), 0);
    EXPECT_EQ(w->Limit(), 100);
    EXPECT_EQ(w->Threshold(), 20);
    // The picture is drawn with both: black arrows of the full length, the
    // tip of (2, 2) at (2 + 10) x 3 from the map's corner.
    EXPECT_EQ(w->Picture().pixelColor(w->MapOrigin() + QPoint(36, 6)), QColor(0, 0, 0));
    // Cleared again, they stay cleared at the next opening.
    angleOnly->click();
    blackLine->click();
    close->click();
    ASSERT_TRUE(guitest::WaitFor([&] { return !w->IsOpen(); }));
    w = Open();
    ASSERT_TRUE(w && w->IsOpen());
    EXPECT_FALSE(w->AngleOnly() || w->BlackLine());
    EXPECT_FALSE(angleOnly->isChecked() || blackLine->isChecked());
    EXPECT_EQ(w->Picture().pixelColor(w->MapOrigin() + QPoint(36, 6)), QColor(0, 0, 255));
}

}  // namespace
