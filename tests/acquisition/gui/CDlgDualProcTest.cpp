// The dual adjustment window offscreen: the values shown, the rotation limits,
// zoom X setting zoom Y, the bars and edits, the changes reported in order,
// and the adjustment files.
#include "acquisition/gui/CDlgDualProc.h"

#include "platform/MessageReport.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

struct DualWindow {
    CTarqoDoc doc;
    CDlgDualProc dlg{doc, nullptr};
    std::vector<DualParams> changes;
    DualWindow()
    {
        dlg.imageWidth = 96;
        dlg.imageHeight = 64;
        dlg.params.rotation = 179;
        dlg.params.zoomY = 0;  // shown as 1
        dlg.params.xShift = 12.7;
        dlg.params.yShift = -3.2;
        dlg.mode = 1;
        dlg.onChanged = [this](const DualParams& p) { changes.push_back(p); };
        EXPECT_TRUE(dlg.Create());
    }
    void Flush() { QApplication::processEvents(); }
};

}  // namespace

TEST(CDlgDualProc, ShowsTheBlockAndLimitsTheArrows)
{
    DualWindow w;
    EXPECT_EQ(w.dlg.rotationEdit->text(), "179.00");
    EXPECT_EQ(w.dlg.zoomYEdit->text(), "1.00");
    EXPECT_EQ(w.dlg.xEdit->text(), "12.70");
    EXPECT_EQ(w.dlg.hBar->minimum(), -48);
    EXPECT_EQ(w.dlg.hBar->value(), 12);
    EXPECT_EQ(w.dlg.vBar->maximum(), 32);
    EXPECT_EQ(w.dlg.vBar->value(), 3);
    EXPECT_TRUE(w.dlg.subRadio->isChecked());
    EXPECT_TRUE(w.dlg.fittingBox->isChecked());

    w.dlg.StepRotation(true);
    EXPECT_EQ(w.dlg.rotationEdit->text(), "180.00");
    w.dlg.StepRotation(true);  // 181 is beyond the limit: nothing changes
    EXPECT_EQ(w.dlg.rotationEdit->text(), "180.00");
    w.dlg.rotationEdit->setText("-179.50");
    w.dlg.StepRotation(false);
    EXPECT_EQ(w.dlg.rotationEdit->text(), "-179.50");
    w.dlg.StepZoomX(true);
    EXPECT_EQ(w.dlg.zoomXEdit->text(), "1.01");
    EXPECT_EQ(w.dlg.zoomYEdit->text(), "1.01");
    w.dlg.StepZoomY(false);
    EXPECT_EQ(w.dlg.zoomXEdit->text(), "1.01");
    EXPECT_EQ(w.dlg.zoomYEdit->text(), "1.00");
    w.Flush();
    ASSERT_FALSE(w.changes.empty());
    EXPECT_DOUBLE_EQ(w.changes.back().zoomX, 1.01);
    EXPECT_DOUBLE_EQ(w.changes.back().zoomY, 1.0);
    EXPECT_DOUBLE_EQ(w.changes.back().rotation, -179.5);
}

TEST(CDlgDualProc, BarsEditsGainAndEmptyEdits)
{
    DualWindow w;
    w.dlg.vBar->setValue(10);  // thumb up: the y shift rises
    EXPECT_EQ(w.dlg.yEdit->text(), "-10");
    w.dlg.xEdit->setText("-20.5");
    EXPECT_EQ(w.dlg.hBar->value(), -20);
    w.dlg.SetGainRatio(10, 25);
    EXPECT_EQ(w.dlg.gainEdit->text(), "2.500");
    w.Flush();
    w.changes.clear();
    // An empty edit stops the reading: nothing is reported.
    w.dlg.zoomXEdit->setText("");
    w.dlg.gainEdit->setText("3");
    w.Flush();
    EXPECT_TRUE(w.changes.empty());
    w.dlg.zoomXEdit->setText("abc");  // not a number: 0
    w.Flush();
    ASSERT_EQ(w.changes.size(), 1u);
    EXPECT_DOUBLE_EQ(w.changes[0].zoomX, 0);
    EXPECT_DOUBLE_EQ(w.changes[0].gain, 3);
    w.dlg.divRadio->setChecked(true);
    EXPECT_EQ(w.dlg.mode, 2);
}

// The shift bars (x: -48..48, y: -32..32 for a 96 x 64 image) as a click
// moves them: a page only while ten more stay inside the range, a line inside
// it; the edit then shows the position as a whole number, also where the bar
// stood still, and the change is reported.
TEST(CDlgDualProc, ShiftBarsPageOnlyInsideTheirRange)
{
    using A = QAbstractSlider::SliderAction;
    struct Case {
        bool x;
        const char* shift;  // typed into the bar's edit first
        A action;
        int bar;
        const char* shown;
    } cases[] = {
        {true, "30", A::SliderPageStepAdd, 40, "40"},       {true, "45.50", A::SliderPageStepAdd, 45, "45"},
        {true, "-40", A::SliderPageStepSub, -40, "-40"},    {true, "-37", A::SliderPageStepSub, -47, "-47"},
        {true, "48.70", A::SliderSingleStepAdd, 48, "48"},  {true, "-5", A::SliderSingleStepSub, -6, "-6"},
        {false, "-30.25", A::SliderPageStepAdd, 30, "-30"}, {false, "25", A::SliderPageStepSub, -25, "25"},
        {false, "5", A::SliderSingleStepSub, -6, "6"},      {false, "-32", A::SliderSingleStepAdd, 32, "-32"},
    };
    DualWindow w;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.x ? "x " : "y ") + c.shift + " action " + std::to_string(int(c.action)));
        QLineEdit* edit = c.x ? w.dlg.xEdit : w.dlg.yEdit;
        QScrollBar* bar = c.x ? w.dlg.hBar : w.dlg.vBar;
        edit->setText(c.shift);
        w.Flush();
        w.changes.clear();
        bar->triggerAction(c.action);
        w.Flush();
        EXPECT_EQ(bar->value(), c.bar);
        EXPECT_EQ(edit->text(), c.shown);
        ASSERT_FALSE(w.changes.empty());
        EXPECT_DOUBLE_EQ(c.x ? w.changes.back().xShift : w.changes.back().yShift, QString(c.shown).toDouble());
    }
}

TEST(CDlgDualProc, SavesAndLoadsTheAdjustment)
{
    testenv::TempDir dir;
    msg::ScopedMessageCapture cap;
    DualWindow w;
    const std::string path = (dir / "a.set").string();
    w.dlg.xEdit->setText("4.25");
    w.dlg.askSavePath = [&] { return path; };
    w.dlg.OnSaveAdjust();
    DualWindow other;
    other.dlg.askLoadPath = [&] { return path; };
    other.dlg.OnLoadAdjust();
    EXPECT_EQ(other.dlg.xEdit->text(), "4.25");
    EXPECT_EQ(other.dlg.hBar->value(), 4);
    other.dlg.askLoadPath = [&] { return (dir / "none.set").string(); };
    other.dlg.OnLoadAdjust();
    EXPECT_EQ(other.dlg.xEdit->text(), "4.25");
    EXPECT_EQ(cap.Messages(),
              std::vector<std::string>{"Error[AQS 0090]: can not file open! " + (dir / "none.set").string()});
}
