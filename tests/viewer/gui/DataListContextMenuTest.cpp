// Glimsett's data list: every item of the context menu acts on the row under
// the mouse, also after the list was sorted.
#include "viewer/gui/CGlimsettFrame.h"

#include "../ViewerFixtures.h"
#include "platform/MessageReport.h"
#include "platform/SharedSection.h"
#include "support/GuiWait.h"
#include "support/ModalDialogs.h"
#include "support/TestEnv.h"
#include "viewer/DataFileList.h"
#include "viewer/ViewerProfile.h"
#include "viewer/gui/CDataView.h"
#include "viewer/gui/ViewerDialogs.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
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
