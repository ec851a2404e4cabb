// The File menu's receivers: the command turns the switch over and starts or
// stops the receiver; a recording sent to the runtime folder's sockets lands
// on the canvas; the exit stops what still runs.
#include "StartedAppTest.h"

#include "falvora/gui/CMainFrame.h"
#include "falvora/gui/CommandActions.h"
#include "falvora/gui/PipeReceivers.h"
#include "data/CRmData.h"
#include "platform/Folders.h"
#include "support/GuiWait.h"
#include "view/CTarqoDoc.h"
#include "view/gui/CTarqoView.h"

#include "acquisition/PipeSenders.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <filesystem>

using FramePipeTest = StartedAppTest;

TEST_F(FramePipeTest, TheCommandStartsAndStopsItsReceiverAndRecordingsReachTheCanvas)
{
    CMainFrame frame;
    const std::filesystem::path folder = folders::RuntimeFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(frame.QueryCommand(ID_ACCEPT_HX02_DATA).enabled);
    EXPECT_FALSE(frame.QueryCommand(ID_ACCEPT_HX02_DATA).checked);

    ASSERT_TRUE(frame.OnCommand(ID_ACCEPT_HX02_DATA));
    EXPECT_TRUE(frame.QueryCommand(ID_ACCEPT_HX02_DATA).checked);
    EXPECT_EQ(app.m_hx02ReceiverOn, 1);
    // The menu item carries the mark of the running receiver.
    for (CommandId id : {ID_ACCEPT_SARNEX_DATA, ID_ACCEPT_HX02_DATA, ID_ACCEPT_HX05_DATA})
        EXPECT_TRUE(frame.Actions().Action(id)->isCheckable()) << id;
    EXPECT_TRUE(frame.Actions().Action(ID_ACCEPT_HX02_DATA)->isChecked());
    EXPECT_FALSE(frame.Actions().Action(ID_ACCEPT_HX05_DATA)->isChecked());
    {
        pipefx::Sender sender(folder / "Falvora02", folder / "HX02AcceptData");
        ASSERT_GE(sender.stream, 0);
        sender.Send(pipefx::HxRecording(false, {{"/runs/heart7.dmn", pipefx::Body(8, 6, 3, 1, 2)}}));
        const auto& list = frame.View()->Doc().GetDataList();
        ASSERT_TRUE(guitest::WaitFor([&] { return list.size() == 1; }, 5000));
        EXPECT_EQ(list[0]->GetPath(), "/runs/heart7.dmn");
        EXPECT_EQ(list[0]->m_info.mappingName, "heart7");
    }

    // Off: the receiver ends and its socket names go.
    ASSERT_TRUE(frame.OnCommand(ID_ACCEPT_HX02_DATA));
    EXPECT_FALSE(frame.QueryCommand(ID_ACCEPT_HX02_DATA).checked);
    EXPECT_FALSE(frame.Actions().Action(ID_ACCEPT_HX02_DATA)->isChecked());
    EXPECT_TRUE(guitest::WaitFor([&] { return !std::filesystem::exists(folder / "Falvora02"); }, 5000));

    // On again, then the exit step stops it.
    ASSERT_TRUE(frame.OnCommand(ID_ACCEPT_HX02_DATA));
    EXPECT_TRUE(std::filesystem::exists(folder / "Falvora02"));
    app.ExitInstance();
    EXPECT_FALSE(std::filesystem::exists(folder / "Falvora02"));
    EXPECT_TRUE(messages.Messages().empty());
}

// The three receivers are checked commands of the menu bar's "File(&F)" menu.
TEST_F(FramePipeTest, TheReceiverCommandsStandInTheFileMenu)
{
    CMainFrame frame;
    QMenuBar* bar = frame.menuBar();
    ASSERT_TRUE(bar);
    ASSERT_FALSE(bar->actions().isEmpty());
    QAction* file = bar->actions().front();
    EXPECT_EQ(file->text().toStdString(), "File(&F)");
    ASSERT_TRUE(file->menu());
    const QList<QAction*> items = file->menu()->actions();
    const struct {
        CommandId id;
        const char* text;
    } receivers[] = {{ID_ACCEPT_SARNEX_DATA, "Accept data from Sarnex exp"},
                     {ID_ACCEPT_HX02_DATA, "Accept data from HX02 Exp"},
                     {ID_ACCEPT_HX05_DATA, "Accept data from HX05 Exp"}};
    for (const auto& r : receivers) {
        SCOPED_TRACE(r.text);
        QAction* a = frame.Actions().Action(r.id);
        ASSERT_TRUE(a);
        EXPECT_TRUE(items.contains(a));
        EXPECT_EQ(a->text().toStdString(), r.text);
        EXPECT_TRUE(a->isCheckable());
    }
}
