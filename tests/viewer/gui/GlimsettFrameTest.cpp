#include "viewer/gui/CGlimsettFrame.h"

#include "../ViewerFixtures.h"
#include "data/GainInfo.h"
#include "platform/Folders.h"
#include "platform/LocalRequest.h"
#include "platform/MessageReport.h"
#include "platform/SharedSection.h"
#include "support/GuiWait.h"
#include "support/LabelChecks.h"
#include "support/ProgramRun.h"
#include "support/TestEnv.h"
#include "viewer/ProgramArguments.h"
#include "viewer/ViewerProfile.h"
#include "viewer/gui/CDataView.h"
#include "viewer/gui/CDirView.h"
#include "viewer/gui/CGlimsettView.h"
#include "viewer/gui/SingleInstance.h"
#include "viewer/gui/ViewerDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QComboBox>
#include <QDropEvent>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPrinter>
#include <QRadioButton>
#include <QAction>
#include <QScrollBar>
#include <QTreeWidget>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

// A data root with a profile, an installation with its colour table, and a
// folder of data files to list.
class GlimsettTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SharedSection::SetPrivateMemory(true);
        testenv::WriteFile(install.Path() / "setup" / "color.csv", "0,0,0\r\n255,255,255\r\n");
        data = root.Root() / "runs" / "day 1";
        fs::create_directories(data / "sub");
        viewerfx::WriteDml(data / "b.dml", 100, 0, 4, 0, "second");
        viewerfx::WriteDml(data / "a.dml", 300, 16, 0, 3, "first");
        viewerfx::WriteDmm(data / "c.dmm", 7, 120, 50, 2, "dmm");
        viewer::WriteStartFolder(data.string());
        viewer::WriteDataKind(1);
    }
    void TearDown() override { platform::SharedSection::SetPrivateMemory(false); }

    std::vector<std::string> ListedNames(CDataView& v)
    {
        std::vector<std::string> n;
        for (const auto& r : v.Model()->Rows())
            n.push_back(r.name);
        return n;
    }

    testenv::ScopedDataRoot root;
    testenv::ScopedInstallFolder install;
    msg::ScopedMessageCapture messages;
    fs::path data;
};

std::vector<std::string> LocalFiles(const QMimeData& mime)
{
    std::vector<std::string> out;
    for (const QUrl& u : mime.urls())
        out.push_back(u.toLocalFile().toStdString());
    return out;
}

}  // namespace

TEST_F(GlimsettTest, OpensAtTheStoredFolderAndKindAndSavesThemAtClose)
{
    CGlimsettFrame frame;
    EXPECT_EQ(frame.DocumentTitle(), "[ " + data.string() + " ] ");
    EXPECT_EQ(frame.DataFormat()->currentText(), "Holvex01");
    EXPECT_EQ(ListedNames(*frame.DataView()), (std::vector<std::string>{"a.dml", "b.dml"}));

    // The tree is open down to the folder and selects it.
    QTreeWidgetItem* current = frame.DirView()->Tree()->currentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->text(0), "day 1");

    frame.OnDataFormatChanged(2);
    EXPECT_EQ(ListedNames(*frame.DataView()), (std::vector<std::string>{"c.dmm"}));
    frame.OnDataFormatChanged(6);
    EXPECT_EQ(ListedNames(*frame.DataView()),
              (std::vector<std::string>{"a.dml", "b.dml", "c.dmm"}));

    // A folder chosen in the tree lists there and names the caption.
    QTreeWidgetItem* sub = frame.DirView()->OpenTo((data / "sub").string());
    ASSERT_NE(sub, nullptr);
    frame.DirView()->ChooseItem(sub);
    EXPECT_EQ(frame.DataView()->Folder(), (data / "sub").string());
    EXPECT_TRUE(frame.DataView()->Model()->Rows().empty());
    EXPECT_EQ(frame.DocumentTitle(), "[ " + (data / "sub").string() + " ] ");

    frame.close();
    EXPECT_EQ(viewer::ReadStartFolder(), (data / "sub").string());
    EXPECT_EQ(viewer::ReadDataKind(), 6);
}

