// The main frame's menu, toolbars, status prompts, splash and command
// routing, and the application's own commands with their dialogs (About,
// Open, New, Canvas Size, User Select, Memory Control, the mode switches,
// help) and the chooser of the user program.
#include "support/LinkTestSupport.h"
#include "StartedAppTest.h"
#include "CanvasMeasurement.h"
#include "support/GuiInput.h"
#include "support/GuiWait.h"
#include "support/ModalDialogs.h"

#include "app/CTarqoApp.h"
#include "app/ToolbarStateFile.h"
#include "falvora/gui/CAboutDlg.h"
#include "falvora/gui/CDlgCanvasSize.h"
#include "falvora/gui/CDlgCustomToolBar.h"
#include "falvora/gui/CDlgFolder.h"
#include "falvora/gui/CDlgMemory.h"
#include "falvora/gui/CDlgUserApp.h"
#include "falvora/gui/CDlgUserSelect.h"
#include "falvora/gui/CMainFrame.h"
#include "falvora/gui/CMenuBitmap.h"
#include "falvora/gui/CSplashWnd.h"
#include "falvora/gui/CommandActions.h"
#include "falvora/gui/CommandPictures.h"
#include "falvora/gui/MainToolBar.h"
#include "canvas/CRmText.h"
#include "platform/FileDialogs.h"
#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "platform/Profile.h"
#include "support/TestEnv.h"
#include "view/CanvasFile.h"
#include "view/gui/CCanvasDocument.h"
#include "view/gui/CDlgCanvasMap.h"
#include "view/gui/CDlgSelectCanvasPage.h"
#include "view/gui/CTarqoView.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <QCursor>
#include <QKeyEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using linktest::WaitFor;

