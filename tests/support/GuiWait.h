// Waiting in GUI tests: the GUI thread's events are processed until a
// condition holds or the time is up.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <functional>

namespace guitest {

// Returns the answer that ended the wait: true as soon as the condition
// holds, false when the time ran out first. The condition is not asked once
// more after it held: a state read from outside the program (the X server,
// a window manager) may change between two looks.
inline bool WaitFor(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (done())
            return true;
        if (clock.elapsed() >= ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
}

// Waits until the condition holds and still holds after one more turn of
// the event loop (`turn`: what makes the program catch up, by default the
// events waiting now handled): a state read from outside the program and
// compared with the program's view of it, settled before the test acts on
// it. True when it did within `ms`.
inline bool WaitForSteady(const std::function<bool()>& done, int ms,
                          const std::function<void()>& turn = [] {
                              QCoreApplication::sendPostedEvents();
                              QCoreApplication::processEvents(QEventLoop::AllEvents);
                          })
{
    return WaitFor(
        [&] {
            if (!done())
                return false;
            turn();
            return done();
        },
        ms);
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