// The "Drive" list names each volume as a drive, "[- <root> -]", the
// folder's own selected; choosing another rebuilds the tree there and leaves
// the list on its folder.
TEST_F(GlimsettTest, DriveListNamesEachVolumeAndChangesOnlyTheTree)
{
    CGlimsettFrame frame;
    QComboBox& drives = *frame.DirView()->Volumes();
    ASSERT_GE(drives.count(), 1);
    EXPECT_EQ(drives.itemText(0), "[- / -]");
    for (int i = 0; i < drives.count(); ++i) {
        const QString t = drives.itemText(i);
        EXPECT_TRUE(t.startsWith("[- /") && t.endsWith(" -]")) << t.toStdString();
    }
    // The selected entry is the longest volume root in front of the folder.
    const QString selected = drives.currentText();
    ASSERT_TRUE(selected.startsWith("[- ") && selected.endsWith(" -]"));
    const QString root = selected.mid(3, selected.size() - 6);
    EXPECT_TRUE(QString::fromStdString(data.string()).startsWith(root)) << root.toStdString();

    emit drives.activated(0);
    QTreeWidget& tree = *frame.DirView()->Tree();
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), "/");
    EXPECT_EQ(frame.DataView()->Folder(), data.string());
    EXPECT_EQ(ListedNames(*frame.DataView()), (std::vector<std::string>{"a.dml", "b.dml"}));
}

// The drive list is made afresh when it drops down: entries gone stale (here
// emptied) come back, the folder's volume selected.
TEST_F(GlimsettTest, DriveListIsMadeAfreshWhenItDropsDown)
{
    CGlimsettFrame frame;
    frame.show();
    QComboBox& drives = *frame.DirView()->Volumes();
    ASSERT_TRUE(guitest::WaitFor([&] { return drives.isVisible(); }));
    const QString selected = drives.currentText();
    const int count = drives.count();
    drives.clear();
    ASSERT_EQ(drives.count(), 0);
    QTest::mouseClick(&drives, Qt::LeftButton);
    EXPECT_EQ(drives.count(), count);
    EXPECT_EQ(drives.currentText(), selected);
    drives.hidePopup();
}

TEST_F(GlimsettTest, StatusBarHasTheLockKeyPanes)
{
    CGlimsettFrame frame;
    frame.resize(1180, 600);
    frame.show();
    ASSERT_TRUE(guitest::WaitFor([&] { return frame.statusBar()->isVisible(); }));
    guitest::ExpectLockKeyPanesOff(*frame.statusBar());
}

TEST_F(GlimsettTest, KindOutsideTheTableShowsNoEntryAndNoRows)
{
    viewer::WriteDataKind(9);
    CGlimsettFrame frame;
    EXPECT_EQ(frame.DataFormat()->currentIndex(), -1);
    EXPECT_TRUE(frame.DataView()->Model()->Rows().empty());
}

TEST_F(GlimsettTest, DragCarriesTheDisplayValuesFirstThenTheSelectedRows)
{
    CGlimsettFrame frame;
    CDataView& list = *frame.DataView();
    list.SortByColumn(viewer::kColName);  // b.dml, a.dml
    list.SelectRow(0);
    list.SelectRow(1, true);
    std::unique_ptr<QMimeData> mime(list.BuildDragData());
    const fs::path gainInf = folders::UserSetupFolder() / "gainInf.txt";
    EXPECT_EQ(LocalFiles(*mime),
              (std::vector<std::string>{gainInf.string(), (data / "b.dml").string(),
                                        (data / "a.dml").string()}));
    EXPECT_EQ(testenv::ReadFile(gainInf), "5,50,50,1,0,0\r\n");

    // Values the user set in the preview travel with the next drag.
    frame.PreviewView()->Preview().SetAutoSet(false);
    frame.PreviewView()->Edit(0)->setText("100");
    frame.PreviewView()->Edit(1)->setText("7");
    std::unique_ptr<QMimeData> again(list.BuildDragData());
    EXPECT_EQ(testenv::ReadFile(gainInf), "100,7,50,1,0,0\r\n");
}