namespace {

using guitest::ChooseFile;
using guitest::WhenModal;

int CountItems(const std::vector<QToolBar*>& bars, bool separators)
{
    int n = 0;
    for (QToolBar* tb : bars)
        for (QAction* a : tb->actions()) n += a->isSeparator() == separators;
    return n;
}

// A started application object on a temporary data root and profile.
using FrameCommandsTest = StartedAppTest;

TEST_F(FrameCommandsTest, MenuDefaultToolbarPicturesAndPrompts)
{
    CMainFrame frame;
    // The main menu with the popups of the command table.
    QMenuBar* bar = frame.menuBar();
    ASSERT_TRUE(bar);
    ASSERT_EQ(bar->actions().size(), int(MainMenu().size()));
    EXPECT_EQ(bar->actions().front()->text(), "File(&F)");

    // No toolbar file: the default toolbar, 81 items in two rows.
    const auto bars = MainToolBar::ToolBarsOf(frame);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(CountItems(bars, false) + CountItems(bars, true), 81);
    EXPECT_EQ(CountItems(bars, true), 20);
    EXPECT_EQ(bars[0]->actions().size(), 40);
    EXPECT_TRUE(frame.toolBarBreak(bars[1]));

    // The frame's 30 pictures and the view's 30 are in the shared table, and
    // the menu items show them.
    for (const CommandPictureEntry& e : FRAME_COMMAND_PICTURES)
        EXPECT_TRUE(CMenuBitmap::Instance().FindBitmap(e.id)) << e.id;
    for (const CommandId id : VIEW_COMMAND_PICTURES)
        EXPECT_TRUE(CMenuBitmap::Instance().FindBitmap(id)) << id;
    EXPECT_FALSE(frame.Actions().Action(ID_USER_SELECT)->icon().isNull());
    EXPECT_FALSE(frame.Actions().Action(ID_MOVIE_START)->icon().isNull());

    // Pane 0: the idle prompt, the help line under the pointer, idle again.
    EXPECT_EQ(frame.PromptText(), "For Help, Press F1");
    QAction* grid = frame.Actions().Action(ID_GRID_ON_OFF);
    grid->showStatusText(&frame);
    EXPECT_EQ(frame.PromptText(), "Canvas-Grid On/Off");
    QStatusTipEvent idle{QString()};
    QApplication::sendEvent(&frame, &idle);
    EXPECT_EQ(frame.PromptText(), "For Help, Press F1");
    // Commands with a help line of their own show it, not their button's name.
    const struct {
        CommandId id;
        const char* prompt;
    } prompts[] = {
        {ID_EXPORT_WAVE_CSV, "Export CSV file of wave data"},
        {ID_EXPORT_IMAGE_CSV, "Export CSV file of Img data"},
        {ID_EXPORT_ANALOG_WAVE_CSV, "Export CSV file of analog wave data"},
        {ID_EXPORT_ROI_POINTS_CSV, "Export csv file of all region/ROI points"},
        {ID_SHOW_DF_MAP, "Show Dominant Frequency Map"},
        {ID_SHOW_CORRELATION_MAP, "show correlation map"},
    };
    for (const auto& p : prompts) {
        frame.Actions().Action(p.id)->showStatusText(&frame);
        EXPECT_EQ(frame.PromptText(), p.prompt) << p.id;
    }
    EXPECT_EQ(frame.Actions().Action(ID_WAVE_FFT)->toolTip(), "Frequency analysis by FFT");
    QApplication::sendEvent(&frame, &idle);
    // Pane 1 is left to SetStatusText.
    EXPECT_TRUE(frame.StatusText().isEmpty());

    // "Toolbar" and "Status Bar" of the View menu hide and show them.
    frame.UpdateCommandStates();
    EXPECT_TRUE(frame.Actions().Action(ID_VIEW_TOOLBAR)->isChecked());
    EXPECT_TRUE(frame.OnCommand(ID_VIEW_TOOLBAR));
    for (QToolBar* tb : MainToolBar::ToolBarsOf(frame)) EXPECT_TRUE(tb->isHidden());
    EXPECT_FALSE(frame.Actions().Action(ID_VIEW_TOOLBAR)->isChecked());
    EXPECT_TRUE(frame.OnCommand(ID_VIEW_STATUS_BAR));
    EXPECT_TRUE(frame.statusBar()->isHidden());
    EXPECT_FALSE(frame.Actions().Action(ID_VIEW_STATUS_BAR)->isChecked());
}


// A command's help line reaches pane 0 as the user meets it: with the
// pointer over its toolbar button, and with its item highlighted in each
// menu of the menu bar that holds it. The conduction velocity window's line
// is its own, not its button's name (which stays its tool tip).
TEST_F(FrameCommandsTest, PromptUnderThePointerAndInTheMenus)
{
    CMainFrame frame;
    frame.resize(1300, 700);
    frame.show();
    // A measurement on the canvas: the analysis commands are enabled (a
    // menu highlights no disabled item).
    ASSERT_TRUE(apptest::AddMeasurement(*frame.View(), "prompt", "p", 8, 6, 20,
                                        [](int k, int p) { return std::int16_t(k + p); }));
    frame.UpdateCommandStates();
    const struct {
        CommandId id;
        const char* prompt;
        const char* tip;  // its toolbar button's (nullptr: no button)
        int menus;        // the menu bar's menus that hold it
    } commands[] = {
        {ID_SHOW_CONDUCTION_VECTOR, "show conduction velocity vector",
         "Analyze-Show Conduction velocity vector", 2},
        {ID_SHOW_CORRELATION_MAP, "show correlation map", "Analyze-Show Correlation Map", 1},
        {ID_GRID_ON_OFF, "Canvas-Grid On/Off", "Canvas-Grid On/Off", 1},
        // No button; its item in "Cardio(&C)" has a text of its own.
        {ID_SHOW_DF_MAP, "Show Dominant Frequency Map", nullptr, 2},
    };
    QMenuBar* bar = frame.menuBar();
    for (const auto& c : commands) {
        SCOPED_TRACE(c.prompt);
        QToolButton* button = nullptr;
        for (QToolBar* tb : MainToolBar::ToolBarsOf(frame))
            for (QAction* a : tb->actions())
                if (!a->isSeparator() && a->data().toUInt() == c.id)
                    button = qobject_cast<QToolButton*>(tb->widgetForAction(a));
        ASSERT_EQ(button != nullptr, c.tip != nullptr);
        if (button) {
            EXPECT_EQ(button->toolTip(), c.tip);
            // The pointer over the canvas, then over the button.
            guitest::PointerTo(frame.View(), QPoint(20, 20));
            EXPECT_EQ(frame.PromptText(), "For Help, Press F1");
            guitest::PointerTo(button, button->rect().center());
            EXPECT_EQ(frame.PromptText(), c.prompt);
            guitest::PointerTo(frame.View(), QPoint(20, 20));
            EXPECT_EQ(frame.PromptText(), "For Help, Press F1");
        }

        // The item highlighted in each menu that holds it, the menu opened
        // from the menu bar.
        int menus = 0;
        for (QAction* top : bar->actions()) {
            QMenu* menu = top->menu();
            QAction* item = nullptr;
            for (QAction* a : menu ? menu->actions() : QList<QAction*>())
                if (!a->isSeparator() && !a->menu() && a->data().toUInt() == c.id)
                    item = a;
            if (!item)
                continue;
            ++menus;
            SCOPED_TRACE(top->text().toStdString());
            bar->setActiveAction(top);
            ASSERT_TRUE(WaitFor([&] { return menu->isVisible(); }));
            menu->setActiveAction(item);
            EXPECT_EQ(frame.PromptText(), c.prompt);
            menu->close();
            ASSERT_TRUE(WaitFor([&] { return !menu->isVisible(); }));
            QStatusTipEvent idle{QString()};
            QApplication::sendEvent(&frame, &idle);
        }
        EXPECT_EQ(menus, c.menus);
    }
}
TEST_F(FrameCommandsTest, UserToolbarFromTheCurrentUsersFile)
{
    ToolbarStateFile::Flags flags;
    flags.fill(1);
    ASSERT_TRUE(ToolbarStateFile::WriteForUser("ZQ", flags));
    CMainFrame frame;
    const auto bars = MainToolBar::ToolBarsOf(frame);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(CountItems(bars, false), 61);
    EXPECT_EQ(CountItems(bars, true), 18);
    EXPECT_EQ(bars[0]->actions().size(), 40);  // break after item 39
    EXPECT_EQ(bars[0]->actions().last()->data().toUInt(), ID_SHOW_ROI_WAVE_WINDOW);
    EXPECT_TRUE(frame.toolBarBreak(bars[1]));

    // The builders replace it.
    EXPECT_EQ(frame.CreateDefaultToolBar(), 1);
    EXPECT_EQ(CountItems(MainToolBar::ToolBarsOf(frame), true), 20);
    flags.fill(0);
    EXPECT_EQ(frame.CreateUserToolBar(flags), 1);
    const auto empty = MainToolBar::ToolBarsOf(frame);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_TRUE(empty[0]->actions().isEmpty());
}

TEST_F(FrameCommandsTest, CommandStatesFollowTheRulesAndUnhandledCommandsAreDisabled)
{
    CMainFrame frame;
    CommandActions& actions = frame.Actions();

    // Nobody handles these: disabled, and running them does nothing.
    for (const CommandId id : {ID_PLOQ, CommandId(12345)}) {
        actions.Action(id);
        frame.UpdateCommandStates();
        EXPECT_FALSE(frame.QueryCommand(id).handled) << id;
        EXPECT_FALSE(actions.Action(id)->isEnabled()) << id;
        EXPECT_FALSE(frame.OnCommand(id)) << id;
    }

    // The frame's own commands.
    struct Case {
        CommandId id;
        bool enabled;
        bool checked;
    };
    const Case cases[] = {
        {ID_APP_ABOUT, true, false},       {ID_FILE_OPEN, true, false},
        {ID_CANVAS_SIZE, true, false},     {ID_USER_SELECT, true, false},
        {ID_USER_SETUP_SAVE, true, false}, {ID_DATA_FULL_MODE, true, false},
        {ID_OFF_LINE_MODE, false, false},  // no camera system here
        {ID_ENG_MODE, true, false},        {ID_MEMORY_CONTROL, true, false},
    };
    for (const Case& c : cases) {
        const CMainFrame::CommandState s = frame.QueryCommand(c.id);
        EXPECT_TRUE(s.handled) << c.id;
        EXPECT_EQ(s.enabled, c.enabled) << c.id;
        EXPECT_EQ(s.checked, c.checked) << c.id;
    }

    // Without a usable user list both user commands are disabled.
    app.m_userListOk = 0;
    frame.UpdateCommandStates();
    EXPECT_FALSE(actions.Action(ID_USER_SELECT)->isEnabled());
    EXPECT_FALSE(actions.Action(ID_USER_SETUP_SAVE)->isEnabled());
    EXPECT_FALSE(frame.OnCommand(ID_USER_SELECT));
    app.m_userListOk = 1;

    // "Data full mode" toggles with its check mark.
    EXPECT_TRUE(frame.OnCommand(ID_DATA_FULL_MODE));
    EXPECT_EQ(app.m_dataFullMode, 1);
    EXPECT_TRUE(actions.Action(ID_DATA_FULL_MODE)->isChecked());
    actions.Action(ID_DATA_FULL_MODE)->trigger();  // the menu item runs the same command
    EXPECT_EQ(app.m_dataFullMode, 0);
    EXPECT_FALSE(actions.Action(ID_DATA_FULL_MODE)->isChecked());

    // "Non-Japanese OS": 0 becomes 1, anything else 0, for the next start.
    platform::Profile& profile = app.GetProfile();
    profile.WriteInt("Tarqo", "EngMode", 0);
    EXPECT_TRUE(frame.OnCommand(ID_ENG_MODE));
    EXPECT_EQ(profile.GetInt("Tarqo", "EngMode", -1), 1);
    EXPECT_EQ(app.m_engMode, 1);
    EXPECT_TRUE(actions.Action(ID_ENG_MODE)->isChecked());
    EXPECT_TRUE(frame.OnCommand(ID_ENG_MODE));
    EXPECT_EQ(profile.GetInt("Tarqo", "EngMode", -1), 0);
    EXPECT_FALSE(actions.Action(ID_ENG_MODE)->isChecked());

    // "Off Line Mode" only with a camera system; it toggles "OffLine".
    app.m_cameraSystemPresent = true;
    EXPECT_TRUE(frame.OnCommand(ID_OFF_LINE_MODE));
    EXPECT_EQ(profile.GetInt("Tarqo", "OffLine", -1), 1);
    EXPECT_TRUE(actions.Action(ID_OFF_LINE_MODE)->isChecked());
    EXPECT_TRUE(frame.OnCommand(ID_OFF_LINE_MODE));
    EXPECT_EQ(profile.GetInt("Tarqo", "OffLine", -1), 0);
    app.m_cameraSystemPresent = false;

    // The receivers' check marks come from the application.
    app.m_hx02ReceiverOn = 1;
    EXPECT_TRUE(frame.QueryCommand(ID_ACCEPT_HX02_DATA).checked);
    EXPECT_FALSE(frame.QueryCommand(ID_ACCEPT_SARNEX_DATA).checked);
    app.m_hx02ReceiverOn = 0;
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(FrameCommandsTest, AboutBoxTexts)
{
    CMainFrame frame;
    std::string caption, edition, version;
    WhenModal<CAboutDlg>([&](CAboutDlg& dlg) {
        caption = dlg.windowTitle().toStdString();
        edition = dlg.findChild<QLabel*>("1104")->text().toStdString();
        version = dlg.findChild<QLabel*>("1107")->text().toStdString();
        dlg.findChild<QPushButton*>("1")->click();
    });
    EXPECT_TRUE(frame.OnCommand(ID_APP_ABOUT));
    EXPECT_EQ(caption, "Falvora Version Information");
    EXPECT_EQ(edition, "Falvora( USB ) x64 Edition");
    EXPECT_EQ(version, "Version 16.04.20");
}

TEST_F(FrameCommandsTest, CanvasSizeAppliesTheChoiceToAppProfileAndView)
{
    CMainFrame frame;
    // The dialog's own start values and its four sizes.
    {
        CDlgCanvasSize dlg;
        EXPECT_EQ(dlg.m_sizeIndex, -1);
        EXPECT_EQ(dlg.m_pageIndex, 3);
        ASSERT_EQ(dlg.SizeList()->count(), 4);
        EXPECT_EQ(dlg.SizeList()->itemText(0), "1024 x  800  pixel ");
        EXPECT_EQ(dlg.SizeList()->itemText(2), "1600 x 1200 pixel");
        ASSERT_EQ(dlg.PageList()->count(), 10);
        // The page items stand right-aligned in three places, under their
        // labels.
        EXPECT_EQ(dlg.PageList()->itemText(0), "  1");
        EXPECT_EQ(dlg.PageList()->itemText(8), "  9");
        EXPECT_EQ(dlg.PageList()->itemText(9), " 10");
        QStringList labels;
        for (const QLabel* l : dlg.findChildren<QLabel*>()) labels << l->text();
        EXPECT_TRUE(labels.contains("Canvas Size")) << labels.join('|').toStdString();
        EXPECT_TRUE(labels.contains("Number of pages")) << labels.join('|').toStdString();
    }

    // Cancel changes nothing.
    WhenModal<CDlgCanvasSize>([](CDlgCanvasSize& dlg) {
        dlg.SizeList()->setCurrentIndex(3);
        dlg.reject();
    });
    frame.OnCanvasSize();
    EXPECT_EQ(app.GetCanvasSize(), QSize(1024, 2400));

    // The remembered index (0) and the pages (3) are shown; size index 2
    // with 5 pages gives 1600 x 6000.
    int shownSize = -2, shownPage = -2;
    WhenModal<CDlgCanvasSize>([&](CDlgCanvasSize& dlg) {
        shownSize = dlg.SizeList()->currentIndex();
        shownPage = dlg.PageList()->currentIndex();
        dlg.SizeList()->setCurrentIndex(2);
        dlg.PageList()->setCurrentIndex(4);
        dlg.findChild<QPushButton*>("1")->click();
    });
    EXPECT_TRUE(frame.OnCommand(ID_CANVAS_SIZE));
    EXPECT_EQ(shownSize, 0);
    EXPECT_EQ(shownPage, 2);
    EXPECT_EQ(app.GetCanvasSize(), QSize(1600, 6000));
    EXPECT_EQ(app.m_canvasPages, 5);
    EXPECT_EQ(app.GetProfile().GetInt("Canvas", "Width", 0), 1600);
    EXPECT_EQ(app.GetProfile().GetInt("Canvas", "Height", 0), 6000);
    EXPECT_EQ(app.GetProfile().GetInt("Canvas", "Page", 0), 5);
    EXPECT_EQ(frame.View()->CanvasWidth(), 1600);
    EXPECT_EQ(frame.View()->CanvasHeight(), 6000);

    // The next opening shows the choice made.
    WhenModal<CDlgCanvasSize>([&](CDlgCanvasSize& dlg) {
        shownSize = dlg.SizeList()->currentIndex();
        shownPage = dlg.PageList()->currentIndex();
        dlg.reject();
    });
    frame.OnCanvasSize();
    EXPECT_EQ(shownSize, 2);
    EXPECT_EQ(shownPage, 4);
}

TEST_F(FrameCommandsTest, UserSelectAddsSwitchesAndRebuildsTheToolbar)
{
    CMainFrame frame;
    frame.setWindowTitle("Canvas(ZQ) - Falvora");
    const fs::path bobData = root.Root() / "bobdata";
    fs::create_directories(bobData);
    // Bob chose the first ten functions for his toolbar.
    ToolbarStateFile::Flags bobFlags{};
    for (int j = 0; j < 10; ++j) bobFlags[std::size_t(j)] = 1;
    ASSERT_TRUE(ToolbarStateFile::WriteForUser("Bob", bobFlags));

    std::vector<std::string> listed;
    std::string shownFolder;
    WhenModal<CDlgUserSelect>([&](CDlgUserSelect& dlg) {
        EXPECT_EQ(dlg.UserNameField()->text(), "ZQ");
        EXPECT_TRUE(dlg.UserNameField()->isReadOnly());
        EXPECT_TRUE(dlg.ExportOriginal()->isChecked());
        EXPECT_TRUE(dlg.NewExportOriginal()->isChecked());
        // A new user with a folder that does not exist is refused.
        dlg.NewUserField()->setText("Bob");
        dlg.NewFolderField()->setText(QString::fromStdString((root.Root() / "none").string()));
        dlg.OnAddNewUser();
        EXPECT_EQ(dlg.UserList()->count(), 1);
        // With his folder and the "current" rule he is added.
        dlg.NewFolderField()->setText(QString::fromStdString(bobData.string()));
        dlg.NewExportCurrent()->setChecked(true);
        dlg.findChild<QPushButton*>("1232")->click();
        for (int k = 0; k < dlg.UserList()->count(); ++k)
            listed.push_back(dlg.UserList()->item(k)->text().toStdString());
        // Choosing him in the list shows his folder and rule.
        dlg.UserList()->setCurrentRow(1);
        EXPECT_EQ(dlg.UserNameField()->text(), "Bob");
        shownFolder = dlg.DataFolderField()->text().toStdString();
        EXPECT_TRUE(dlg.ExportCurrent()->isChecked());
        // The old user's file is written again when the switch happens.
        fs::remove(CTarqoApp::UserSettingsFile("ZQ"));
        dlg.findChild<QPushButton*>("1")->click();
    });
    EXPECT_TRUE(frame.OnCommand(ID_USER_SELECT));

    EXPECT_EQ(listed, (std::vector<std::string>{"ZQ", "Bob"}));
    EXPECT_EQ(shownFolder, bobData.string());
    EXPECT_EQ(app.GetCurrentUser(), "Bob");
    EXPECT_EQ(app.GetProfile().GetString("Tarqo", "CurrentUser", ""), "Bob");
    EXPECT_EQ(app.GetUserDataFolder(), bobData.string());
    EXPECT_EQ(app.m_exportToCurrentFolder, 1);
    EXPECT_TRUE(fs::exists(CTarqoApp::UserSettingsFile("ZQ")));
    EXPECT_EQ(testenv::ReadFile(CTarqoApp::UserListFile()), "ZQ\r\nBob\r\n");
    EXPECT_EQ(frame.windowTitle(), "Canvas(Bob) - Falvora");
    // Bob's toolbar: his ten functions with their four separators, one row.
    const auto bars = MainToolBar::ToolBarsOf(frame);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0]->actions().size(), 14);

