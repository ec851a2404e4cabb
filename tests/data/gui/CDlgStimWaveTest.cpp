/*
 * Tests two stimulation display dialogs. The first turns its two check boxes into a bit mask,
 * which MaskForData then adapts to the kind of data. The second takes header lines, parses them in
 * OnInitDialog, enables the box of each channel whose line could be read, and reports the ticked
 * boxes after accept(). SetHeaderLines must come before OnInitDialog.
 */
#include "data/gui/CDlgStimWave.h"
#include "data/gui/CDlgStimWave02.h"

#include <QCheckBox>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

TEST(CDlgStimWaveTest, MaskFromTheCheckBoxes)
{
    // Box 1 gives 0x100 and box 2 gives 0x200, together 0x300. With hx05 set, the mask for the
    // data lies four bits lower: 0x300 becomes 0x30.
    struct Case {
        bool s1, s2;
        bool hx05;
        std::int32_t mask, forData;
    } cases[] = {
        {true, false, false, 0x100, 0x100},
        {true, true, false, 0x300, 0x300},
        {true, true, true, 0x300, 0x30},
        {false, true, true, 0x200, 0x20},
        {false, false, false, 0, 0},
    };
    for (const Case& c : cases) {
        CDlgStimWave dlg;
        EXPECT_EQ(dlg.windowTitle(), "Stimulation Wave Display");
        EXPECT_TRUE(dlg.Stimulation1()->isChecked());  // the opening state
        EXPECT_FALSE(dlg.Stimulation2()->isChecked());
        dlg.Stimulation1()->setChecked(c.s1);
        dlg.Stimulation2()->setChecked(c.s2);
        dlg.accept();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.GetMask(), c.mask);
        EXPECT_EQ(CDlgStimWave::MaskForData(dlg.GetMask(), c.hx05), c.forData);
    }
}

TEST(CDlgStimWaveTest, Hx02DialogShowsTheLinesAndEnablesTheChannels)
{
    // The dialog gets a pointer to this vector, so the lines are declared first and outlive it.
    // There is no CH2 line, which leaves the second box disabled and its text empty.
    const std::vector<std::string> lines{"Camera: x", "CH1: 10 /2.0/3/8.0(msec)",
                                         "Delayed stimulation: 1.0 / 0.0 / 0.0(msec)",
                                         "Delay set frm: 2"};
    CDlgStimWave02 dlg;
    EXPECT_EQ(dlg.windowTitle(), "Display Stim wave of HX02");
    dlg.SetHeaderLines(&lines);
    dlg.OnInitDialog();
    EXPECT_TRUE(dlg.Ch1()->isEnabled());
    EXPECT_FALSE(dlg.Ch2()->isEnabled());
    EXPECT_EQ(dlg.Ch1Text()->text(), "CH1: 10 /2.0/3/8.0(msec)");
    EXPECT_TRUE(dlg.Ch2Text()->text().isEmpty());
    EXPECT_EQ(dlg.DelayedText()->text(), "Delayed stimulation: 1.0 / 0.0 / 0.0(msec)");
    EXPECT_EQ(dlg.DelayFramesText()->text(), "Delay set frm: 2");
    EXPECT_EQ(dlg.GetPulseInfo().delay(1), 10);
    // The 1.0 of the delayed line is held as the integer 10.
    EXPECT_EQ(dlg.GetPulseInfo().delayedStim(0), 10);
    EXPECT_EQ(dlg.GetPulseInfo().delayInFrames(), 2);
    EXPECT_EQ(dlg.GetPulseInfo().used(1), 0);  // the dialog leaves the used fields
    dlg.Ch1()->setChecked(true);
    dlg.accept();
    EXPECT_EQ(dlg.IsCh1Checked(), 1);
    EXPECT_EQ(dlg.IsCh2Checked(), 0);
}

TEST(CDlgStimWaveTest, Hx02DialogDisablesABadChannelLine)
{
    // The CH2 line lacks values. Its text is still shown, but its box stays disabled, and the
    // delay line after it is not reached.
    const std::vector<std::string> lines{"CH1: 10 /2.0/3/8.0(msec)", "CH2: 1/2(sec)",
                                         "Delay set frm: 2"};
    CDlgStimWave02 dlg;
    dlg.SetHeaderLines(&lines);
    dlg.OnInitDialog();
    EXPECT_TRUE(dlg.Ch1()->isEnabled());
    EXPECT_FALSE(dlg.Ch2()->isEnabled());
    EXPECT_EQ(dlg.Ch2Text()->text(), "CH2: 1/2(sec)");
    EXPECT_TRUE(dlg.DelayFramesText()->text().isEmpty());  // the parse ended
    EXPECT_EQ(dlg.GetPulseInfo().timeUnit(), 3);
}

}  // namespace
