// The Control page's windows offscreen: the background level correction
// (markers, typed values, fitted preview, OK and Cancel) and the display
// option window (percent rows, "set", Apply All through the page).
#include "ViewTestFixture.h"
#include "data/CRmData.h"
#include "view/gui/CControlView.h"
#include "view/gui/CDlgControlOption.h"
#include "view/gui/CDlgHistgramBack.h"
#include "view/gui/CInfoSheet.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

namespace {

class OptionWindows : public viewtest::ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        sheet = std::make_unique<CInfoSheet>(*view);
        control = &sheet->Control();
    }
    void TearDown() override
    {
        sheet.reset();
        ViewFixture::TearDown();
    }
    CRmData* Open(const std::string& stem, int w = 24, int h = 16)
    {
        view->OpenDataFile(Fixture("gsd", Title(stem), w, h, 3).string());
        return view->GetCurrentData();
    }
    std::unique_ptr<CInfoSheet> sheet;
    CControlView* control = nullptr;
};

TEST_F(OptionWindows, BackgroundMarkersSetGainAndOffset)
{
    CRmData* d = Open("back");
    ASSERT_TRUE(d);
    d->m_info.monitorGain = 10;
    d->m_info.monitorOffset = 0;
    const std::int32_t zoom = d->m_info.zoom;
    control->ShowCurrentData();
    bool ran = false;
    control->OpenBackgroundLevelCorrection([&](CDlgHistgramBack& dlg) {
        ran = true;
        EXPECT_EQ(dlg.LowMarker(), 0);
        EXPECT_EQ(dlg.HighMarker(), 255);
        // Low marker from 0 to 10, high from 255 to 59.
        dlg.PressAt({50, 400});
        dlg.MoveTo({60, 400});
        dlg.ReleaseAt({60, 400});
        dlg.PressAt({255 + 49, 400});
        dlg.MoveTo({109, 400});
        dlg.MoveTo({109, 700});     // outside: the marker stays taken
        dlg.ReleaseAt({109, 700});  // a release outside does not end the drag
        dlg.ReleaseAt({109, 400});
        EXPECT_EQ(dlg.WorkingGain(), 51);
        EXPECT_EQ(dlg.WorkingOffset(), -640);
        EXPECT_EQ(dlg.LowMarker(), 10);
        EXPECT_EQ(dlg.HighMarker(), 58);
        EXPECT_EQ(dlg.gainEdit->text(), "5.1");
        EXPECT_EQ(dlg.offsetEdit->text(), "-640");
        // Enter and Escape do not close it.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&dlg, &esc);
        EXPECT_EQ(dlg.result(), 0);
        dlg.accept();
        return int(dlg.result());
    });
    ASSERT_TRUE(ran);
    EXPECT_EQ(d->m_info.monitorGain, 51);
    EXPECT_EQ(d->m_info.monitorOffset, -640);
    EXPECT_EQ(d->m_info.zoom, zoom);  // restored
    EXPECT_EQ(control->vlabels[int(view::control::Bar::MonitorGain)]->text(), "5.1");

    // Typed values are limited; Cancel keeps the record.
    control->OpenBackgroundLevelCorrection([&](CDlgHistgramBack& dlg) {
        dlg.gainEdit->setText("0.5");
        dlg.OnGainEdited();
        EXPECT_EQ(dlg.WorkingGain(), 10);
        dlg.offsetEdit->setText("500");
        dlg.OnOffsetEdited();
        EXPECT_EQ(dlg.WorkingOffset(), 0);
        dlg.offsetEdit->setText("-20000");
        dlg.OnOffsetEdited();
        EXPECT_EQ(dlg.WorkingOffset(), -16000);
        dlg.reject();
        return int(dlg.result());
    });
    EXPECT_EQ(d->m_info.monitorGain, 51);
    EXPECT_EQ(d->m_info.zoom, zoom);
}

TEST_F(OptionWindows, WideRegionPreviewsAtHalfSize)
{
    CRmData* d = Open("wide", 500, 20);
    ASSERT_TRUE(d);
    d->m_info.zoom = 1;
    d->m_info.interpolation = 1;
    CDlgHistgramBack dlg(*d);
    EXPECT_EQ(d->m_info.zoom, -2);
    EXPECT_EQ(dlg.PreviewImage().size(), QSize(250, 10));
    dlg.reject();
    EXPECT_EQ(d->m_info.zoom, 1);
}

TEST_F(OptionWindows, OptionWindowFollowsThePage)
{
    CRmData* d = Open("opt");
    ASSERT_TRUE(d);
    d->m_info.fmax = 1000;
    d->m_info.imageGain = 50;
    d->m_info.threshold = 20;
    control->ShowCurrentData();
    control->showOption->click();
    CDlgControlOption& w = control->OptionWindow();
    ASSERT_TRUE(w.isVisible());
    EXPECT_EQ(w.thresholdEdit->text(), "1.28");
    EXPECT_TRUE(w.fixTable->isEnabled());
    w.thresholdEdit->setText("2.5");
    w.OnSetThreshold();
    EXPECT_EQ(d->m_info.threshold, 39);
    EXPECT_EQ(control->vlabels[int(view::control::Bar::Threshold)]->text(), " 39");
    EXPECT_EQ(w.thresholdEdit->text(), "2.50");  // 39 x 1.6 / 25, reloaded by the page

    // Fixing the table takes the top from its edit; the page's gain bars close.
    w.tableTopEdit->setText("10");
    w.fixTable->click();
    EXPECT_EQ(d->m_info.imageGain, 41);
    EXPECT_EQ(d->m_info.waveGain, 32);
    EXPECT_EQ(d->m_info.divFlags & 16, 16);
    EXPECT_FALSE(control->vbars[int(view::control::Bar::ImageGain)]->isEnabled());

    // Data that is not normalised: no percent rows.
    d->m_info.fmax = 0;
    control->ShowCurrentData();
    EXPECT_FALSE(w.thresholdEdit->isEnabled());
    EXPECT_FALSE(w.fixTable->isEnabled());

    w.close();
    EXPECT_FALSE(w.isVisible());
}

}  // namespace
