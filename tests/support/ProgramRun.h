// Running one of the suite's programs from a GUI test while the test's own
// events go on (so that a server the test holds can answer the program).
#pragma once

#include "support/GuiWait.h"
#include "support/TestEnv.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace guitest {

// Starts build/bin/<program> with the arguments in the test's environment
// (offscreen platform) and returns its exit code once it ended; -1 when it
// did not start or did not end within `ms`.
inline int RunProgram(const std::string& program, const std::vector<std::string>& args,
                      int ms = 20000)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    QStringList list;
    for (const std::string& a : args) list << QString::fromStdString(a);
    p.start(QString::fromStdString((testenv::BuildDir() / "bin" / program).string()), list);
    if (!p.waitForStarted(10000))
        return -1;
    if (!WaitFor([&] { return p.state() == QProcess::NotRunning; }, ms)) {
        p.kill();
        p.waitForFinished(5000);
        return -1;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace guitest