    // Cancel changes nothing.
    WhenModal<CDlgUserSelect>([](CDlgUserSelect& dlg) {
        dlg.UserList()->setCurrentRow(0);
        dlg.findChild<QPushButton*>("2")->click();
    });
    frame.OnUserSelect();
    EXPECT_EQ(app.GetCurrentUser(), "Bob");
    EXPECT_TRUE(messages.Messages().size() == 1u);
    if (!messages.Messages().empty()) {
        EXPECT_EQ(messages.Messages()[0],
                  "Error[DLG 0593]: folder not exit! :" + (root.Root() / "none").string());
    }
}

// "Add New User" takes any name a file can carry and refuses, with a tag of
// its own, only names that would leave the ini folder or hide their file.
TEST_F(FrameCommandsTest, UserSelectAddsAnyNameAFileCanCarry)
{
    CMainFrame frame;
    const fs::path data = root.Root() / "labdata";
    fs::create_directories(data);
    msg::ScopedMessageCapture messages;
    struct Case {
        const char* name;
        bool added;
    };
    const Case cases[] = {{"Dr K (lab)", true}, {"a@b", true}, {"../x", false}, {".hidden", false},
                          {"a/b", false}};
    std::vector<std::string> listed;
    WhenModal<CDlgUserSelect>([&](CDlgUserSelect& dlg) {
        dlg.NewFolderField()->setText(QString::fromStdString(data.string()));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            messages.Clear();
            const int before = dlg.UserList()->count();
            dlg.NewUserField()->setText(QString::fromUtf8(c.name));
            dlg.findChild<QPushButton*>("1232")->click();
            EXPECT_EQ(dlg.UserList()->count(), before + (c.added ? 1 : 0));
            if (c.added) {
                EXPECT_TRUE(messages.Messages().empty());
                EXPECT_TRUE(fs::exists(CTarqoApp::UserSettingsFile(c.name)));
            } else {
                ASSERT_EQ(messages.Messages().size(), 1u);
                EXPECT_EQ(messages.Messages()[0].rfind(std::string("Error[DLG 0585]: The user name \"") +
                                                           c.name + "\" cannot be used: ",
                                                       0),
                          0u)
                    << messages.Messages()[0];
            }
        }
        for (int k = 0; k < dlg.UserList()->count(); ++k)
            listed.push_back(dlg.UserList()->item(k)->text().toStdString());
        dlg.findChild<QPushButton*>("2")->click();
    });
    frame.OnUserSelect();
    EXPECT_EQ(listed, (std::vector<std::string>{"ZQ", "Dr K (lab)", "a@b"}));
    EXPECT_EQ(testenv::ReadFile(CTarqoApp::UserListFile()), "ZQ\r\nDr K (lab)\r\na@b\r\n");
    EXPECT_FALSE(fs::exists(root.Root() / "x_anaini.txt"));
    EXPECT_FALSE(fs::exists(CTarqoApp::UserIniFolder() / ".hidden_anaini.txt"));
}

