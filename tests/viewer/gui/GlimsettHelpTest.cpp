// Glimsett's Help shows the guide shipped with the suite.
#include "viewer/gui/CGlimsettFrame.h"

#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "platform/RawFile.h"
#include "platform/SharedSection.h"
#include "support/GuiWait.h"
#include "support/TestEnv.h"
#include "viewer/DataKind.h"

#include <QAction>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <csignal>

namespace fs = std::filesystem;

namespace {

// Looks one level deep: entries of the bar's top-level menus, not the menu titles themselves or
// entries of nested submenus. The text must match exactly, so an ampersand for a mnemonic would
// count, and the first match wins.
QAction* MenuAction(QMenuBar* bar, const QString& text)
{
    for (QAction* menu : bar->actions())
        if (menu->menu())
            for (QAction* a : menu->menu()->actions())
                if (a->text() == text)
                    return a;
    return nullptr;
}

}  // namespace

TEST(GlimsettHelp, ShowsTheGuideShippedBesideTheSetupFolder)
{
    // Switched on before the frame is built and off after the inner block has destroyed it, so the
    // frame's whole life falls in one mode.
    platform::SharedSection::SetPrivateMemory(true);
    testenv::ScopedDataRoot root;
    msg::ScopedMessageCapture messages;
    testenv::ScopedDesktopLauncher shown(0);
    {
        CGlimsettFrame frame;
        QAction* help = MenuAction(frame.menuBar(), "Help");
        ASSERT_NE(help, nullptr);
        help->trigger();
        // Waits while the frame still exists, so that the launched process has ended before the
        // checks below read what it opened.
        ASSERT_TRUE(guitest::WaitForChildProcesses());
    }
    platform::SharedSection::SetPrivateMemory(false);
    // An assertion that ends the test, because the next line indexes element 0.
    ASSERT_EQ(shown.Opened().size(), 1u);
    const fs::path guide = shown.Opened()[0];
    EXPECT_EQ(guide, folders::InstallFolder() / "documents" / "ViewerGuide.htm");
    const auto text = RawFile::ReadAllText(guide);
    ASSERT_TRUE(text) << guide << " is not shipped";
    // Only the start of the title is matched, so words may follow the name.
    EXPECT_NE(text->find("<title>Glimsett"), std::string::npos);
    // It names every kind the Data Format box offers.
    for (int k = 0; k < viewer::kDataKindCount; ++k)
        EXPECT_NE(text->find(viewer::DataKindText(k)), std::string::npos) << viewer::DataKindText(k);
    EXPECT_TRUE(messages.Messages().empty());
}

// A desktop that cannot show the guide (no browser, or none that starts).
TEST(GlimsettHelp, SaysWhereTheGuideIsWhenTheDesktopCannotShowIt)
{
    platform::SharedSection::SetPrivateMemory(true);
    testenv::ScopedDataRoot root;
    msg::ScopedMessageCapture messages;
    testenv::ScopedDesktopLauncher launcher(4);
    {
        CGlimsettFrame frame;
        MenuAction(frame.menuBar(), "Help")->trigger();
        ASSERT_TRUE(guitest::WaitForChildProcesses());
    }
    platform::SharedSection::SetPrivateMemory(false);
    // Comparing the whole list also fails on a second message, not just on a missing or different
    // one.
    EXPECT_EQ(messages.Messages(), std::vector<std::string>{"Please, refer to the ViewerGuide.html"});
}


// The generic desktop's launcher waits for the browser that shows the guide;
// the browser killed later ends it with a failure, but the guide was shown.
TEST(GlimsettHelp, AGuideShownIsNoFailureWhenItsBrowserIsKilled)
{
    platform::SharedSection::SetPrivateMemory(true);
    testenv::ScopedDataRoot root;
    msg::ScopedMessageCapture messages;
    testenv::ScopedDesktopLauncher launcher(testenv::ScopedDesktopLauncher::WaitingViewer{});
    {
        CGlimsettFrame frame;
        MenuAction(frame.menuBar(), "Help")->trigger();
        // The process id must be positive before the kill: kill() with 0 would signal the test's
        // own process group.
        ASSERT_TRUE(guitest::WaitFor([&] { return launcher.ViewerPid() > 0; }, 60000));
        ASSERT_EQ(::kill(launcher.ViewerPid(), SIGTERM), 0);
        // Any message caused by the killed viewer must have had its chance to arrive before the
        // list is checked for being empty.
        ASSERT_TRUE(guitest::WaitForChildProcesses());
    }
    platform::SharedSection::SetPrivateMemory(false);
    EXPECT_EQ(launcher.Opened().size(), 1u);
    EXPECT_TRUE(messages.Messages().empty());
}
