/*
 * Tests the memory dialog, whose second constructor argument says whether the camera is online.
 * The limit and camera values are set as fields before show(), which selects the matching choices
 * and fills the frame table. User choices are written back to the fields at once, before the
 * dialog is closed.
 */
#include "falvora/gui/CDlgMemory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

QString Cell(CDlgMemory& d, int row, int col)
{
    return d.FrameTable()->topLevelItem(row)->text(col);
}

TEST(CDlgMemoryTest, FrameNumbersForTheLimit)
{
    CDlgMemory dlg(nullptr, false);
    dlg.m_maxMemSizeMb = 256;
    dlg.m_doubleDimm = 1;
    dlg.m_hx02MemSize = 1024;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Memory Control");
    auto* memory = dlg.findChild<QComboBox*>("1171");
    ASSERT_EQ(memory->count(), 7);
    EXPECT_EQ(memory->itemText(0), " 32M");
    EXPECT_EQ(memory->itemText(6), "  2G");
    // The choices run from 32M to 2G in seven steps, so 256 is index 3.
    EXPECT_EQ(memory->currentIndex(), 3);
    ASSERT_EQ(dlg.FrameTable()->topLevelItemCount(), 6);
    EXPECT_EQ(dlg.FrameTable()->headerItem()->text(2), "MaxFrm");
    EXPECT_EQ(Cell(dlg, 0, 0), "Sarnex");
    EXPECT_EQ(Cell(dlg, 0, 1), "100 x 100");
    // 256 MB is 268435456 bytes; 10485 fits 25600 bytes a frame, and 21845 below fits 96 x 64 x 2
    // = 12288, both rounded down.
    EXPECT_EQ(Cell(dlg, 0, 2), "10485");
    EXPECT_EQ(Cell(dlg, 1, 1), "96 x 64");
    EXPECT_EQ(Cell(dlg, 1, 2), "21845");

    // Camera offline: the camera group is disabled but shows the values.
    EXPECT_FALSE(dlg.findChild<QGroupBox*>("1518")->isEnabled());
    EXPECT_FALSE(dlg.findChild<QCheckBox*>("1352")->isEnabled());
    EXPECT_TRUE(dlg.findChild<QCheckBox*>("1352")->isChecked());
    EXPECT_EQ(dlg.findChild<QComboBox*>("1172")->currentIndex(), 1);

    // A new choice updates the limit and the table.
    emit memory->activated(6);
    EXPECT_EQ(dlg.m_maxMemSizeMb, 2048);
    EXPECT_EQ(Cell(dlg, 0, 2), "83886");
    dlg.findChild<QPushButton*>("1")->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

// Every text of the frame-count table is whole in the suite's font, and the
// three columns fit the list side by side.
TEST(CDlgMemoryTest, TableTextsAreWhole)
{
    CDlgMemory dlg(nullptr, false);
    // The largest choice gives the longest frame counts, the hardest case for the column widths.
    dlg.m_maxMemSizeMb = 2048;
    dlg.show();
    QTreeWidget* table = dlg.FrameTable();
    int total = 0;
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        // The cast is needed because QTreeView redeclares sizeHintForColumn as protected; the call
        // is virtual and still reaches the tree's version.
        EXPECT_GE(table->columnWidth(c), static_cast<const QAbstractItemView*>(table)->sizeHintForColumn(c));
        EXPECT_GE(table->columnWidth(c), table->header()->sectionSizeHint(c));
        total += table->columnWidth(c);
    }
    EXPECT_GE(table->columnWidth(0), 100);
    EXPECT_LE(total, table->viewport()->width());
}

TEST(CDlgMemoryTest, CameraOnlineAndUnknownLimit)
{
    CDlgMemory dlg(nullptr, true);
    dlg.m_maxMemSizeMb = 300;  // none of the choices
    dlg.m_hx02MemSize = 512;
    dlg.show();
    // A limit outside the list selects nothing and is not rounded to a neighbour.
    EXPECT_EQ(dlg.findChild<QComboBox*>("1171")->currentIndex(), -1);
    EXPECT_EQ(dlg.m_maxMemSizeMb, 300);  // OK keeps it
    EXPECT_TRUE(dlg.findChild<QCheckBox*>("1352")->isEnabled());
    // click() does nothing on a disabled box, so this works only with the camera online.
    dlg.findChild<QCheckBox*>("1352")->click();
    EXPECT_EQ(dlg.m_doubleDimm, 1);
    auto* hx02 = dlg.findChild<QComboBox*>("1172");
    EXPECT_EQ(hx02->currentIndex(), 0);
    emit hx02->activated(1);
    EXPECT_EQ(dlg.m_hx02MemSize, 1024);
    emit hx02->activated(0);
    EXPECT_EQ(dlg.m_hx02MemSize, 512);
    dlg.findChild<QPushButton*>("2")->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

}  // namespace
