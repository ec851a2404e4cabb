// Falvora, the main program.
#include "app/gui/CMainFrame.h"
#include "platform/SharedSection.h"
#include "platform/gui/QtMessagePresenter.h"

#include <QApplication>
#include <QTimer>

#include <cstdlib>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Falvora");
    QApplication::setOrganizationName("Quorivantel");
    platform::InstallProgramServices("Falvora");
    // Sections of measurements left behind by a crashed run of this user.
    platform::SharedSection::CleanStaleSections();

    CMainFrame frame;
    frame.show();

    // Automated start-and-exit checks close the window after a delay.
    if (const char* ms = std::getenv("QV_AUTOCLOSE_MS"); ms && *ms)
        QTimer::singleShot(std::atoi(ms), &frame, &QWidget::close);
    return app.exec();
}
