// Glimsett, the data-file viewer.
#include "platform/LocalRequest.h"
#include "data/DataSettings.h"
#include "platform/SharedSection.h"
#include "platform/gui/QtMessagePresenter.h"
#include "viewer/ProgramArguments.h"
#include "viewer/ViewerProfile.h"
#include "viewer/gui/CGlimsettFrame.h"
#include "platform/gui/GuardedApplication.h"

#include <QApplication>
#include <QTimer>

#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    platform::GuardedApplication app(argc, argv);
    QApplication::setApplicationName("Glimsett");
    QApplication::setOrganizationName("Quorivantel");
    platform::InstallProgramServices("Glimsett");

    // One instance per user: a second start brings the first to the front.
    CLocalRequestServer requests("Glimsett");
    if (requests.Start() == CLocalRequestServer::Listen::AlreadyRunning) {
        localreq::Send("Glimsett", localreq::kShow, "");
        return 0;
    }

    // The preview reads its files into private memory, without a size limit,
    // and shows the Holvex01 region inset as recorded.
    platform::SharedSection::SetPrivateMemory(true);
    SetMaxMemSizeMb(std::numeric_limits<std::int32_t>::max());
    SetDataFullMode(false);

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    if (const auto folder = viewer::GlimsettFolderArgument(args))
        viewer::WriteStartFolder(*folder);

    CGlimsettFrame frame;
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
