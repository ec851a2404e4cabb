// The channel-wave commands and the analog detail window offscreen.
#include "ViewTestFixture.h"
#include "app/CommandTable.h"
#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "view/gui/CControlView.h"
#include "view/gui/CInfoSheet.h"
#include "view/gui/ChannelWaveWindows.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

#include <atomic>

namespace {

using view::control::ScrollCode;

class ChannelWaveWindows : public viewtest::ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        sheet = std::make_unique<CInfoSheet>(*view);
        RegisterChannelWaveCommands(*view, [this](QDialog& d) { return answer ? answer(d) : 0; });
    }
    void TearDown() override
    {
        sheet.reset();
        ViewFixture::TearDown();
    }
    // A new measurement with `channels` analog channels.
    CRmData* Add(int channels, const std::string& ext = ".gsd")
    {
        static std::atomic<int> n{0};
        auto d = std::make_unique<CRmData>("/tmp/cw/" + Title("c" + std::to_string(n)) + ext);
        d->m_extension = ext;
        RmGeometry& g = d->m_geometry;
        g.width = g.roiWidth = 24;
        g.height = g.roiHeight = 16;
        g.frameCount = 5;
        g.averaging = 1;
        g.valueScale = 1;
        g.samplingTime = 1;
        d->m_info.endFrame = 4;
        d->m_info.mappingName = Title("cw" + std::to_string(n++));
        EXPECT_EQ(d->AllocateFrames(24, 16, 5), 1);
        d->m_analogLayout.channelCount = std::int16_t(channels);
        d->m_analogLayout.samplesPerFrame = 1;
        d->m_analogData.assign(std::size_t(channels) * 5, 100);
        view->AddData(std::move(d));
        return view->GetCurrentData();
    }
    int AnalogWaves(const CRmData& d) const
    {
        int n = 0;
        for (const auto& w : d.m_waves) n += w->IsAnalog() ? 1 : 0;
        return n;
    }
    std::function<int(QDialog&)> answer;
    std::unique_ptr<CInfoSheet> sheet;
};

TEST_F(ChannelWaveWindows, AnalogWaveChoices)
{
    CRmData* none = Add(0);
    int shown = 0;
    answer = [&](QDialog&) {
        ++shown;
        return int(QDialog::Rejected);
    };
    view->OnCommand(ID_EXTERNAL_ANALOG_WAVE);
    EXPECT_EQ(shown, 0);  // no channels: no dialog
    EXPECT_EQ(AnalogWaves(*none), 0);

    CRmData* d = Add(4);
    d->AddAnalogWave(2);
    answer = [](QDialog& dlg) {
        static_cast<CDlgAnalogWave&>(dlg).allBox->setChecked(true);
        return int(QDialog::Accepted);
    };
    view->OnCommand(ID_EXTERNAL_ANALOG_WAVE);
    EXPECT_EQ(AnalogWaves(*d), 4);
    ASSERT_TRUE(view->GetCurrentWave());
    EXPECT_EQ(view->GetCurrentWave()->GetAnalogChannel(), 4);

    // "all disp" with every channel shown adds nothing, keeps the current
    // wave, and still renders the canvas and marks it changed.
    CRmWave* current = view->GetCurrentWave();
    view->m_modified = 0;
    view->OnCommand(ID_EXTERNAL_ANALOG_WAVE);
    EXPECT_EQ(AnalogWaves(*d), 4);
    EXPECT_EQ(view->GetCurrentWave(), current);
    EXPECT_EQ(view->m_modified, 1);

    // A channel already shown changes nothing.
    view->m_modified = 0;
    answer = [](QDialog& dlg) {
        static_cast<CDlgAnalogWave&>(dlg).list->setCurrentRow(1);
        return int(QDialog::Accepted);
    };
    view->OnCommand(ID_EXTERNAL_ANALOG_WAVE);
    EXPECT_EQ(AnalogWaves(*d), 4);
    EXPECT_EQ(view->m_modified, 0);

    // The ADC inputs only for Sarnex recordings other than HX05.
    EXPECT_FALSE(view->QueryCommand(ID_ADC_WAVE_DISPLAY).enabled);
    CRmData* rsh = Add(0, ".rsh");
    EXPECT_TRUE(view->QueryCommand(ID_ADC_WAVE_DISPLAY).enabled);
    rsh->m_hx05Format = 1;
    EXPECT_FALSE(view->QueryCommand(ID_ADC_WAVE_DISPLAY).enabled);
}

