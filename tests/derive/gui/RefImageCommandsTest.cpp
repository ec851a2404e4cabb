// The two background dialogs offscreen: the chosen measurement is the list
// item's, the size check and the Undo rule of "Substitute Back Image", and
// the size lines of "Ref Image Substitute".
#include "derive/gui/RefImageCommands.h"

#include "../DeriveFixture.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "view/CTarqoDoc.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using derivefx::Make;
using derivefx::DataShape;

// Leaves the height to the fixture's default, which the dialogs show as 8; the tests vary the
// width alone to get equal or different sizes.
DataShape Named(const char* name, int w)
{
    DataShape s;
    s.name = name;
    s.path = std::string("/tmp/derive/") + name + ".gsd";
    s.width = w;
    s.frames = 2;
    return s;
}

}  // namespace

TEST(BackImageDialog, ChoiceSizeAndUndo)
{
    CTarqoDoc doc;
    CRmData* a = doc.AppendData(Make(Named("A", 10)));
    CRmData* b = doc.AppendData(Make(Named("B", 10)));
    doc.AppendData(Make(Named("C", 12)));
    msg::ScopedMessageCapture messages;
    {
        CDlgSubstituteBackImage dlg(doc, *a, nullptr);
        EXPECT_FALSE(dlg.UndoButton()->isEnabled());
        // Width and height are each padded to three characters, hence the two blanks before the 8.
        EXPECT_EQ(dlg.findChild<QLabel*>("1485")->text(), "A ( 10x  8)");
        dlg.OnOK();
        EXPECT_EQ(messages.Messages().back(), "Error[DLG 0700]: Please Select Back Image Data!");
        auto* list = dlg.findChild<QComboBox*>("1484");
        // Three measurements but two items: A, whose background is to be replaced, is not offered,
        // so index 0 is B and index 1 is C.
        ASSERT_EQ(list->count(), 2);
        list->setCurrentIndex(1);  // C: another size
        dlg.OnOK();
        EXPECT_EQ(messages.Messages().back(), "Error[DLG 0702]: Image size is different!");
        // A refused OK leaves the dialog unaccepted, and the same instance takes the next choice.
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        list->setCurrentIndex(0);
        dlg.OnOK();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.m_chosen, b);
    }
    // Undo was disabled before this value was set; a second dialog is built so that its button
    // reflects the new state.
    a->m_info.imageSource = 1;
    CDlgSubstituteBackImage undo(doc, *a, nullptr);
    EXPECT_TRUE(undo.UndoButton()->isEnabled());
    undo.OnUndo();
    EXPECT_EQ(undo.result(), QDialog::Accepted);
    // Accepted with a null m_chosen stands for undo, while a substitution leaves the chosen
    // measurement there.
    EXPECT_EQ(undo.m_chosen, nullptr);
    doc.DeleteAllObjects();
}

TEST(RefImageDialog, SizeLinesAndAdjustment)
{
    CTarqoDoc doc;
    CRmData* a = doc.AppendData(Make(Named("A", 10)));
    CRmData* b = doc.AppendData(Make(Named("B", 12)));
    CDlgRefImageChange dlg(doc, *a, nullptr);
    EXPECT_EQ(dlg.windowTitle(), "RefImage Substitute:A");
    EXPECT_EQ(dlg.findChild<QLabel*>("1295")->text(), "A : 10 x 8\r\n");
    dlg.findChild<QComboBox*>("1171")->setCurrentIndex(0);
    // Index 0 is B, as A is left out here too; its different width is no bar to choosing it.
    EXPECT_EQ(dlg.m_chosen, b);
    EXPECT_EQ(dlg.findChild<QLabel*>("1295")->text(), "A : 10 x 8\r\nB : 12 x 8\r\n");
    dlg.findChild<QLineEdit*>("1169")->setText("-7");
    dlg.findChild<QLineEdit*>("1005")->setText("3");
    // OnOK turns both texts into integers and keeps the sign.
    dlg.OnOK();
    EXPECT_EQ(dlg.m_adjustX, -7);
    EXPECT_EQ(dlg.m_adjustY, 3);
    doc.DeleteAllObjects();
}
