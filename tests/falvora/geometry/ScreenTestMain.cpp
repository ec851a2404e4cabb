// main() of the tests that run on an X screen of their own
// (run-on-screen.sh): the programs' own application object, font and window
// rules around the Google Test run.
//   test_window_geometry --own-clipboard TEXT
// instead owns the clipboard and the X selection with TEXT until it is ended:
// the other program a paste test pastes from.
#include "platform/gui/GuardedApplication.h"
#include "platform/gui/QtMessagePresenter.h"
#include "support/TestEnv.h"

#include <QClipboard>
#include <QString>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    platform::GuardedApplication qapp(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--own-clipboard") == 0) {
        const QString text = QString::fromUtf8(argv[2]);
        QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
        QGuiApplication::clipboard()->setText(text, QClipboard::Selection);
        std::puts("owning");
        std::fflush(stdout);
        return qapp.exec();
    }
    // No test reaches the desktop's own launcher: it would start a browser or
    // an editor that outlives the test and holds its output open. A launcher
    // that opens nothing stands first on PATH; a test of the launcher puts
    // its own before it.
    testenv::ScopedDesktopLauncher noDesktop(0);
    // The suite font and window rules of the programs.
    platform::InstallProgramServices("Falvora");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