TEST_F(GlimsettTest, DropCopiesTheSetsOfTheShownKindAndIgnoresItsOwnRows)
{
    testenv::TempDir other;
    viewerfx::WriteDml(other / "x.dml", 5, 0, 1, 0, "");
    viewerfx::WriteDmm(other / "y.dmm", 5, 8, 8, 1, "");
    CGlimsettFrame frame;
    CDataView& list = *frame.DataView();

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString((other / "x.dml").string())),
                  QUrl::fromLocalFile(QString::fromStdString((other / "y.dmm").string()))});
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The list's drop handler, as the window system's drop calls it.
    struct DropList : CDataView {
        using CDataView::dropEvent;
    };
    static_cast<DropList&>(list).dropEvent(&drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_TRUE(fs::exists(data / "x.dml"));
    EXPECT_FALSE(fs::exists(data / "y.dmm"));
    EXPECT_EQ(ListedNames(list), (std::vector<std::string>{"a.dml", "b.dml", "x.dml"}));
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(GlimsettTest, PreviewOfADoubleClickedFile)
{
    viewerfx::TiffLayout s;
    s.w = 32;
    s.h = 24;
    s.pages = 30;
    s.value = [](int page, int i) { return std::uint16_t(page == 0 ? 500 : 600 + page + i % 7); };
    viewerfx::WriteTiff(data / "stack.tif", s);
    CGlimsettFrame frame;
    frame.OnDataFormatChanged(5);
    ASSERT_EQ(frame.DataView()->Model()->Rows().size(), 1u);
    frame.OnFileChosen(frame.DataView(), (data / "stack.tif").string());

    CGlimsettView& pane = *frame.PreviewView();
    EXPECT_TRUE(pane.Preview().LastLoadOk());
    EXPECT_EQ(pane.FrameBar()->maximum(), 28);
    EXPECT_FALSE(pane.DualGroup()->isEnabled());
    EXPECT_EQ(pane.Edit(3)->text().toInt(), pane.Preview().GetGainInfo().imageOffset);
    EXPECT_TRUE(pane.Edit(0)->isReadOnly());

    const QImage shot = pane.Canvas()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(viewer::kPreviewWidth - 3, viewer::kPreviewHeight - 3),
              QColor(192, 192, 192));
    EXPECT_NE(shot.pixelColor(30 + 10, 20 + 10), QColor(192, 192, 192));
    EXPECT_TRUE(pane.FrameBar()->isEnabled());

    // A file that cannot be read: its message, the empty frame, no stepping.
    testenv::WriteFile(data / "broken.tif", "II*");
    frame.OnFileChosen(frame.DataView(), (data / "broken.tif").string());
    EXPECT_FALSE(pane.Preview().LastLoadOk());
    EXPECT_FALSE(pane.FrameBar()->isEnabled());
    EXPECT_FALSE(messages.Messages().empty());
    const QImage empty = pane.Canvas()->grab().toImage();
    EXPECT_EQ(empty.pixelColor(30 + 10, 20 + 10), QColor(192, 192, 192));
}

// The camera buttons of a two-camera recording read the file again once: a
// file that fails meanwhile shows its messages once, as any failed read.
TEST_F(GlimsettTest, ACameraButtonReadsTheFileOnce)
{
    viewerfx::TiffLayout s;
    s.w = 16;
    s.h = 12;
    s.pages = 5;
    s.value = [](int page, int i) { return std::uint16_t(500 + page + i % 5); };
    const fs::path file = data / "cams.tif";
    viewerfx::WriteTiff(file, s);
    CGlimsettFrame frame;
    frame.OnDataFormatChanged(5);
    frame.OnFileChosen(frame.DataView(), file.string());
    CGlimsettView& pane = *frame.PreviewView();
    ASSERT_TRUE(pane.Preview().LastLoadOk());

    testenv::WriteFile(file, "II*");
    messages.Clear();
    pane.LoadPreview(file.string());
    const std::vector<std::string> once = messages.Messages();
    ASSERT_FALSE(once.empty());

    // The buttons as a two-camera recording offers them (a failed read
    // turns them off again).
    const auto buttons = pane.DualGroup()->findChildren<QRadioButton*>();
    ASSERT_EQ(buttons.size(), 2);
    for (QRadioButton* b : {buttons[1], buttons[0]}) {
        SCOPED_TRACE(b->text().toStdString());
        pane.DualGroup()->setEnabled(true);
        messages.Clear();
        b->click();
        EXPECT_EQ(messages.Messages(), once);
    }
    EXPECT_EQ(pane.Preview().Camera(), 1);
    EXPECT_FALSE(pane.Preview().LastLoadOk());
}

// The toolbar's print button (Ctrl+P) prints the pane, which draws nothing on
// a printer: one empty page, even with a file loaded.
TEST_F(GlimsettTest, PrintingThePreviewGivesOneEmptyPage)
{
    CGlimsettFrame frame;
    QAction* print = frame.findChild<QAction*>("print");
    ASSERT_NE(print, nullptr);
    EXPECT_TRUE(print->isEnabled());
    EXPECT_EQ(print->shortcut(), QKeySequence("Ctrl+P"));

    viewerfx::WriteDml(data / "p.dml", 20, 0, 4, 0, "p");
    frame.OnFileChosen(frame.DataView(), (data / "p.dml").string());
    testenv::TempDir out;
    const fs::path pdf = out / "page.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    frame.PreviewView()->Print(printer);
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    EXPECT_NE(bytes.find("/Count 1"), std::string::npos);
    EXPECT_EQ(bytes.find("/Subtype /Image"), std::string::npos);
}