TEST_F(FrameCommandsTest, UserSelectCustomisesAndResetsTheShownUsersToolbar)
{
    CMainFrame frame;
    const fs::path toolbarFile = ToolbarStateFile::PathFor("ZQ");

    // OK in the toolbar dialog: the file holds the choice and the toolbar
    // changes at once.
    WhenModal<CDlgUserSelect>([](CDlgUserSelect& dlg) {
        WhenModal<CDlgCustomToolBar>([](CDlgCustomToolBar& tb) {
            for (int j = 3; j < kToolbarCommandCount; ++j)
                tb.List()->topLevelItem(j)->setCheckState(0, Qt::Unchecked);
            tb.OnApply();
        });
        dlg.OnCustomizeToolbar();
        dlg.reject();
    });
    frame.OnUserSelect();
    const auto flags = ToolbarStateFile::Read(toolbarFile);
    ASSERT_TRUE(flags);
    EXPECT_EQ((*flags)[2], 1);
    EXPECT_EQ((*flags)[3], 0);
    auto bars = MainToolBar::ToolBarsOf(frame);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0]->actions().size(), 3);

    // "Return to Default": the file goes and the default toolbar is back.
    WhenModal<CDlgUserSelect>([](CDlgUserSelect& dlg) {
        WhenModal<CDlgCustomToolBar>([](CDlgCustomToolBar& tb) {
            // The dialog starts from the user's file.
            EXPECT_EQ(tb.List()->topLevelItem(3)->checkState(0), Qt::Unchecked);
            tb.OnReturnToDefault();
        });
        dlg.OnCustomizeToolbar();
        dlg.reject();
    });
    frame.OnUserSelect();
    EXPECT_FALSE(fs::exists(toolbarFile));
    bars = MainToolBar::ToolBarsOf(frame);
    EXPECT_EQ(CountItems(bars, false) + CountItems(bars, true), 81);
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(FrameCommandsTest, ReferButtonsStartTheFolderDialogAndTakeItsChoice)
{
    const fs::path data = root.Root() / "somedata";
    const fs::path other = root.Root() / "other";
    fs::create_directories(data);
    fs::create_directories(other);
    CDlgUserSelect dlg;
    dlg.m_userName = "ZQ";
    dlg.OnInitDialog();

    // The shown user's folder: the dialog starts there.
    dlg.DataFolderField()->setText(QString::fromStdString(data.string()));
    std::string started;
    WhenModal<CDlgFolder>([&](CDlgFolder& folder) {
        started = folder.findChild<QLineEdit*>()->text().toStdString();
        folder.findChild<QLineEdit*>()->setText(QString::fromStdString(other.string()));
        folder.OnOK();
    });
    dlg.OnReferDataFolder();
    EXPECT_EQ(started.rfind(data.string(), 0), 0u) << started;
    EXPECT_EQ(dlg.DataFolderField()->text().toStdString(), other.string());

    // A new user's folder: the dialog starts in the ini folder; Cancel keeps
    // the field.
    WhenModal<CDlgFolder>([&](CDlgFolder& folder) {
        started = folder.findChild<QLineEdit*>()->text().toStdString();
        folder.reject();
    });
    dlg.OnReferNewUserFolder();
    EXPECT_EQ(started.rfind(folders::IniFolder().string(), 0), 0u) << started;
    EXPECT_TRUE(dlg.NewFolderField()->text().isEmpty());
}

