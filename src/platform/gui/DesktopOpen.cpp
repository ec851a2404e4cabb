#include "platform/gui/DesktopOpen.h"

#include <QCoreApplication>
#include <QProcess>

#include <memory>

namespace desktop {

bool OpenFile(const std::string& path, std::function<void()> failed)
{
    // Owned by the application: the launcher may outlive the window that
    // asked (a terminal editor keeps it running).
    auto* launcher = new QProcess(QCoreApplication::instance());
    launcher->setProgram(QStringLiteral("xdg-open"));
    launcher->setArguments({QString::fromStdString(path)});
    launcher->setStandardInputFile(QProcess::nullDevice());
    launcher->setProcessChannelMode(QProcess::ForwardedChannels);
    auto report = std::make_shared<std::function<void()>>(std::move(failed));
    QObject::connect(launcher, &QProcess::finished, launcher,
                     [launcher, report](int code, QProcess::ExitStatus status) {
                         if ((status != QProcess::NormalExit || code != 0) && *report)
                             (*report)();
                         launcher->deleteLater();
                     });
    launcher->start();
    if (!launcher->waitForStarted()) {
        launcher->deleteLater();
        if (*report)
            (*report)();
        return false;
    }
    return true;
}

}  // namespace desktop