TEST_F(GlimsettTest, RenameDialogRefusesEmptyAndInvalidNames)
{
    CDlgRename dlg("run1");
    dlg.NewNameEdit()->setText("");
    dlg.accept();
    dlg.NewNameEdit()->setText("a/b");
    dlg.accept();
    EXPECT_EQ(messages.Messages(),
              (std::vector<std::string>{"ERROR: Please input new name! ",
                                        "ERROR: The Invalid character is used! "}));
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    dlg.NewNameEdit()->setText("run2");
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.NewName(), "run2");
}

TEST_F(GlimsettTest, HeaderWindowsAndDeleteOfTheSelectedRows)
{
    CGlimsettFrame frame;
    CDataView& list = *frame.DataView();
    ASSERT_EQ(ListedNames(list), (std::vector<std::string>{"a.dml", "b.dml"}));
    list.OnDisplayHeader(0);
    auto windows = list.findChildren<CDlgHeaderInfo*>();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_GT(windows[0]->Lines()->count(), 0);
    EXPECT_EQ(windows[0]->windowTitle().toStdString(), (data / "a.dml").string() + " Header");
    // OK closes and removes it.
    emit windows[0]->closedByOk(windows[0]);
    ASSERT_TRUE(guitest::WaitFor([&] { return list.findChildren<CDlgHeaderInfo*>().isEmpty(); }));

    frame.OnDataFormatChanged(6);
    testenv::WriteFile(data / "t.tif", "II*");
    list.ListFolder();
    messages.Clear();
    const auto names = ListedNames(list);
    const int tif = int(std::find(names.begin(), names.end(), "t.tif") - names.begin());
    list.OnDisplayHeader(tif);
    EXPECT_EQ(messages.Messages().back(), "Sorry! cannnot display now ");

    messages.Clear();
    messages.QueueAnswer(msg::Answer::Ok);
    list.SelectRow(0);  // a.dml
    list.OnDelete();
    EXPECT_FALSE(fs::exists(data / "a.dml"));
    EXPECT_EQ(messages.Messages()[0], "Delete OK? \n" + (data / "a.dml").string() + "\n");
    const auto left = ListedNames(list);
    EXPECT_EQ(std::count(left.begin(), left.end(), "a.dml"), 0);
}

TEST_F(GlimsettTest, StartFolderArgumentIsStoredOnlyWhenItExists)
{
    struct Case {
        std::vector<std::string> args;
        std::string shown;    // the caption's folder
        std::string message;  // "" when none
    };
    const std::string root_ = folders::DataRoot().string();
    const std::string missing = (data / "gone").string();
    for (const Case& c : {Case{{"-ana", "-", (data / "sub").string()}, (data / "sub").string(), ""},
                          Case{{"-ana", "-", missing}, root_, " Folder Not Found : " + missing},
                          Case{{"-ana", "-", (data / "b.dml").string()}, root_,
                               " Folder Not Found : " + (data / "b.dml").string()}}) {
        SCOPED_TRACE(c.args.back());
        viewer::WriteStartFolder(data.string());
        const auto folder = viewer::GlimsettFolderArgument(c.args);
        ASSERT_TRUE(folder);
        EXPECT_EQ(viewer::TakeStartFolderArgument(*folder), c.message);
        EXPECT_EQ(viewer::ReadStartFolder(), c.shown);
        CGlimsettFrame frame;
        EXPECT_EQ(frame.DocumentTitle(), "[ " + c.shown + " ] ");
        frame.close();
        // What the next start opens: never the missing folder.
        EXPECT_EQ(viewer::ReadStartFolder(), c.shown);
    }
}