TEST_F(FrameCommandsTest, UserSetupSaveWritesTheCurrentUsersFile)
{
    CMainFrame frame;
    fs::remove(CTarqoApp::UserSettingsFile("ZQ"));
    messages.QueueAnswer(msg::Answer::Yes);
    EXPECT_TRUE(frame.OnCommand(ID_USER_SETUP_SAVE));
    EXPECT_TRUE(fs::exists(CTarqoApp::UserSettingsFile("ZQ")));
    EXPECT_EQ(messages.Messages(),
              (std::vector<std::string>{"Current setting is going to be saved as [ZQ]. ",
                                        " save setup : username =ZQ"}));
}

TEST_F(FrameCommandsTest, OpenHandsTheCanvasFileOnAndRemembersTheFilter)
{
    CMainFrame frame;
    const fs::path file = root.Root() / "c1.rmg";
    testenv::WriteFile(file, "RMG");

    // A drop opens it as the canvas document, which reads the damaged file.
    frame.OnDropFiles({file.string()});
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0], "Error[VIEW 0154]:RMG File Read Error! ");
    messages.Clear();
    std::string firstFilter;
    WhenModal<QFileDialog>([&](QFileDialog& dlg) {
        firstFilter = dlg.selectedNameFilter().toStdString();
        EXPECT_EQ(dlg.windowTitle(), "Open");
        dlg.selectNameFilter("All files(*)");
        ChooseFile(dlg, file);
    });
    EXPECT_TRUE(frame.OnCommand(ID_FILE_OPEN));
    EXPECT_EQ(firstFilter, "rmg files(*.rmg *.RMG)");
    EXPECT_EQ(frame.OpenFilterIndex(), 2);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0], "Error[VIEW 0154]:RMG File Read Error! ");

    // With one, the chosen path goes there; the filter chosen last shows.
    std::vector<std::string> opened;
    CMainFrame::DataOpener opener;
    opener.openCanvas = [&](const std::string& p) { opened.push_back(p); };
    frame.SetDataOpener(opener);
    std::string secondFilter;
    WhenModal<QFileDialog>([&](QFileDialog& dlg) {
        secondFilter = dlg.selectedNameFilter().toStdString();
        ChooseFile(dlg, file);
    });
    frame.OnFileOpen();
    EXPECT_EQ(secondFilter, "All files(*)");
    EXPECT_EQ(opened, std::vector<std::string>{file.string()});

    // Cancel opens nothing.
    WhenModal<QFileDialog>([](QFileDialog& dlg) { dlg.reject(); });
    frame.OnFileOpen();
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(FrameCommandsTest, OpenGivenAnythingButACanvasFileSaysWhereRecordingsOpen)
{
    CMainFrame frame;
    std::vector<std::string> opened;
    CMainFrame::DataOpener opener;
    opener.open = [&](const std::string& p) { opened.push_back(p); };
    opener.openCanvas = [&](const std::string& p) { opened.push_back(p); };
    frame.SetDataOpener(opener);
    for (const char* name : {"rec.gsd", "stack.TIF", "run.rsh", "notes.txt", "c1.rmg.bak"}) {
        SCOPED_TRACE(name);
        messages.Clear();
        const fs::path file = root.Root() / name;
        testenv::WriteFile(file, "data");
        WhenModal<QFileDialog>([&](QFileDialog& dlg) {
            dlg.selectNameFilter("All files(*)");
            ChooseFile(dlg, file);
        });
        EXPECT_TRUE(frame.OnCommand(ID_FILE_OPEN));
        EXPECT_EQ(messages.Messages(),
                  std::vector<std::string>{CMainFrame::kOpenTakesCanvasFiles + file.string()});
    }
    EXPECT_TRUE(opened.empty());
    // A canvas file still goes to the canvas document, whatever its case.
    const fs::path canvas = root.Root() / "C2.RMG";
    testenv::WriteFile(canvas, "RMG");
    messages.Clear();
    WhenModal<QFileDialog>([&](QFileDialog& dlg) { ChooseFile(dlg, canvas); });
    frame.OnFileOpen();
    EXPECT_EQ(opened, std::vector<std::string>{canvas.string()});
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(FrameCommandsTest, NewClearsTheCanvasOnlyWithTheUsersConsentWhenChanged)
{
    CMainFrame frame;
    CTarqoView* view = frame.View();
    view->AppendText(std::make_unique<CRmText>());
    view->m_modified = 1;

    messages.QueueAnswer(msg::Answer::Cancel);
    EXPECT_TRUE(frame.OnCommand(ID_FILE_NEW));
    EXPECT_EQ(view->GetTextList().size(), 1u);
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0], "Warning : Canvas is closed without saving.");

    messages.QueueAnswer(msg::Answer::Ok);
    frame.OnFileNew();
    EXPECT_TRUE(view->GetTextList().empty());
    EXPECT_EQ(view->m_modified, 0);

    // An unchanged canvas is cleared without a question.
    view->AppendText(std::make_unique<CRmText>());
    frame.OnFileNew();
    EXPECT_TRUE(view->GetTextList().empty());
    EXPECT_EQ(messages.Messages().size(), 2u);
}

TEST_F(FrameCommandsTest, ACanvasFileOnTheCommandLineOpensAsTheDocument)
{
    CMainFrame frame;
    CTarqoView* view = frame.View();
    view->AppendText(std::make_unique<CRmText>(QPoint(10, 20), "kept"));
    const fs::path rmg = root.Root() / "start.rmg";
    ASSERT_TRUE(view::WriteCanvasFile(view->Doc(), rmg.string(), view::CanvasSettings{}));
    view->DeleteAllObjects();

    frame.OpenCanvasFile(rmg.string());
    EXPECT_TRUE(messages.Messages().empty());
    ASSERT_EQ(view->GetTextList().size(), 1u);
    EXPECT_EQ(frame.windowTitle().toStdString(),
              "start.rmg -Falvora(" + app.GetCurrentUser() + ")");
}

