// main() of the GUI test programs: a QApplication (offscreen platform unless
// told otherwise) around the Google Test run.
#include "platform/TextFile.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    text::KeepCNumbers();  // as the programs' application object does
    // No test reaches the desktop's own launcher: it would start a browser or
    // an editor that outlives the test and holds its output open. A launcher
    // that opens nothing stands first on PATH; a test of the launcher puts
    // its own before it.
    testenv::ScopedDesktopLauncher noDesktop(0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