TEST_F(GlimsettTest, SecondStartHandsItsFolderToTheRunningOne)
{
    testenv::ScopedRuntimeFolder runtime;
    CLocalRequestServer requests("Glimsett");
    ASSERT_TRUE(viewer::StartSingleInstance(requests, "Glimsett", data.string()));
    CGlimsettFrame frame;
    viewer::ServeShowRequests(requests, frame,
                              [&frame](const std::string& f) { frame.ShowFolder(f); });
    auto secondStart = [](const std::string& folder) {
        return guitest::RunProgram("Glimsett", {"-ana", "-", folder});
    };

    EXPECT_EQ(secondStart((data / "sub").string()), 0);
    ASSERT_TRUE(guitest::WaitFor(
        [&] { return frame.DocumentTitle() == "[ " + (data / "sub").string() + " ] "; }));
    EXPECT_EQ(frame.DataView()->Folder(), (data / "sub").string());
    EXPECT_EQ(frame.DirView()->Tree()->currentItem()->text(0), "sub");
    EXPECT_TRUE(messages.Messages().empty());

    // A folder that does not exist: the running one says so and keeps its own.
    const std::string missing = (data / "gone").string();
    EXPECT_EQ(secondStart(missing), 0);
    ASSERT_TRUE(guitest::WaitFor([&] { return !messages.Messages().empty(); }));
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{" Folder Not Found : " + missing});
    EXPECT_EQ(frame.DataView()->Folder(), (data / "sub").string());
    frame.close();
    EXPECT_EQ(viewer::ReadStartFolder(), (data / "sub").string());
}

// F6 and Shift+F6 move the keyboard focus to the next and the previous pane
// (folders, list, preview, and round again), from the pane the user clicked
// last; the arrow keys then act in the pane that has the focus.
TEST_F(GlimsettTest, F6AndShiftF6MoveTheFocusBetweenThePanes)
{
    CGlimsettFrame frame;
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    CDataView& list = *frame.DataView();
    QTreeWidget& tree = *frame.DirView()->Tree();
    CGlimsettView& preview = *frame.PreviewView();
    const auto press = [](int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key(key), mods);
    };
    const auto paneWithFocus = [&]() -> std::string {
        QWidget* f = QApplication::focusWidget();
        if (f == &tree || tree.isAncestorOf(f))
            return "tree";
        if (f == &list || list.isAncestorOf(f))
            return "list";
        if (f == &preview || preview.isAncestorOf(f))
            return "preview";
        return "none";
    };

    // A click on the list's first row.
    ASSERT_EQ(ListedNames(list).size(), 2u);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualRect(list.Model()->index(0, 0)).center());
    ASSERT_EQ(paneWithFocus(), "list");
    ASSERT_EQ(list.currentIndex().row(), 0);

    // F6: the preview; Down there leaves the list's row alone.
    press(Qt::Key_F6);
    EXPECT_EQ(paneWithFocus(), "preview");
    press(Qt::Key_Down);
    EXPECT_EQ(list.currentIndex().row(), 0);
    // F6 again goes round to the folders, then on to the list.
    press(Qt::Key_F6);
    EXPECT_EQ(paneWithFocus(), "tree");
    press(Qt::Key_F6);
    EXPECT_EQ(paneWithFocus(), "list");
    press(Qt::Key_Down);
    EXPECT_EQ(list.currentIndex().row(), 1);

    // Shift+F6 from the list: the folders, where Down moves the tree's row.
    press(Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_EQ(paneWithFocus(), "tree");
    QTreeWidgetItem* before = tree.currentItem();
    press(Qt::Key_Down);
    EXPECT_NE(tree.currentItem(), before);
    // Shift+F6 from the folders goes round to the preview.
    press(Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_EQ(paneWithFocus(), "preview");

    // A click in the tree, then F6: the list.
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {},
                      tree.visualItemRect(tree.currentItem()).center());
    ASSERT_EQ(paneWithFocus(), "tree");
    press(Qt::Key_F6);
    EXPECT_EQ(paneWithFocus(), "list");

    // A click in the preview pane, on its picture or on its background
    // between the controls, makes it the pane F6 moves on from: the folders.
    QWidget& picture = *preview.findChild<QWidget*>("previewCanvas");
    const struct {
        const char* where;
        QWidget* widget;
        QPoint at;
    } clicks[] = {{"the picture", &picture, picture.rect().center()},
                  {"the background", &preview, QPoint(1, 1)}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.where);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          list.visualRect(list.Model()->index(0, 0)).center());
        ASSERT_EQ(paneWithFocus(), "list");
        ASSERT_EQ(c.widget->childAt(c.at), nullptr);
        QTest::mouseClick(c.widget, Qt::LeftButton, {}, c.at);
        press(Qt::Key_F6);
        EXPECT_EQ(paneWithFocus(), "tree");
    }
}

