/*
 * Drives the two-dimensional colour table dialog with synthetic key, mouse and button input, then
 * compares its editor, text fields, drawn picture and the measurement's preview image. The fixture
 * hands the measurement to a document, and each test passes both to a dialog; SetData has to come
 * before Create, which otherwise returns false. Edits land in the preview's palette, while
 * m_palette remains the base they are computed from. Closing the window drops the preview again.
 */
#include "view/gui/CDlgColorEdit_2dim.h"

#include "EditorTestData.h"
#include "canvas/CRmImg.h"
#include "canvas/ColorTableFile.h"
#include "data/gui/FileDialogs.h"
#include "platform/MessageReport.h"
#include "support/TestEnv.h"
#include "view/PrivateMessages.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using editortest::Mouse;

void Key(QWidget* w, int key)
{
    // sendEvent delivers before it returns, so the event can live on the stack; postEvent would
    // take ownership and need a heap object.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

class CDlgColorEdit_2dimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto made = editortest::MakeData("twodim");
        // A fatal failure here ends SetUp and keeps gtest from running the test body, which would
        // otherwise work with a null data.
        ASSERT_TRUE(made);
        // The document takes ownership; data is a plain pointer into it and must not be used after
        // DestroyData.
        data = doc.AppendData(std::move(made));
    }
    // Deletes the measurement the way the canvas does: announced first.
    void DeleteData()
    {
        doc.DestroyData(data);
        data = nullptr;
    }
    CTarqoDoc doc;
    CRmData* data = nullptr;
    msg::ScopedMessageCapture messages;
};

