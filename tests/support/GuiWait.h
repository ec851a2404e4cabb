// Waiting in GUI tests: the GUI thread's events are processed until a
// condition holds or the time is up.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <functional>

namespace guitest {

// Returns the condition's last value (false when the time ran out).
inline bool WaitFor(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return done();
}

// Keeps the GUI thread's events going for `ms`.
inline void Spin(int ms)
{
    WaitFor([] { return false; }, ms);
}

// Waits until every process the program started as its child (a desktop
// launcher, say) has ended and its end has been handled.
inline bool WaitForChildProcesses(int ms = 60000)
{
    return WaitFor(
        [] {
            for (const QProcess* p : QCoreApplication::instance()->findChildren<QProcess*>())
                if (p->state() != QProcess::NotRunning)
                    return false;
            return true;
        },
        ms);
}

}  // namespace guitest
