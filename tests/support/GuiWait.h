// Waiting in GUI tests: the GUI thread's events are processed until a
// condition holds or the time is up.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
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

}  // namespace guitest
