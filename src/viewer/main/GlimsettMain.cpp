// Glimsett, the data-file viewer.
#include "data/DataSettings.h"
#include "platform/LocalRequest.h"
#include "platform/MessageReport.h"
#include "platform/SharedSection.h"
#include "platform/gui/GuardedApplication.h"
#include "platform/gui/QtMessagePresenter.h"
#include "viewer/ProgramArguments.h"
#include "viewer/ViewerProfile.h"
#include "viewer/gui/CGlimsettFrame.h"
#include "viewer/gui/SingleInstance.h"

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

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    const std::optional<std::string> folder = viewer::GlimsettFolderArgument(args);

    // One instance per user: a second start hands its folder to the first.
    CLocalRequestServer requests("Glimsett");
    if (!viewer::StartSingleInstance(requests, "Glimsett", folder))
        return 0;

    // The preview reads its files into private memory, without a size limit,
    // and shows the Holvex01 region inset as recorded.
    platform::SharedSection::SetPrivateMemory(true);
    SetMaxMemSizeMb(std::numeric_limits<std::int32_t>::max());
    SetDataFullMode(false);

    // A folder that does not exist is reported and never stored: the viewer
    // opens on the data root.
    const std::string missing = folder ? viewer::TakeStartFolderArgument(*folder) : "";

    CGlimsettFrame frame;
    viewer::ServeShowRequests(requests, frame,
                              [&frame](const std::string& f) { frame.ShowFolder(f); });
    frame.show();
    if (!missing.empty())
        QTimer::singleShot(0, &frame, [missing] { msg::Report(missing); });

    if (const char* ms = std::getenv("QV_AUTOCLOSE_MS"); ms && *ms)
        QTimer::singleShot(std::atoi(ms), &frame, &QWidget::close);
    return QApplication::exec();
}
