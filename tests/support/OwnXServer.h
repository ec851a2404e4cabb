// A virtual X server of the test's own (Xvfb on a free display number) for a
// test that reads what a program shows on the screen: the windows the other
// tests of a parallel run map are never on it, so the whole screen is what
// the test's program shows. While alive, DISPLAY names it for the test and
// every program it starts.
#pragma once

#include "support/GuiWait.h"
#include "support/TestEnv.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

namespace guitest {

class OwnXServer {
public:
    // `size` as Xvfb takes it ("1366x768x24"); `ms` the time it may take to
    // start on a busy machine.
    explicit OwnXServer(const QString& size = "1366x768x24", int ms = 120000)
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty())
            return;
        // The server writes its display number on standard output once it
        // takes connections.
        m_xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", size, "-nolisten", "tcp"});
        if (!m_xvfb.waitForStarted(ms) ||
            !WaitFor([&] { return m_xvfb.canReadLine() || m_xvfb.state() != QProcess::Running; }, ms) ||
            !m_xvfb.canReadLine())
            return;
        bool ok = false;
        const int number = m_xvfb.readLine().trimmed().toInt(&ok);
        if (ok)
            m_display = std::make_unique<testenv::ScopedEnv>("DISPLAY", ":" + std::to_string(number));
    }
    ~OwnXServer()
    {
        m_display.reset();
        if (m_xvfb.state() != QProcess::NotRunning) {
            m_xvfb.terminate();
            if (!m_xvfb.waitForFinished(30000))
                m_xvfb.kill();
            m_xvfb.waitForFinished(30000);
        }
    }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    bool Started() const { return m_display != nullptr; }

private:
    QProcess m_xvfb;
    std::unique_ptr<testenv::ScopedEnv> m_display;
};

}  // namespace guitest