// The main window's title through the File commands: New, Open and a Save
// to the document's own file give "<file name> -Falvora(<user>)"; a Save As
// (also the one a Save of the untitled canvas turns into) leaves the new file
// name alone; a cancelled Save As changes nothing.
TEST_F(FrameCommandsTest, TitleAfterNewOpenSaveAndSaveAs)
{
    CMainFrame frame;
    frame.View()->AppendText(std::make_unique<CRmText>(QPoint(10, 20), "kept"));
    const std::string user = app.GetCurrentUser();
    const std::string a = (root.Root() / "a.rmg").string();
    const std::string b = (root.Root() / "b.rmg").string();
    ASSERT_TRUE(view::WriteCanvasFile(frame.View()->Doc(), a, view::CanvasSettings{}));
    const auto open = [&](const std::string& path) { frame.OpenCanvasFile(path); };
    const auto command = [&](CommandId id) { return [&frame, id] { frame.OnCommand(id); }; };
    struct Step {
        const char* what;
        std::function<void()> run;
        std::vector<std::optional<std::string>> answers;  // the file dialog's, in order
        std::string title;
        std::string path;
    };
    const Step steps[] = {
        {"start", [] {}, {}, "Untitled -Falvora(" + user + ")", ""},
        {"Save of the untitled canvas asks and saves as", command(ID_FILE_SAVE), {b}, "b.rmg", b},
        {"Save to its own file", command(ID_FILE_SAVE), {}, "b.rmg -Falvora(" + user + ")", b},
        {"New", command(ID_FILE_NEW), {}, "Untitled -Falvora(" + user + ")", ""},
        {"Save As of the untitled canvas", command(ID_FILE_SAVE_AS), {b}, "b.rmg", b},
        {"Open", [&] { open(a); }, {}, "a.rmg -Falvora(" + user + ")", a},
        {"Save As cancelled", command(ID_FILE_SAVE_AS), {std::nullopt},
         "a.rmg -Falvora(" + user + ")", a},
        {"Save As of the opened file", command(ID_FILE_SAVE_AS), {b}, "b.rmg", b},
        {"Save As to the same file", command(ID_FILE_SAVE_AS), {b}, "b.rmg", b},
        {"Save after Save As", command(ID_FILE_SAVE), {}, "b.rmg -Falvora(" + user + ")", b},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        {
            filedialog::ScopedFileAnswers answers(step.answers);
            step.run();
            EXPECT_EQ(answers.Requests().size(), step.answers.size());
        }
        EXPECT_EQ(frame.windowTitle().toStdString(), step.title);
        EXPECT_EQ(CCanvasDocument::Of(*frame.View()).PathName(), step.path);
        // Each step starts from saved work: nothing asks.
        EXPECT_TRUE(messages.Messages().empty());
    }
    EXPECT_TRUE(fs::exists(b));
}

TEST_F(FrameCommandsTest, EveryDocumentBeginsWithTheCanvasMapOpen)
{
    CMainFrame frame;
    CDlgCanvasMap& map = CDlgCanvasMap::Of(*frame.View());
    EXPECT_TRUE(map.IsOpen());
    EXPECT_TRUE(map.isVisible());

    // Closed by the user, it comes back with New and with an opened canvas.
    EXPECT_TRUE(frame.OnCommand(ID_CANVAS_MAP));
    EXPECT_FALSE(map.IsOpen());
    frame.OnFileNew();
    EXPECT_TRUE(map.IsOpen());
    map.Toggle();
    const fs::path rmg = root.Root() / "m.rmg";
    ASSERT_TRUE(view::WriteCanvasFile(frame.View()->Doc(), rmg.string(), view::CanvasSettings{}));
    frame.OpenCanvasFile(rmg.string());
    EXPECT_TRUE(map.IsOpen() && map.isVisible());
}

TEST_F(FrameCommandsTest, FileMenuShowsAndOpensFourRecentFiles)
{
    CMainFrame frame;
    const CommandId ids[] = {ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE2, ID_FILE_MRU_FILE3,
                             ID_FILE_MRU_FILE4};
    QAction* actions[4];
    for (int k = 0; k < 4; ++k) actions[k] = frame.Actions().Action(ids[k]);

    // None yet: one disabled "Recent File".
    frame.UpdateRecentFileMenu();
    frame.UpdateCommandStates();
    EXPECT_EQ(actions[0]->text(), "Recent File");
    EXPECT_TRUE(actions[0]->isVisible());
    EXPECT_FALSE(actions[0]->isEnabled());
    for (int k = 1; k < 4; ++k) EXPECT_FALSE(actions[k]->isVisible()) << k;

    // Five saves: the four last, most recent first ("&" shown as itself).
    std::vector<std::string> saved;
    for (const char* name : {"a.rmg", "b.rmg", "c&d.rmg", "e.rmg", "f.rmg"}) {
        saved.push_back((root.Root() / name).string());
        ASSERT_TRUE(CCanvasDocument::Of(*frame.View()).SaveTo(saved.back()));
    }
    frame.UpdateRecentFileMenu();
    frame.UpdateCommandStates();
    const std::vector<std::string> expected = {"&1 " + saved[4], "&2 " + saved[3],
                                               "&3 " + root.Root().string() + "/c&&d.rmg",
                                               "&4 " + saved[1]};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(actions[k]->text().toStdString(), expected[std::size_t(k)]);
        EXPECT_TRUE(actions[k]->isVisible() && actions[k]->isEnabled()) << k;
    }

    // The third entry opens its file as the document.
    EXPECT_TRUE(frame.OnCommand(ID_FILE_MRU_FILE3));
    EXPECT_EQ(CCanvasDocument::Of(*frame.View()).PathName(), saved[2]);
    EXPECT_EQ(frame.windowTitle().toStdString(), "c&d.rmg -Falvora(" + app.GetCurrentUser() + ")");
}

TEST_F(FrameCommandsTest, CanvasImageSaveOpensWithTheFilterChosenLast)
{
    CMainFrame frame;
    std::vector<filedialog::FileRequest> requests;
    std::string pattern = "*.png";
    const auto old = filedialog::SetHandler(
        [&](const filedialog::FileRequest& r) -> std::optional<filedialog::Answer> {
            requests.push_back(r);
            return filedialog::Answer{(root.Root() / "pic").string(), pattern};
        });
    // The page dialog is cancelled each time: the filter is remembered all
    // the same.
    for (const char* next : {"*.jpg", "*.bmp", ""}) {
        WhenModal<CDlgSelectCanvasPage>([](CDlgSelectCanvasPage& dlg) { dlg.reject(); });
        EXPECT_TRUE(frame.OnCommand(ID_SAVE_CANVAS_IMAGE));
        pattern = next;
    }
    filedialog::SetHandler(old);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].filter, "BMP|*.bmp|JPEG|*.jpg|PNG|*.png||");
    EXPECT_EQ(requests[0].initialName, "CanvasImage");
    EXPECT_EQ(requests[0].selectedFilter, 0);  // the first after the start
    EXPECT_EQ(requests[1].selectedFilter, 2);  // PNG
    EXPECT_EQ(requests[2].selectedFilter, 1);  // JPEG
}

// "Canvas Image Save As.." never writes over a recording on the canvas: a
// name that links to a measurement's data file, chosen in the real dialog
// (its replace question answered Yes), is refused before the page is asked
// for, and the recording and the link stay as they were.
TEST_F(FrameCommandsTest, CanvasImageSaveRefusesARecordingOnTheCanvas)
{
    CMainFrame frame;
    CRmData* d = apptest::AddMeasurement(*frame.View(), "ownrec", "a", 8, 6, 3,
                                         [](int k, int p) { return std::int16_t(k + p); });
    ASSERT_TRUE(d);
    const fs::path recording = root.Root() / "rec.tif";
    testenv::WriteFile(recording, "recorded frames");
    d->SetPath(recording.string());
    const fs::path link = root.Root() / "pic.bmp";
    fs::create_symlink(recording, link);
    msg::ScopedMessageCapture messages;
    int questions = 0;
    WhenModal<QFileDialog>([&](QFileDialog& dlg) {
        for (auto* list : dlg.findChildren<QAbstractItemView*>())
            list->clearSelection();
        dlg.findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromStdString(link.string()));
        ASSERT_TRUE(guitest::WaitFor([&] { return dlg.selectedFiles().size() == 1; }, guitest::kShowLimitMs));
        WhenModal<QMessageBox>([&](QMessageBox& box) {
            ++questions;
            box.button(QMessageBox::Yes)->click();
        });
        static_cast<QDialog&>(dlg).accept();  // OK, as the button does
    });
    bool pageAsked = false;
    QTimer page;
    QObject::connect(&page, &QTimer::timeout, [&] {
        if (auto* dlg = qobject_cast<CDlgSelectCanvasPage*>(QApplication::activeModalWidget())) {
            pageAsked = true;
            dlg->accept();
        }
    });
    page.start(20);
    EXPECT_TRUE(frame.OnCommand(ID_SAVE_CANVAS_IMAGE));
    page.stop();
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(messages.Messages(),
              (std::vector<std::string>{"Error[VIEW 0188]: The export file is the measurement's own data file! "
                                        "Nothing is written.\n" + link.string()}));
    EXPECT_FALSE(pageAsked);
    EXPECT_TRUE(testenv::ReadFile(recording) == "recorded frames");  // not a picture written through the link
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
}

