#include "viewer/gui/SingleInstance.h"

#include "platform/LocalRequest.h"
#include "platform/MessageReport.h"
#include "viewer/ProgramArguments.h"

#include <QWidget>

namespace viewer {

namespace {

void BringForward(QWidget& window)
{
    if (window.isMinimized())
        window.showNormal();
    window.raise();
    window.activateWindow();
}

}  // namespace

bool StartSingleInstance(CLocalRequestServer& server, const std::string& program,
                         const std::optional<std::string>& folder)
{
    if (server.Start() != CLocalRequestServer::Listen::AlreadyRunning)
        return true;
    localreq::Send(program, localreq::kShow, folder.value_or(std::string()));
    return false;
}

void ServeShowRequests(CLocalRequestServer& server, QWidget& window,
                       std::function<void(const std::string& folder)> showFolder)
{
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

}  // namespace viewer
