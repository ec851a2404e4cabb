#include "platform/gui/DesktopOpen.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryFile>

#include <algorithm>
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

// The tail of the launcher's error output, kept in a file: the programs it
// starts inherit that output and may write to it long after the launcher
// ended (a pipe closed under them would end them), so it is a file that
// outlives this program's interest in it.
QByteArray TailOf(QTemporaryFile& file)
{
    constexpr qint64 kKept = 4096;
    file.seek(std::max<qint64>(0, file.size() - kKept));
    return file.read(kKept);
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
    auto errors = std::make_shared<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/quorivantel-open-XXXXXX"));
    const bool kept = errors->open();
    if (kept) {
        launcher->setProcessChannelMode(QProcess::ForwardedOutputChannel);
        launcher->setStandardErrorFile(errors->fileName());
    } else {
        launcher->setProcessChannelMode(QProcess::ForwardedChannels);
    }
    auto report = std::make_shared<std::function<void()>>(std::move(failed));
    QObject::connect(launcher, &QProcess::finished, launcher,
                     [launcher, report, errors, kept](int code, QProcess::ExitStatus status) {
                         // What the launcher said reaches this program's error output.
                         const QByteArray said = kept ? TailOf(*errors) : QByteArray();
                         std::fwrite(said.constData(), 1, std::size_t(said.size()), stderr);
                         std::fflush(stderr);
                         // A launcher ended by a signal, or by its program's own
                         // status, has not said that it failed. Without its words a
                         // 4 counts as a program that could not start.
                         const bool notShown =
                             status == QProcess::NormalExit &&
                             (OwnFailure(code) ||
                              (code == kProgramFailed && (!kept || ProgramNotStarted(said))));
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