TEST_F(FrameCommandsTest, MemoryControlPresetsTheDialogAndStoresItsValues)
{
    CMainFrame frame;
    app.SetMaxMemSize(512);
    int shown = 0;
    WhenModal<CDlgMemory>([&](CDlgMemory& dlg) {
        shown = dlg.m_maxMemSizeMb;
        dlg.m_maxMemSizeMb = 1024;
        dlg.m_hx02MemSize = 1024;
        dlg.accept();
    });
    EXPECT_TRUE(frame.OnCommand(ID_MEMORY_CONTROL));
    EXPECT_EQ(shown, 512);
    EXPECT_EQ(app.GetMaxMemSize(), 1024);
    EXPECT_EQ(app.GetProfile().GetInt("Tarqo", "MaxMemSize", 0), 1024);
    EXPECT_EQ(app.m_hx02MemSize, 1024);
    EXPECT_EQ(app.GetProfile().GetInt("Tarqo", "HX02MemSize", 0), 1024);
    // Offline, "DoubleDIMM" is kept in memory only.
    EXPECT_EQ(app.GetProfile().GetInt("Tarqo", "DoubleDIMM", -1), -1);
}

TEST_F(FrameCommandsTest, HelpOpensOurPageBesideTheProgram)
{
    testenv::ScopedInstallFolder install;
    CMainFrame frame;
    std::vector<QUrl> shown;
    frame.SetUrlOpener([&](const QUrl& url) {
        shown.push_back(url);
        return true;
    });

    // No page: said so.
    EXPECT_TRUE(frame.OnCommand(ID_HELP_FINDER));
    EXPECT_TRUE(shown.empty());
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_NE(messages.Messages()[0].find("help"), std::string::npos);

    // No language chosen ("EngMode" 9): the Japanese page.
    const fs::path page = install.Path() / "setup" / "help" / "Falvora.html";
    EXPECT_EQ(CMainFrame::HelpFile(), page);
    testenv::WriteFile(page, "<html></html>");
    for (const CommandId id : {ID_HELP_FINDER, ID_HELP}) frame.OnCommand(id);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], QUrl::fromLocalFile(QString::fromStdString(page.string())));
    EXPECT_EQ(messages.Messages().size(), 1u);
}

// Through the desktop's launcher: a launcher that cannot show the page (no
// browser, or none that starts) is said, when it ends.
TEST_F(FrameCommandsTest, HelpSaysWhenTheDesktopCannotShowThePage)
{
    testenv::ScopedInstallFolder install;
    const fs::path page = install.Path() / "setup" / "help" / "Falvora.html";
    testenv::WriteFile(page, "<html></html>");
    for (const int exitCode : {0, 3, 4}) {
        SCOPED_TRACE(exitCode);
        messages.Clear();
        testenv::ScopedDesktopLauncher launcher(exitCode);
        CMainFrame frame;
        frame.OnCommand(ID_HELP_FINDER);
        ASSERT_TRUE(guitest::WaitForChildProcesses());
        EXPECT_EQ(launcher.Opened(), std::vector<std::string>{page.string()});
        if (exitCode == 0)
            EXPECT_TRUE(messages.Messages().empty());
        else
            EXPECT_EQ(messages.Messages(), std::vector<std::string>{
                                               "Error[APP 0142]: The help page cannot be shown: " + page.string()});
    }
}

// The generic desktop's launcher waits for the browser it started and ends
// with a failure when the browser does: the page was shown all the same.
TEST_F(FrameCommandsTest, HelpShownIsNoFailureWhenTheBrowserEnds)
{
    testenv::ScopedInstallFolder install;
    const fs::path page = install.Path() / "setup" / "help" / "Falvora.html";
    testenv::WriteFile(page, "<html></html>");
    struct Case {
        const char* what;
        bool launcherItself;
        int signal;
    };
    for (const Case c : {Case{"the browser is killed", false, SIGTERM},
                         Case{"the browser is ended at once", false, SIGKILL},
                         Case{"the launcher itself is killed", true, SIGTERM}}) {
        SCOPED_TRACE(c.what);
        messages.Clear();
        testenv::ScopedDesktopLauncher launcher(testenv::ScopedDesktopLauncher::WaitingViewer{});
        CMainFrame frame;
        frame.OnCommand(ID_HELP_FINDER);
        ASSERT_TRUE(guitest::WaitFor([&] { return launcher.LauncherPid() > 0 && launcher.ViewerPid() > 0; }, 60000));
        ASSERT_EQ(::kill(c.launcherItself ? launcher.LauncherPid() : launcher.ViewerPid(), c.signal), 0);
        ASSERT_TRUE(guitest::WaitForChildProcesses());
        EXPECT_EQ(launcher.Opened(), std::vector<std::string>{page.string()});
        EXPECT_TRUE(messages.Messages().empty());
    }
}

TEST_F(FrameCommandsTest, HelpOpensThePageOfTheLanguageChosenAtStart)
{
    testenv::ScopedInstallFolder install;
    const fs::path help = install.Path() / "setup" / "help";
    testenv::WriteFile(help / "Falvora_e.html", "<html lang=\"en\"></html>");
    testenv::WriteFile(help / "Falvora.html", "<html lang=\"ja\"></html>");
    struct Case {
        int engMode;
        const char* page;
    };
    for (const Case c : {Case{1, "Falvora_e.html"}, Case{0, "Falvora.html"}, Case{9, "Falvora.html"},
                         Case{2, "Falvora.html"}}) {
        SCOPED_TRACE(c.engMode);
        app.GetProfile().WriteInt("Tarqo", "EngMode", c.engMode);
        app.InitSettings();  // (the bare install folder has no colour table: said so)
        messages.Clear();
        CMainFrame frame;
        std::vector<QUrl> shown;
        frame.SetUrlOpener([&](const QUrl& url) {
            shown.push_back(url);
            return true;
        });
        frame.OnCommand(ID_HELP);
        // "Non-Japanese OS" changes the page of the next start, not this one.
        frame.OnCommand(ID_ENG_MODE);
        frame.OnCommand(ID_HELP_FINDER);
        const QUrl url = QUrl::fromLocalFile(QString::fromStdString((help / c.page).string()));
        EXPECT_EQ(shown, (std::vector<QUrl>{url, url}));
        EXPECT_TRUE(messages.Messages().empty());
    }
}

