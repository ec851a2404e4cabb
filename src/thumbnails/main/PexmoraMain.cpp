// Pexmora, the thumbnail browser.
#include "platform/LocalRequest.h"
#include "platform/Folders.h"
#include "platform/gui/QtMessagePresenter.h"
#include "thumbnails/gui/CPexmoraFrame.h"
#include "viewer/ProgramArguments.h"
#include "platform/gui/GuardedApplication.h"

#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    platform::GuardedApplication app(argc, argv);
    QApplication::setApplicationName("Pexmora");
    QApplication::setOrganizationName("Quorivantel");
    platform::InstallProgramServices("Pexmora");

    // One instance per user: a second start brings the first to the front.
    CLocalRequestServer requests("Pexmora");
    if (requests.Start() == CLocalRequestServer::Listen::AlreadyRunning) {
        localreq::Send("Pexmora", localreq::kShow, "");
        return 0;
    }

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    const std::string folder =
        viewer::PexmoraFolderArgument(args).value_or(folders::DataRoot().string());

    CPexmoraFrame frame(folder);
    requests.onShow = [&frame] {
        if (frame.isMinimized())
            frame.showNormal();
        frame.raise();
        frame.activateWindow();
    };
    frame.show();

    if (const char* ms = std::getenv("QV_AUTOCLOSE_MS"); ms && *ms)
        QTimer::singleShot(std::atoi(ms), &frame, &QWidget::close);
    return QApplication::exec();
}
