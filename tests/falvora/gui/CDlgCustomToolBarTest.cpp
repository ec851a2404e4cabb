/*
 * Exercises the toolbar customizing dialog through its public flag fields, its list and its
 * buttons, which are looked up by numeric object name. Flags set before show() become the check
 * marks of the rows; "1242" copies the marks back, while "1672", "1419" and Esc reject and differ
 * in what they do to m_returnToDefault.
 */
#include "falvora/gui/CDlgCustomToolBar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

Qt::CheckState Row(CDlgCustomToolBar& d, int j)
{
    return d.List()->topLevelItem(j)->checkState(0);
}

TEST(CDlgCustomToolBarTest, ListsThe61FunctionsWithTheirFlags)
{
    CDlgCustomToolBar dlg;
    for (int f : dlg.m_showFlags) EXPECT_EQ(f, 1);
    EXPECT_EQ(dlg.m_returnToDefault, 0);
    // Must come before show(), which fills the rows from the flags. 60 is the last valid index.
    dlg.m_showFlags[3] = 0;
    dlg.m_showFlags[60] = 0;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "User customize Toolbar");
    QTreeWidget* list = dlg.List();
    ASSERT_EQ(list->topLevelItemCount(), 61);
    EXPECT_EQ(list->headerItem()->text(0), "Icon");
    EXPECT_EQ(list->headerItem()->text(1), "Function");
    EXPECT_EQ(list->topLevelItem(0)->text(1), "File-New");
    EXPECT_EQ(list->topLevelItem(0)->text(0), " ");
    EXPECT_FALSE(list->topLevelItem(0)->icon(0).isNull());
    EXPECT_EQ(Row(dlg, 3), Qt::Unchecked);
    EXPECT_EQ(Row(dlg, 4), Qt::Checked);
    EXPECT_EQ(Row(dlg, 60), Qt::Unchecked);

    list->topLevelItem(5)->setCheckState(0, Qt::Unchecked);
    list->topLevelItem(3)->setCheckState(0, Qt::Checked);
    // Rows 3 and 5 were changed by hand and row 60 was not, so the accepted flags must mix new
    // marks with kept ones.
    dlg.findChild<QPushButton*>("1242")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_showFlags[3], 1);
    EXPECT_EQ(dlg.m_showFlags[5], 0);
    EXPECT_EQ(dlg.m_showFlags[60], 0);
}

TEST(CDlgCustomToolBarTest, CancelReturnToDefaultAndAllOnOff)
{
    {
        CDlgCustomToolBar dlg;
        dlg.show();
        // "All On/Off" alternates for the whole run: first off, then on.
        dlg.findChild<QPushButton*>("1671")->click();
        for (int j = 0; j < 61; ++j) ASSERT_EQ(Row(dlg, j), Qt::Unchecked) << j;
        dlg.findChild<QPushButton*>("1671")->click();
        for (int j = 0; j < 61; ++j) ASSERT_EQ(Row(dlg, j), Qt::Checked) << j;
        dlg.findChild<QPushButton*>("1671")->click();  // off again: remembered below
        dlg.findChild<QPushButton*>("1672")->click();
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_EQ(dlg.m_returnToDefault, 1);
        for (int f : dlg.m_showFlags) EXPECT_EQ(f, 1);  // Cancel-like: the flags are not taken
    }
    {
        CDlgCustomToolBar dlg;
        dlg.show();
        // The rows start checked here, so an on/off state kept per dialog would clear them. This
        // fourth click also brings the shared state back to where the test found it.
        dlg.findChild<QPushButton*>("1671")->click();  // the shared flag was off: now on
        EXPECT_EQ(Row(dlg, 0), Qt::Checked);
        // Set to 1 first, so that the 0 below can only come from the "1419" click.
        dlg.m_returnToDefault = 1;
        dlg.findChild<QPushButton*>("1419")->click();
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_EQ(dlg.m_returnToDefault, 0);
    }
    {
        CDlgCustomToolBar dlg;
        dlg.m_returnToDefault = 1;
        dlg.show();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&dlg, &esc);
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_EQ(dlg.m_returnToDefault, 1);  // Esc leaves it
    }
}

}  // namespace