TEST_F(ChannelWaveWindows, AnalogDetailWindow)
{
    CRmData* other = Add(2);
    other->m_selected = 1;
    CRmData* unticked = Add(2);
    unticked->m_selected = 0;
    CRmData* d = Add(2);
    d->m_info.analogGain = 2000;
    d->m_info.analogDetail = 1;
    CControlView& page = sheet->Control();
    page.ShowCurrentData();
    ASSERT_TRUE(page.analogDetailSet->isEnabled());
    page.analogDetailSet->click();
    CDlgAnaDetail& w = page.AnalogDetailWindow();
    ASSERT_TRUE(w.isVisible());
    EXPECT_EQ(w.gainBar->value(), 0);
    EXPECT_EQ(w.gainLabel->text(), "200.0");
    w.OnGainScroll(int(ScrollCode::LineUp), 0);
    EXPECT_EQ(w.gainBar->value(), 0);
    EXPECT_EQ(d->m_info.analogGain, 2000);

    w.OnOffsetScroll(int(ScrollCode::ThumbPosition), -30);
    EXPECT_EQ(w.offsetLabel->text(), "30");
    EXPECT_EQ(d->m_analogLayout.valueOffset, 30);
    w.preampEdit->setText("40000");
    w.OnSetPreamp();
    EXPECT_EQ(d->m_analogLayout.scaleDivisor, 32767);
    w.preampEdit->setText("abc");
    w.OnSetPreamp();
    EXPECT_EQ(d->m_analogLayout.scaleDivisor, 32767);

    w.applyAll();
    EXPECT_EQ(other->m_analogLayout.valueOffset, 30);
    EXPECT_EQ(other->m_analogLayout.scaleDivisor, 32767);
    EXPECT_EQ(other->m_info.analogGain, 2000);
    EXPECT_NE(unticked->m_analogLayout.valueOffset, 30);

    // The window lets go of a measurement that is deleted.
    view->DeleteData();  // new data: the question is answered OK
    EXPECT_EQ(w.Data(), nullptr);
    EXPECT_FALSE(w.isVisible());
}

// After a click on the canvas the open analog detail window follows the new
// current measurement while its analog-detail switch is 1 and closes when it
// is not; without a current measurement nothing changes.
TEST_F(ChannelWaveWindows, AnalogDetailWindowFollowsTheCanvasClick)
{
    CRmData* off = Add(2);
    off->m_info.analogDetail = 0;
    CRmData* a = Add(2);
    a->m_info.analogDetail = 1;
    a->m_analogLayout.valueOffset = 7;
    CRmData* b = Add(2);
    b->m_info.analogDetail = 1;
    b->m_analogLayout.valueOffset = -12;
    ASSERT_EQ(view->GetCurrentData(), b);
    CDlgAnaDetail& w = sheet->Control().AnalogDetailWindow();
    ASSERT_EQ(view->AnalogDetailWindow(), &w);
    view->OpenAnalogDetailWindow();
    ASSERT_TRUE(w.isVisible());
    EXPECT_EQ(w.Data(), b);
    EXPECT_EQ(w.offsetLabel->text(), "-12");

    auto click = [this](CRmData* d) {
        const QPointF local = d->GetImageRect().center() - view->ScrollPosition();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, local, view->viewport()->mapToGlobal(local), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &e);
        }
    };
    ASSERT_FALSE(a->GetImageRect().intersects(b->GetImageRect()));
    click(a);
    ASSERT_EQ(view->GetCurrentData(), a);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.Data(), a);
    EXPECT_EQ(w.offsetLabel->text(), "7");

    // The same window once more: it is open, so nothing new is shown.
    view->OpenAnalogDetailWindow();
    EXPECT_EQ(w.Data(), a);

    ASSERT_FALSE(off->GetImageRect().intersects(a->GetImageRect()));
    click(off);
    ASSERT_EQ(view->GetCurrentData(), off);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.Data(), nullptr);

    // Reopened on `a`, then no current measurement: the window stays as it is.
    view->SetCurrentData(a);
    view->OpenAnalogDetailWindow();
    ASSERT_TRUE(w.isVisible());
    view->SetCurrentData(nullptr);
    view->UpdateAnalogDetailWindow();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.Data(), a);
}

}  // namespace