// Shift+F1 and the toolbar's "Help" button start the help mode: the help
// cursor, the button pressed and pane 0's question, until the user clicks an
// object (the help, and the click does nothing else) or presses Esc (no help).
TEST_F(FrameCommandsTest, ContextHelpWaitsForTheObjectClicked)
{
    testenv::ScopedInstallFolder install;
    const fs::path page = install.Path() / "setup" / "help" / "Falvora.html";
    testenv::WriteFile(page, "<html></html>");
    CMainFrame frame;
    std::vector<QUrl> shown;
    frame.SetUrlOpener([&](const QUrl& url) {
        shown.push_back(url);
        return true;
    });
    frame.resize(1200, 900);
    frame.show();
    // The window the user works in (its keys go to its shortcuts).
    QApplication::setActiveWindow(&frame);
    ASSERT_EQ(QApplication::activeWindow(), &frame);

    // A user toolbar, whose "Help" is a check button.
    std::array<int, kToolbarCommandCount> flags;
    flags.fill(1);
    ASSERT_EQ(frame.CreateUserToolBar(flags), 1);
    QToolButton* helpButton = nullptr;
    QAction* helpAction = nullptr;
    for (QToolBar* tb : MainToolBar::ToolBarsOf(frame))
        for (QAction* a : tb->actions())
            if (!a->isSeparator() && a->data().toUInt() == ID_CONTEXT_HELP) {
                helpAction = a;
                helpButton = qobject_cast<QToolButton*>(tb->widgetForAction(a));
            }
    ASSERT_TRUE(helpButton && helpAction && helpAction->isCheckable());
    // A click on a tab of the side panel shows that page.
    QTabBar* tabs = frame.InfoView()->tabBar();
    ASSERT_GE(tabs->count(), 2);
    auto nextTab = [&] { return (tabs->currentIndex() + 1) % tabs->count(); };
    auto pane0 = [&] { return frame.findChild<QLabel*>("StatusPane0")->text().toStdString(); };
    auto cursorIsHelp = [] {
        return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WhatsThisCursor;
    };
    auto key = [&](int k, Qt::KeyboardModifiers m) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &frame;
        QKeyEvent press(QEvent::KeyPress, k, m);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, k, m);
        QApplication::sendEvent(target, &release);
    };

    struct Case {
        const char* how;
        std::function<void()> enter;
        std::function<void()> answer;
        bool help;
    };
    const Case cases[] = {
        {"Shift+F1, then a click on a tab", [&] { key(Qt::Key_F1, Qt::ShiftModifier); },
         [&] { guitest::ClickAt(tabs, tabs->tabRect(nextTab()).center()); }, true},
        {"the toolbar's Help button, then a click on the canvas", [&] { guitest::ClickAt(helpButton, helpButton->rect().center()); },
         [&] { guitest::ClickAt(frame.View()->viewport(), QPoint(300, 300)); }, true},
        {"Shift+F1, then Esc", [&] { key(Qt::Key_F1, Qt::ShiftModifier); }, [&] { key(Qt::Key_Escape, Qt::NoModifier); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        shown.clear();
        const int tabBefore = tabs->currentIndex();
        c.enter();
        ASSERT_TRUE(cursorIsHelp());
        EXPECT_TRUE(helpAction->isChecked());
        EXPECT_EQ(pane0(), "Select an object on which to get Help");
        // Entered once: the command again leaves it as it is.
        key(Qt::Key_F1, Qt::ShiftModifier);
        EXPECT_TRUE(cursorIsHelp());
        EXPECT_TRUE(helpAction->isChecked());
        QCoreApplication::processEvents();
        EXPECT_TRUE(shown.empty());

        c.answer();
        EXPECT_FALSE(helpAction->isChecked());
        EXPECT_FALSE(QApplication::overrideCursor());
        EXPECT_EQ(pane0(), IDLE_PROMPT);
        EXPECT_EQ(tabs->currentIndex(), tabBefore);  // the click did nothing else
        if (c.help) {
            ASSERT_TRUE(guitest::WaitFor([&] { return !shown.empty(); }, 60000));
            EXPECT_EQ(shown, (std::vector<QUrl>{QUrl::fromLocalFile(QString::fromStdString(page.string()))}));
        } else {
            QCoreApplication::processEvents();
            EXPECT_TRUE(shown.empty());
        }
        // Out of the mode, a click is a click again.
        const int next = nextTab();
        guitest::ClickAt(tabs, tabs->tabRect(next).center());
        EXPECT_EQ(tabs->currentIndex(), next);
        QCoreApplication::processEvents();
        EXPECT_EQ(shown.size(), c.help ? 1u : 0u);
    }
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(FrameCommandsTest, UserAppChooserListsTheProgramsOfUserApp)
{
    testenv::ScopedInstallFolder install;
    {
        // No programs: "Execute" is disabled.
        CDlgUserApp dlg;
        EXPECT_EQ(dlg.windowTitle(), "Select User Application");
        EXPECT_EQ(dlg.List()->count(), 0);
        EXPECT_FALSE(dlg.ExecuteButton()->isEnabled());
    }
    const fs::path folder = install.Path() / "UserApp";
    for (const char* name : {"beta", "alpha"}) {
        testenv::WriteFile(folder / name, "#!/bin/sh\n");
        fs::permissions(folder / name, fs::perms::owner_all);
    }
    fs::create_directories(folder / "sub");
    testenv::WriteFile(folder / "notes.txt", "not a program");

    CDlgUserApp dlg;
    ASSERT_EQ(dlg.List()->count(), 2);
    EXPECT_EQ(dlg.List()->item(0)->text(), "alpha");
    EXPECT_EQ(dlg.List()->item(1)->text(), "beta");
    EXPECT_TRUE(dlg.ExecuteButton()->isEnabled());
    dlg.List()->setCurrentRow(1);
    dlg.ExecuteButton()->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_appPath, (folder / "beta").string());

    // The chooser the frame gives the view: a double-click chooses.
    WhenModal<CDlgUserApp>(
        [](CDlgUserApp& d) { emit d.List()->itemDoubleClicked(d.List()->item(0)); });
    EXPECT_EQ(CDlgUserApp::Choose(nullptr), (folder / "alpha").string());
    WhenModal<CDlgUserApp>([](CDlgUserApp& d) { d.findChild<QPushButton*>("2")->click(); });
    EXPECT_EQ(CDlgUserApp::Choose(nullptr), "");
}

TEST_F(FrameCommandsTest, SplashShownByTheFrameSwallowsTheFirstClick)
{
    CSplashWnd::EnableSplashScreen(true);
    CMainFrame frame;
    frame.show();
    QPointer<CSplashWnd> splash = CSplashWnd::Current();
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->isVisible());

    int clicks = 0;
    auto* target = new QPushButton("b", frame.MemListView());
    target->setGeometry(5, 5, 60, 24);
    target->show();
    QObject::connect(target, &QPushButton::pressed, [&] { ++clicks; });
    const QPointF at(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
    EXPECT_TRUE(WaitFor([&] { return splash.isNull(); }, 3000));
    // The next click reaches the window.
    QMouseEvent again(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &again);
    EXPECT_EQ(clicks, 1);
    CSplashWnd::EnableSplashScreen(false);
}

}  // namespace
