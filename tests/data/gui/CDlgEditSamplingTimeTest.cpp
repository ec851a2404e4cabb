/*
 * Drives the sampling time dialog through its child widgets, found by their numbered object names:
 * "1549" is the edit, "1" the OK button and "2" the Cancel button. The dialog works on a CRmData
 * passed by pointer, shows its sampling time with three decimals and writes it back on an accepted
 * OK. A refused text leaves the dialog open and the measurement's value as it was.
 */
#include "data/gui/CDlgEditSamplingTime.h"

#include "SmallDialogData.h"
#include "platform/MessageReport.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

TEST(CDlgEditSamplingTimeTest, EditsTheSamplingTime)
{
    msg::ScopedMessageCapture messages;
    CRmData data("/data/run.gsd");
    data.m_info.displayName = "run";
    data.m_geometry.samplingTime = 0.5f;
    CDlgEditSamplingTime dlg(nullptr, &data);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Edit Sampling Time(run)");
    auto* edit = dlg.findChild<QLineEdit*>("1549");
    EXPECT_EQ(edit->text(), "0.500");

    struct Case {
        const char* text;
        bool accepted;
        bool message;
    };
    const Case refused[] = {
        {"abc", false, false},                      // not a number: refused silently
        {"", false, false},    {"0", false, true},  // 0 or below: refused with a message
        {"-2.5", false, true}, {"nan", false, true},
    };
    for (const Case& c : refused) {
        messages.Clear();
        edit->setText(c.text);
        dlg.findChild<QPushButton*>("1")->click();
        EXPECT_TRUE(dlg.isVisible()) << c.text;
        EXPECT_EQ(messages.Messages().size(), c.message ? 1u : 0u) << c.text;
        EXPECT_FLOAT_EQ(data.m_geometry.samplingTime, 0.5f);
    }
    // The capture is cleared at the start of each pass, so entry 0 is the message for "nan", the
    // last refused text.
    EXPECT_EQ(messages.Messages().at(0), "Error[RM 0328]: The sampling time must be a number above 0 ms.");

    edit->setText("1.25");
    dlg.findChild<QPushButton*>("1")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FLOAT_EQ(data.m_geometry.samplingTime, 1.25f);
}

TEST(CDlgEditSamplingTimeTest, CancelChangesNothing)
{
    CRmData data("/data/run.gsd");
    data.m_geometry.samplingTime = 2.0f;
    CDlgEditSamplingTime dlg(nullptr, &data);
    dlg.show();
    // The typed 9 is a valid time, so Cancel alone keeps it out of the measurement.
    dlg.findChild<QLineEdit*>("1549")->setText("9");
    dlg.findChild<QPushButton*>("2")->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FLOAT_EQ(data.m_geometry.samplingTime, 2.0f);
}

}  // namespace