// Ctrl+N starts the document again: whatever folder and kind the panes show,
// the tree, the list and the caption go back to the stored start folder and
// the list to the stored kind; the profile is not written by it.
TEST_F(GlimsettTest, CtrlNStartsAgainAtTheStoredFolderAndKind)
{
    CGlimsettFrame frame;
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    QTreeWidget& tree = *frame.DirView()->Tree();

    struct Case {
        const char* what;
        int storedKind;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"Holvex01 stored", 1, {"a.dml", "b.dml"}},
        {"RizoVav02 stored", 2, {"c.dmm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        viewer::WriteDataKind(c.storedKind);
        // Another folder and another kind, by the tree and the combo.
        QTreeWidgetItem* sub = frame.DirView()->OpenTo((data / "sub").string());
        ASSERT_NE(sub, nullptr);
        frame.DirView()->ChooseItem(sub);
        frame.OnDataFormatChanged(6);
        ASSERT_EQ(frame.DataView()->Folder(), (data / "sub").string());
        ASSERT_EQ(frame.DocumentTitle(), "[ " + (data / "sub").string() + " ] ");

        // The key, pressed in the list.
        frame.DataView()->setFocus();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_N, Qt::ControlModifier);

        EXPECT_EQ(frame.DocumentTitle(), "[ " + data.string() + " ] ");
        EXPECT_EQ(frame.DirView()->GetPath(), data.string());
        EXPECT_EQ(frame.DataView()->Folder(), data.string());
        EXPECT_EQ(frame.DataFormat()->currentIndex(), c.storedKind);
        EXPECT_EQ(frame.GetDataKind(), c.storedKind);
        EXPECT_EQ(ListedNames(*frame.DataView()), c.rows);
        ASSERT_NE(tree.currentItem(), nullptr);
        EXPECT_EQ(tree.currentItem()->text(0), "day 1");
        EXPECT_EQ(viewer::ReadStartFolder(), data.string());
    }
}

// The spin beside each gain and offset edit answers the edit's arrow keys:
// Up raises the number by one, Down lowers it, within the spin's range, and
// the value reaches the preview; with "Auto set" on they change nothing.
TEST_F(GlimsettTest, ArrowKeysInTheGainEditsStepTheirSpins)
{
    CGlimsettFrame frame;
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    CGlimsettView& pane = *frame.PreviewView();
    const auto values = [&pane] {
        const GainInfo g = *pane.GetGainInfo();
        return std::array<int, 4>{g.monitorGain, g.imageGain, g.waveGain, g.imageOffset};
    };
    const std::array<int, 4> start = values();
    ASSERT_EQ(start, (std::array<int, 4>{5, 50, 50, 0}));

    // "Auto set" on: the edits are read-only and the keys do nothing.
    QTest::mouseClick(pane.Edit(0), Qt::LeftButton);
    QTest::keyClick(pane.Edit(0), Qt::Key_Up);
    EXPECT_EQ(pane.Edit(0)->text(), "5");

    QTest::mouseClick(pane.AutoSetBox(), Qt::LeftButton, {}, QPoint(8, pane.AutoSetBox()->height() / 2));
    ASSERT_FALSE(pane.AutoSetBox()->isChecked());
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        QLineEdit& edit = *pane.Edit(k);
        QTest::mouseClick(&edit, Qt::LeftButton);
        ASSERT_TRUE(edit.hasFocus());
        QTest::keyClick(&edit, Qt::Key_Up);
        EXPECT_EQ(edit.text().toInt(), start[std::size_t(k)] + 1);
        EXPECT_EQ(values()[std::size_t(k)], start[std::size_t(k)] + 1);
        EXPECT_EQ(pane.Spin(k)->value(), start[std::size_t(k)] + 1);
        QTest::keyClick(&edit, Qt::Key_Down);
        QTest::keyClick(&edit, Qt::Key_Down);
        EXPECT_EQ(edit.text().toInt(), start[std::size_t(k)] - 1);
        EXPECT_EQ(values()[std::size_t(k)], start[std::size_t(k)] - 1);
    }
    // At the end of its range Up changes nothing.
    pane.Edit(0)->setText("100");
    QTest::mouseClick(pane.Edit(0), Qt::LeftButton);
    QTest::keyClick(pane.Edit(0), Qt::Key_Up);
    EXPECT_EQ(pane.Edit(0)->text(), "100");
    EXPECT_EQ(pane.GetGainInfo()->monitorGain, 100);
}
