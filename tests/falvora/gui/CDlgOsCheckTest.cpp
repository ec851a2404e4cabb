/*
 * Checks that the OS question yields m_engMode 0 for the preselected button "1487" and 1 for
 * "1488", and that the choice counts only when confirmed with OK.
 */
#include "falvora/gui/CDlgOsCheck.h"

#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

TEST(CDlgOsCheckTest, AnswersZeroOrOne)
{
    {
        CDlgOsCheck dlg;
        dlg.show();
        EXPECT_EQ(dlg.windowTitle(), "OS setting");
        EXPECT_TRUE(dlg.findChild<QRadioButton*>("1487")->isChecked());
        EXPECT_FALSE(dlg.findChild<QRadioButton*>("1488")->isChecked());
        dlg.findChild<QPushButton*>("1")->click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.m_engMode, 0);
    }
    {
        CDlgOsCheck dlg;
        dlg.show();
        dlg.findChild<QRadioButton*>("1488")->click();
        dlg.findChild<QPushButton*>("1")->click();
        EXPECT_EQ(dlg.m_engMode, 1);
    }
    {
        // Closed without OK: the preselected answer.
        CDlgOsCheck dlg;
        dlg.show();
        dlg.findChild<QRadioButton*>("1488")->click();
        // "1488" is selected at this point, so the 0 below shows that rejecting drops the
        // selection.
        dlg.reject();
        EXPECT_EQ(dlg.m_engMode, 0);
    }
}

}  // namespace
