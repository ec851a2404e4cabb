// Tovrelle, the tile panel. Falvora starts it with its own arguments followed
// by "-ana" and sends it CMsg records over the tile panel link of Falvora's
// profile: the user's local socket, or TCP on 127.0.0.1 when "TilePanelPort"
// (section "Tarqo") is set.
#include "platform/TilePanelLink.h"
#include "platform/MessageReport.h"
#include "platform/Profile.h"
#include "platform/gui/QtMessagePresenter.h"
#include "tilepanel/TovrelleStart.h"
#include "tilepanel/gui/CMainFrame.h"
#include "platform/gui/GuardedApplication.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
    platform::GuardedApplication app(argc, argv);
    QApplication::setApplicationName("Tovrelle");
    QApplication::setOrganizationName("Quorivantel");
    platform::InstallProgramServices(tovrelle::APP_TITLE);
    if (!TovrelleArgumentsAccepted(args)) {
        msg::Report(" can not start! Please execute Falvora.exe");
        return 0;
    }
    const platform::Profile falvora("Falvora");
    const platform::LinkEnd end = platform::TilePanelLinkEnd(falvora);
    std::unique_ptr<tovrelle::CMainFrame> frame =
        end.IsTcp() ? std::make_unique<tovrelle::CMainFrame>(end.port)
                    : std::make_unique<tovrelle::CMainFrame>(end.socket);
    frame->show();
    // Automated start-and-exit checks close the program after a while.
    if (const char* ms = std::getenv("QV_AUTOCLOSE_MS"); ms && *ms)
        QTimer::singleShot(std::atoi(ms), &app, &QApplication::quit);
    return app.exec();
}
