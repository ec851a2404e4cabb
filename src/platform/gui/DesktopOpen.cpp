#include "platform/gui/DesktopOpen.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>
#include <memory>

namespace desktop {

namespace {

// xdg-open's own exit codes: 1 a wrong command line, 2 no such file, 3 no
// program for the file, 4 the program it ran failed, 5 and 6 no permission.
// Any other code is the status of a program it ran, passed on.
constexpr int kProgramFailed = 4;

bool OwnFailure(int code) { return code >= 1 && code <= 6 && code != kProgramFailed; }

// The launcher's last line of error output, trimmed.
QByteArray LastLine(const QByteArray& text)
{
    const QList<QByteArray> lines = text.trimmed().split('\n');
    return lines.isEmpty() ? QByteArray() : lines.back().trimmed();
}

// Code 4 covers both a program that could not be started and a program that
// ran, showed the file and then ended with a failure (the generic desktop's
// launcher waits for its program: a browser the user kills ends it with 4).
// Only the first is a failure to show the file. It is the launcher's last
// word: the shell's "x-terminal-emulator: not found" (or "Permission
// denied", "cannot execute") or a desktop opener's "No application ...";
// a program ended by a signal leaves the shell's "Terminated" instead.
bool ProgramNotStarted(const QByteArray& errorOutput)
{
    const QByteArray last = LastLine(errorOutput).toLower();
    for (const char* said : {"not found", "permission denied", "cannot execute", "no application"})
        if (last.contains(said))
            return true;
    return false;
}

}  // namespace

bool OpenFile(const std::string& path, std::function<void()> failed)
{
    // Owned by the application: the launcher may outlive the window that
    // asked (it waits for a browser or a terminal editor).
    auto* launcher = new QProcess(QCoreApplication::instance());
    launcher->setProgram(QStringLiteral("xdg-open"));
    launcher->setArguments({QString::fromStdString(path)});
    launcher->setStandardInputFile(QProcess::nullDevice());
    launcher->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    auto report = std::make_shared<std::function<void()>>(std::move(failed));
    // Its error output still reaches ours; the tail is kept to be judged.
    auto said = std::make_shared<QByteArray>();
    QObject::connect(launcher, &QProcess::readyReadStandardError, launcher, [launcher, said] {
        const QByteArray chunk = launcher->readAllStandardError();
        std::fwrite(chunk.constData(), 1, std::size_t(chunk.size()), stderr);
        std::fflush(stderr);
        said->append(chunk);
        constexpr qsizetype kKept = 4096;
        if (said->size() > kKept)
            said->remove(0, said->size() - kKept);
    });
    QObject::connect(launcher, &QProcess::finished, launcher,
                     [launcher, report, said](int code, QProcess::ExitStatus status) {
                         const QByteArray rest = launcher->readAllStandardError();
                         std::fwrite(rest.constData(), 1, std::size_t(rest.size()), stderr);
                         said->append(rest);
                         // A launcher ended by a signal, or by its program's own
                         // status, has not said that it failed.
                         const bool notShown =
                             status == QProcess::NormalExit &&
                             (OwnFailure(code) || (code == kProgramFailed && ProgramNotStarted(*said)));
                         if (notShown && *report)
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
