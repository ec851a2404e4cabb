/*
 * Runs a folder program from its command line to its exit code and keeps it to one instance.
 * RunFolderProgram first tries to listen for requests; if another instance is already running, it
 * sends its folder there and ends before a window is made. Otherwise it builds the window and
 * connects the server's handlers to it, so that later starts bring it forward.
 */
#include "viewer/gui/SingleInstance.h"

#include "platform/LocalRequest.h"
#include "platform/MessageReport.h"
#include "platform/gui/GuardedApplication.h"
#include "platform/gui/QtFileDialogs.h"
#include "platform/gui/QtMessagePresenter.h"
#include "viewer/ProgramArguments.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

namespace viewer {

namespace {

void BringForward(QWidget& window)
{
    // Only a minimized window is restored, so a maximized one keeps its size.
    if (window.isMinimized())
        window.showNormal();
    window.raise();
    window.activateWindow();
}

}  // namespace

bool StartSingleInstance(CLocalRequestServer& server, const std::string& program,
                         const std::optional<std::string>& folder)
{
    // Any result but AlreadyRunning lets this start go on as the running instance.
    if (server.Start() != CLocalRequestServer::Listen::AlreadyRunning)
        return true;
    localreq::Send(program, localreq::kShow, folder.value_or(std::string()));
    return false;
}

void ServeShowRequests(CLocalRequestServer& server, QWidget& window,
                       std::function<void(const std::string& folder)> showFolder)
{
    // The handlers keep a bare pointer to the window, so it has to exist for as long as requests
    // are served.
    QWidget* w = &window;
    server.onShow = [w] { BringForward(*w); };
    server.onShowFolder = [w, showFolder = std::move(showFolder)](const std::string& folder) {
        BringForward(*w);
        const std::string missing = MissingFolderMessage(folder);
        if (!missing.empty())
            msg::Report(missing);
        else if (showFolder)
            showFolder(folder);
    };
}

int RunFolderProgram(int argc, char** argv, const char* program,
                     std::optional<std::string> (*folderArgument)(const std::vector<std::string>&),
                     const std::function<FolderWindow(const std::optional<std::string>&)>& makeWindow)
{
    platform::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(program);
    QApplication::setOrganizationName("Quorivantel");
    platform::InstallProgramServices(program);

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    const std::optional<std::string> folder = folderArgument(args);

    // One instance per user: a second start hands its folder to the first.
    CLocalRequestServer requests(program);
    if (!StartSingleInstance(requests, program, folder))
        return 0;

    FolderWindow made = makeWindow(folder);
    QWidget& window = *made.window;
    filedialog::InstallQtFileDialogs(&window);
    ServeShowRequests(requests, window, made.showFolder);
    window.show();
    // The zero timer fires once the event loop runs, so the report comes after the window is
    // shown.
    if (!made.missing.empty())
        QTimer::singleShot(0, &window, [missing = made.missing] { msg::Report(missing); });

    // Unset or empty means no timer; text that is not a number reads as 0 and closes the window as
    // soon as the loop runs.
    if (const char* ms = std::getenv("QV_AUTOCLOSE_MS"); ms && *ms)
        QTimer::singleShot(std::atoi(ms), &window, &QWidget::close);
    return QApplication::exec();
}

}  // namespace viewer
