// Glimsett's data list: every item of the context menu acts on the row under
// the mouse, also after the list was sorted; Return at a question that would
// replace, delete or rename files changes none.
#include "viewer/gui/CGlimsettFrame.h"

#include "../ViewerFixtures.h"
#include "platform/MessageReport.h"
#include "platform/SharedSection.h"
#include "platform/gui/QtMessagePresenter.h"
#include "support/GuiWait.h"
#include "support/ModalDialogs.h"
#include "support/RecordingPeer.h"
#include "support/TestEnv.h"
#include "viewer/DataFileList.h"
#include "viewer/ViewerProfile.h"
#include "viewer/gui/CDataView.h"
#include "viewer/gui/ViewerDialogs.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class DataListContextMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SharedSection::SetPrivateMemory(true);
        testenv::WriteFile(install.Path() / "setup" / "color.csv", "0,0,0\r\n255,255,255\r\n");
        data = root.Root() / "runs";
        fs::create_directories(data);
        // Frame counts in another order than the names.
        viewerfx::WriteDml(data / "a.dml", 40, 0, 1, 0, "");
        viewerfx::WriteDml(data / "b.dml", 10, 0, 1, 0, "");
        viewerfx::WriteDml(data / "c.dml", 30, 0, 1, 0, "");
        viewerfx::WriteDml(data / "d.dml", 20, 0, 1, 0, "");
        viewer::WriteStartFolder(data.string());
        viewer::WriteDataKind(1);
    }
    void TearDown() override { platform::SharedSection::SetPrivateMemory(false); }

    static std::vector<std::string> Names(CDataView& list)
    {
        std::vector<std::string> n;
        for (const auto& r : list.Model()->Rows()) n.push_back(r.name);
        return n;
    }

    // A right click on `row` as the window system delivers it: the press
    // (which selects the row), the context menu, the release; `item` is
    // chosen from the menu.
    static void RightClickRow(CDataView& list, int row, const QString& item)
    {
        QWidget* vp = list.viewport();
        const QPoint p = list.visualRect(list.Model()->index(row, 0)).center();
        const QPointF global = vp->mapToGlobal(QPointF(p));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(p), global, Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &press);
        guitest::WhenPopupMenu(item);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, p, global.toPoint());
        QApplication::sendEvent(vp, &menu);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p), global, Qt::RightButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &release);
    }

    testenv::ScopedDataRoot root;
    testenv::ScopedInstallFolder install;
    msg::ScopedMessageCapture messages;
    fs::path data;
};

// Every file of `folder` with its bytes.
std::map<std::string, std::string> FolderBytes(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file())
            files[e.path().filename().string()] = testenv::ReadFile(e.path());
    return files;
}

// The names of the files that `folder` holds with other bytes than
// `before`, holds in addition, or lost.
std::vector<std::string> ChangedFiles(const std::map<std::string, std::string>& before,
                                      const fs::path& folder)
{
    const auto now = FolderBytes(folder);
    std::vector<std::string> changed;
    for (const auto& [name, bytes] : now)
        if (auto was = before.find(name); was == before.end() || was->second != bytes)
            changed.push_back(name);
    for (const auto& [name, bytes] : before)
        if (!now.count(name))
            changed.push_back(name);
    return changed;
}

// While alive, the program's own message boxes are shown, and Return is
// pressed in each one as soon as it has the keyboard focus; `texts` are
// the boxes' texts in order.
class ReturnAtEveryBox {
public:
    ReturnAtEveryBox() : m_previous(msg::SetPresenter(&m_presenter))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || !box->focusWidget())
                return;
            texts.push_back(box->text().toStdString());
            guitest::KeyTo(box, Qt::Key_Return);
            if (box->isVisible()) {  // Return did not answer it: do not leave it waiting
                ADD_FAILURE() << "Return left the box open: " << texts.back();
                box->reject();
            }
        });
        m_timer.start(10);
    }
    ~ReturnAtEveryBox() { msg::SetPresenter(m_previous); }
    std::vector<std::string> texts;

private:
    platform::QtMessagePresenter m_presenter{"Glimsett"};
    msg::Presenter* m_previous;
    QTimer m_timer;
};