TEST_F(CDlgColorEdit_2dimTest, OpensOnTheMeasurementsColoursAndCloses)
{
    editortest::OwnerProbe owner(doc);
    CDlgColorEdit_2dim dlg(doc);
    dlg.SetOwner(owner.Id());
    EXPECT_FALSE(dlg.Create());
    dlg.SetData(data);
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.windowTitle(), "Color Table Edit for 2 Dimemsion");
    ASSERT_TRUE(data->m_previewImage);
    EXPECT_EQ(dlg.Editor().Table(), data->m_palette);
    EXPECT_EQ(dlg.findChild<QLineEdit*>("1420")->text(), "0");
    EXPECT_EQ(dlg.findChild<QLineEdit*>("1168")->text(), "1.0");
    const QImage& pic = dlg.Picture();
    ASSERT_EQ(pic.size(), QSize(400, 700));
    const ColorTable t = editortest::RampTable();
    // Entry i of the table is drawn in column 50 + i, so entry 40 is read at x 90. The mask drops
    // the alpha byte and leaves only the colour.
    EXPECT_EQ(pic.pixel(50 + 40, 410) & 0xFFFFFF,
              qRgb(t.Red(40), t.Green(40), t.Blue(40)) & 0xFFFFFF);
    EXPECT_EQ(pic.pixel(50, 500) & 0xFFFFFF, 0u);  // the field's black frame
    // A second Create while open does nothing.
    EXPECT_FALSE(dlg.Create());

    // Enter and Esc do not close it; Close asks the view.
    Key(&dlg, Qt::Key_Escape);
    Key(dlg.findChild<QLineEdit*>("1168"), Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(owner.Count(WM_COLOR_TABLE_EDIT2_CLOSED), 0);
    dlg.findChild<QPushButton*>("2")->click();
    EXPECT_EQ(owner.Count(WM_COLOR_TABLE_EDIT2_CLOSED), 1);
    ASSERT_EQ(owner.messages.size(), 1u);
    EXPECT_EQ(owner.messages[0].wParam, 1);
    // The button only sends the owner a message, so the test plays the view's part and destroys
    // the window itself.
    dlg.DestroyWindow();
    EXPECT_FALSE(dlg.IsOpen());
    EXPECT_FALSE(data->m_previewImage);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(CDlgColorEdit_2dimTest, MouseAndSetValueRemapThePreview)
{
    CDlgColorEdit_2dim dlg(doc);
    dlg.SetData(data);
    ASSERT_TRUE(dlg.Create());
    // A copy, not a reference: it must keep the starting colours so that the last check can notice
    // a write to m_palette.
    const ColorTable base = data->m_palette;

    Mouse(&dlg, QEvent::MouseButtonPress, QPoint(178, 550));
    EXPECT_EQ(dlg.Editor().Table(), base);  // a click alone remaps nothing
    // The move ends 10 columns right of the press and 100 rows above it, giving shift 10 and gain
    // index 200, which the field shows as 6.0.
    Mouse(&dlg, QEvent::MouseMove, QPoint(188, 450));
    EXPECT_EQ(dlg.Editor().Shift(), 10);
    EXPECT_EQ(dlg.Editor().GainIndex(), 200);
    EXPECT_EQ(dlg.findChild<QLineEdit*>("1168")->text(), "6.0");
    EXPECT_EQ(dlg.findChild<QLineEdit*>("1420")->text(), "10");
    EXPECT_EQ(data->m_previewImage->GetPalette(), ColorTableEditor2dim::Remap(base, 10, 200));
    Mouse(&dlg, QEvent::MouseButtonRelease, QPoint(188, 450));

    // Typed values: enter does not apply them, "Set Value" does.
    dlg.findChild<QLineEdit*>("1420")->setText("300");
    dlg.findChild<QLineEdit*>("1168")->setText("3.5");
    Key(dlg.findChild<QLineEdit*>("1168"), Qt::Key_Return);
    EXPECT_EQ(dlg.Editor().Shift(), 10);
    dlg.findChild<QPushButton*>("1055")->click();
    // The typed 300 is limited to 127, and the typed 3.5 becomes gain 4.0 at index 170. The fields
    // are then rewritten with the values in effect.
    EXPECT_EQ(dlg.Editor().Shift(), 127);
    EXPECT_DOUBLE_EQ(dlg.Editor().Gain(), 4.0);
    EXPECT_EQ(dlg.findChild<QLineEdit*>("1420")->text(), "127");
    EXPECT_EQ(dlg.findChild<QLineEdit*>("1168")->text(), "4.0");
    // The remap starts from base each time, so (127, 170) replaces the earlier (10, 200) instead
    // of adding to it.
    EXPECT_EQ(data->m_previewImage->GetPalette(), ColorTableEditor2dim::Remap(base, 127, 170));
    // The measurement's own table is never touched.
    EXPECT_EQ(data->m_palette, base);
    dlg.DestroyWindow();
}

TEST_F(CDlgColorEdit_2dimTest, SaveAsWritesTheCurrentTable)
{
    testenv::TempDir dir;
    std::string status;
    // The callback writes to status by reference, so status is declared first and outlives the
    // dialog.
    CDlgColorEdit_2dim dlg(doc, nullptr,
                           editortest::OnStatus([&](const std::string& s) { status = s; }));
    dlg.SetData(data);
    ASSERT_TRUE(dlg.Create());
    const std::string path = (dir / "edit2.csv").string();
    // The handler answers in place of a file dialog and refers to the local path, so the previous
    // one has to be put back before the test ends. The checks in between are EXPECTs, whose
    // failure does not skip that step.
    auto previous = SetFileDialogHandler([&](const FileDialogRequest& r) {
        EXPECT_EQ(r.defaultName, "NewColorTable.csv");
        return std::optional<std::string>(path);
    });
    // Unchanged: the file equals the measurement's table.
    dlg.findChild<QPushButton*>("1232")->click();
    EXPECT_EQ(status, "file saved : " + path);
    EXPECT_EQ(testenv::ReadFile(path), ColorTableFile::Format(data->m_palette));
    SetFileDialogHandler(previous);

    status.clear();
    // The folder "none" does not exist in the new temporary directory, so opening the file fails.
    const std::string bad = (dir / "none" / "x.csv").string();
    EXPECT_EQ(dlg.WriteColorTableCsv(bad), 0);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0], "Error[DLG 0561]: File Open Error" + bad);
    EXPECT_TRUE(status.empty());
    dlg.DestroyWindow();
}

TEST_F(CDlgColorEdit_2dimTest, LetsGoOfADeletedMeasurement)
{
    CDlgColorEdit_2dim dlg(doc);
    dlg.SetData(data);
    ASSERT_TRUE(dlg.Create());
    // Heard after the window, while the measurement still exists.
    bool previewKept = true;
    auto heard =
        doc.OnDataRemoval([&](CRmData* d, view::DataId) { previewKept = bool(d->m_previewImage); });
    DeleteData();
    EXPECT_EQ(dlg.GetData(), nullptr);
    EXPECT_FALSE(dlg.IsOpen());  // without an owner it closed by itself
    // The flag starts as true, so false shows both that the callback ran and that the dialog had
    // already dropped the preview by then.
    EXPECT_FALSE(previewKept);
    dlg.OnSaveAs();  // nothing without a measurement
    EXPECT_TRUE(messages.Messages().empty());
}

}  // namespace
