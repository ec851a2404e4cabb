// Pexmora, the thumbnail browser.
#include "platform/LocalRequest.h"
#include "platform/MessageReport.h"
#include "platform/gui/GuardedApplication.h"
#include "platform/gui/QtMessagePresenter.h"
#include "thumbnails/gui/CPexmoraFrame.h"
#include "viewer/ProgramArguments.h"
#include "viewer/gui/SingleInstance.h"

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

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    const std::optional<std::string> argument = viewer::PexmoraFolderArgument(args);

    // One instance per user: a second start hands its folder to the first.
    CLocalRequestServer requests("Pexmora");
    if (!viewer::StartSingleInstance(requests, "Pexmora", argument))
        return 0;

    // A folder that does not exist is reported; the browser shows the data root.
    const viewer::StartFolder start = viewer::PexmoraStartFolder(argument);
    const std::string missing = start.message;

    CPexmoraFrame frame(start.folder);
    viewer::ServeShowRequests(requests, frame,
                              [&frame](const std::string& f) { frame.ShowFolder(f); });
    frame.show();
    if (!missing.empty())
        QTimer::singleShot(0, &frame, [missing] { msg::Report(missing); });

    if (const char* ms = std::getenv("QV_AUTOCLOSE_MS"); ms && *ms)
        QTimer::singleShot(std::atoi(ms), &frame, &QWidget::close);
    return QApplication::exec();
}