TEST_F(DataListContextMenu, EveryItemActsOnTheRowUnderTheMouseAfterASort)
{
    struct Case {
        const char* item;
        int row;
        // Checks what the item did to the data set `name`.
        std::function<void(CDataView&, const std::string& name)> check;
    };
    const fs::path folder = data;
    const Case cases[] = {
        {"Rename", 1,
         [&](CDataView&, const std::string& name) {
             // The dialog proposed the row's name; the row's files were renamed.
             EXPECT_FALSE(fs::exists(folder / name));
             EXPECT_TRUE(fs::exists(folder / "renamed.dml"));
         }},
        {"Display Header File", 2,
         [&](CDataView& list, const std::string& name) {
             const auto windows = list.findChildren<CDlgHeaderInfo*>();
             ASSERT_EQ(windows.size(), 1);
             EXPECT_EQ(windows[0]->windowTitle().toStdString(), (folder / name).string() + " Header");
         }},
        {"Delete", 3,
         [&](CDataView& list, const std::string& name) {
             EXPECT_FALSE(fs::exists(folder / name));
             EXPECT_EQ(Names(list).size(), 3u);
         }},
        {"Rename", 0,
         [&](CDataView&, const std::string& name) {
             EXPECT_FALSE(fs::exists(folder / name));
             EXPECT_TRUE(fs::exists(folder / "renamed.dml"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " on row " + std::to_string(c.row));
        fs::remove(data / "renamed.dml");
        for (const char* f : {"a.dml", "b.dml", "c.dml", "d.dml"})
            if (!fs::exists(data / f))
                viewerfx::WriteDml(data / f, 5, 0, 1, 0, "");
        CGlimsettFrame frame;
        frame.show();
        CDataView& list = *frame.DataView();
        list.SortByColumn(viewer::kColFrm);
        const std::vector<std::string> sorted = Names(list);
        ASSERT_EQ(sorted.size(), 4u);
        ASSERT_NE(sorted, (std::vector<std::string>{"a.dml", "b.dml", "c.dml", "d.dml"}));
        const std::string name = sorted[std::size_t(c.row)];
        list.SelectRow(0);  // another row was selected before the click
        messages.Clear();

        std::string proposed;
        if (std::string(c.item) == "Rename") {
            guitest::WhenModal<CDlgRename>([&](CDlgRename& dlg) {
                for (QLineEdit* e : dlg.findChildren<QLineEdit*>())
                    if (e->isReadOnly())
                        proposed = e->text().toStdString();
                dlg.NewNameEdit()->setText("renamed");
                dlg.accept();
            });
        }
        if (std::string(c.item) == "Delete")
            messages.QueueAnswer(msg::Answer::Ok);
        RightClickRow(list, c.row, c.item);
        guitest::WaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 2000);
        if (std::string(c.item) == "Rename")
            EXPECT_EQ(proposed, name.substr(0, name.size() - 4));
        if (std::string(c.item) == "Delete")
            EXPECT_EQ(messages.Messages().at(0), "Delete OK? \n" + (data / name).string() + "\n");
        c.check(list, name);
    }
}

// A drop onto a file of the list's folder, the rename of a Sarnex set and
// the delete of a set, a file or a .gsd with its header each ask first, with
// Cancel as the default: Return at the question leaves every file as it was.
TEST_F(DataListContextMenu, ReturnAtAQuestionThatChangesFilesChangesNothing)
{
    viewer::WriteDataKind(6);
    testenv::WriteFile(data / "run.rsh", "average=1\r\nData-File-List\r\nrun.rsm\r\nrun(0).rsd\r\n");
    testenv::WriteFile(data / "run.rsm", "image");
    testenv::WriteFile(data / "run(0).rsd", "frames");
    const std::string gsd = (data / "g.gsd").string(), gsh = (data / "g.gsh").string();
    viewerfx::WriteGsd(data / "g.gsd", gsh, 8, 8, 2, 1.0f);
    testenv::WriteFile(data / "g.gsh", "Version 2\r\n");
    testenv::TempDir other;
    viewerfx::WriteDml(other / "a.dml", 99, 0, 2, 0, "dropped");  // a.dml of the folder differs
    const std::string a = (data / "a.dml").string();
    const std::string rsh = (data / "run.rsh").string();
    const std::string rsm = (data / "run.rsm").string();
    const std::string rsd = (data / "run(0).rsd").string();

    struct Case {
        const char* what;
        std::function<void(CDataView&)> act;
        std::string question;
    };
    const auto rowOf = [](CDataView& list, const std::string& name) {
        const auto names = Names(list);
        return int(std::find(names.begin(), names.end(), name) - names.begin());
    };
    const Case cases[] = {
        {"drop onto an existing file",
         [&](CDataView& list) {
             QMimeData mime;
             mime.setUrls({QUrl::fromLocalFile(QString::fromStdString((other / "a.dml").string()))});
             const QPointF at(10, 10);
             // As the window system delivers a drop from another program.
             QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
             QApplication::sendEvent(list.viewport(), &enter);
             QDropEvent drop(at, Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
             QApplication::sendEvent(list.viewport(), &drop);
         },
         "already exits!\n" + a},
        {"Rename of a Sarnex set",
         [&](CDataView& list) {
             guitest::WhenModal<CDlgRename>([](CDlgRename& dlg) {
                 dlg.NewNameEdit()->setText("next");
                 dlg.accept();
             });
             RightClickRow(list, rowOf(list, "run.rsh"), "Rename");
         },
         "Rename All OK? \n" + rsm + "  \n" + rsd + "  \n"},
        {"Delete of a Sarnex set",
         [&](CDataView& list) { RightClickRow(list, rowOf(list, "run.rsh"), "Delete"); },
         "Delete OK? \n" + rsh + "\n" + rsm + "\n" + rsd + "\n"},
        {"Delete of a file",
         [&](CDataView& list) { RightClickRow(list, rowOf(list, "b.dml"), "Delete"); },
         "Delete OK? \n" + (data / "b.dml").string() + "\n"},
        {"Delete of a .gsd with its header",
         [&](CDataView& list) { RightClickRow(list, rowOf(list, "g.gsd"), "Delete"); },
         "Delete OK? \n" + gsd + "\n" + gsh},
    };
    const auto before = FolderBytes(data);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same folder, whatever the one before did.
        for (const auto& e : fs::directory_iterator(data))
            if (e.is_regular_file())
                fs::remove(e.path());
        for (const auto& [name, bytes] : before)
            testenv::WriteFile(data / name, bytes);
        CGlimsettFrame frame;
        frame.show();
        CDataView& list = *frame.DataView();
        auto listed = Names(list);
        std::sort(listed.begin(), listed.end());
        ASSERT_EQ(listed, (std::vector<std::string>{"a.dml", "b.dml", "c.dml", "d.dml", "g.gsd",
                                                    "run.rsh"}));
        ReturnAtEveryBox boxes;
        c.act(list);
        guitest::WaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 2000);
        EXPECT_EQ(boxes.texts, std::vector<std::string>{c.question});
        EXPECT_EQ(ChangedFiles(before, data), std::vector<std::string>{});
        EXPECT_EQ(Names(list).size(), 6u);
    }
    EXPECT_TRUE(messages.Messages().empty());
}

// Delete and Rename of a data set one of whose files is a recording another
// program holds: after the question (where there is one), a message names
// that program and the file, and nothing of the set is removed or moved.
// Once that program has ended, the same command does its work.
TEST_F(DataListContextMenu, DeleteAndRenameLeaveASetAnotherProgramHolds)
{
    viewer::WriteDataKind(6);
    testenv::WriteFile(data / "run.rsh", "average=1\r\nData-File-List\r\nrun.rsm\r\nrun(0).rsd\r\n");
    testenv::WriteFile(data / "run.rsm", "image");
    testenv::WriteFile(data / "run(0).rsd", "frames");
    viewerfx::WriteGsd(data / "g.gsd", (data / "g.gsh").string(), 8, 8, 2, 1.0f);
    testenv::WriteFile(data / "g.gsh", "Version 2\r\nDataName = g.gsd\r\n");
    const auto rowOf = [](CDataView& list, const std::string& name) {
        const auto names = Names(list);
        return int(std::find(names.begin(), names.end(), name) - names.begin());
    };
    const auto rename = [&](CDataView& list, const std::string& name, const char* to) {
        guitest::WhenModal<CDlgRename>([to](CDlgRename& dlg) {
            dlg.NewNameEdit()->setText(to);
            dlg.accept();
        });
        RightClickRow(list, rowOf(list, name), "Rename");
    };
    struct Case {
        const char* what;
        std::vector<std::string> held;  // the files the other program holds
        std::string refused;            // the file the message names
        bool asks;                      // a question comes first
        std::function<void(CDataView&)> act;
        std::vector<std::string> changedAfterwards;  // once the program has ended
    };
    const Case cases[] = {
        {"Delete of a .gsd held with its header", {"g.gsd", "g.gsh"}, "g.gsd", true,
         [&](CDataView& list) { RightClickRow(list, rowOf(list, "g.gsd"), "Delete"); },
         {"g.gsd", "g.gsh"}},
        {"Delete of a .gsd whose header is held", {"g.gsh"}, "g.gsh", true,
         [&](CDataView& list) { RightClickRow(list, rowOf(list, "g.gsd"), "Delete"); },
         {"g.gsd", "g.gsh"}},
        {"Rename of a .gsd", {"g.gsd"}, "g.gsd", false, [&](CDataView& list) { rename(list, "g.gsd", "h"); },
         {"g.gsd", "g.gsh", "h.gsd", "h.gsh"}},
        {"Delete of a Sarnex set with a held data file", {"run(0).rsd"}, "run(0).rsd", true,
         [&](CDataView& list) { RightClickRow(list, rowOf(list, "run.rsh"), "Delete"); },
         {"run(0).rsd", "run.rsh", "run.rsm"}},
        {"Rename of a Sarnex set with a held reference", {"run.rsm"}, "run.rsm", true,
         [&](CDataView& list) { rename(list, "run.rsh", "next"); },
         {"next(0).rsd", "next.rsh", "next.rsm", "run(0).rsd", "run.rsh", "run.rsm"}},
        {"Delete of a file", {"b.dml"}, "b.dml", true,
         [&](CDataView& list) { RightClickRow(list, rowOf(list, "b.dml"), "Delete"); }, {"b.dml"}},
        {"Rename of a file", {"b.dml"}, "b.dml", false, [&](CDataView& list) { rename(list, "b.dml", "e"); },
         {"b.dml", "e.dml"}},
    };
    const auto before = FolderBytes(data);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(data))
            if (e.is_regular_file())
                fs::remove(e.path());
        for (const auto& [name, bytes] : before)
            testenv::WriteFile(data / name, bytes);
        std::vector<std::string> held;
        for (const std::string& h : c.held) held.push_back((data / h).string());
        {
            testenv::RecordingPeer peer(held);
            ASSERT_TRUE(peer.Ready());
            CGlimsettFrame frame;
            frame.show();
            messages.Clear();
            if (c.asks)
                messages.QueueAnswer(msg::Answer::Ok);
            c.act(*frame.DataView());
            guitest::WaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 2000);
            const auto shown = messages.Messages();
            ASSERT_EQ(shown.size(), c.asks ? 2u : 1u);
            EXPECT_EQ(shown.back(), "Error[VIEW 0189]: The file is a recording open in recording_peer (process " +
                                        std::to_string(peer.Pid()) + ")! Nothing is written.\n" +
                                        (data / c.refused).string());
            EXPECT_EQ(ChangedFiles(before, data), std::vector<std::string>{});
        }
        // The program has ended: the set is deleted or renamed.
        CGlimsettFrame frame;
        frame.show();
        messages.Clear();
        if (c.asks)
            messages.QueueAnswer(msg::Answer::Ok);
        c.act(*frame.DataView());
        guitest::WaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 2000);
        EXPECT_EQ(messages.Messages().size(), c.asks ? 1u : 0u);
        auto changed = ChangedFiles(before, data);
        std::sort(changed.begin(), changed.end());
        EXPECT_EQ(changed, c.changedAfterwards);
    }
}

TEST_F(DataListContextMenu, TheMenuKeyActsOnTheCurrentRow)
{
    CGlimsettFrame frame;
    frame.show();
    CDataView& list = *frame.DataView();
    list.SortByColumn(viewer::kColFrm);
    const std::string name = Names(list)[2];
    list.setCurrentIndex(list.Model()->index(2, 0));
    guitest::WhenPopupMenu("Display Header File");
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5),
                          list.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&list, &key);
    const auto windows = list.findChildren<CDlgHeaderInfo*>();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows[0]->windowTitle().toStdString(), (data / name).string() + " Header");
}

}  // namespace

// "Display Header File" hands the header text to the desktop's launcher; a
// launcher that is missing, finds no program for the file or cannot start
// the one it found is an editor that cannot be started.
TEST_F(DataListContextMenu, DisplayHeaderFileSaysWhenNoEditorCanBeStarted)
{
    viewerfx::WriteGsd(data / "heart.gsd", (data / "heart.gsh").string(), 8, 6, 4, 1.0f);
    testenv::WriteFile(data / "heart.gsh", "Falvora Version 16.04.20\r\n");
    viewer::WriteDataKind(3);
    struct Case {
        const char* what;
        int exitCode;
        bool present;
        bool opened;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {"the desktop opens it", 0, true, true, {}},
        {"no program for the file", 3, true, true, {"エディタを起動できません"}},
        {"the program found cannot start", 4, true, true, {"エディタを起動できません"}},
        {"no launcher at all", 0, false, false, {"エディタを起動できません"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        msg::ScopedMessageCapture messages;
        testenv::ScopedDesktopLauncher launcher(c.exitCode, c.present);
        CGlimsettFrame frame;
        frame.show();
        CDataView& list = *frame.DataView();
        ASSERT_EQ(Names(list), std::vector<std::string>{"heart.gsd"});
        list.setCurrentIndex(list.Model()->index(0, 0));
        guitest::WhenPopupMenu("Display Header File");
        QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5), list.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&list, &key);
        // The launcher's end is reported when it comes: wait until it ended.
        ASSERT_TRUE(guitest::WaitForChildProcesses());
        QCoreApplication::processEvents();
        EXPECT_EQ(messages.Messages(), c.messages);
        if (c.opened)
            EXPECT_EQ(launcher.Opened(), std::vector<std::string>{(data / "heart.gsh").string()});
    }
}
