/*
 * Carries private messages to registered receivers on the GUI thread, from whichever thread they
 * are sent. Send waits for the receiver's answer, while Post only queues the message on the
 * context object. Waiting senders are recorded in a shared Core under one mutex, so that
 * BeginShutdown can release those whose message has not been started. Receivers are looked up at
 * delivery, so a message to one that has left in the meantime gives no result.
 */
#include "view/MessageHub.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace view {

namespace {

// One send from another thread, waiting for the GUI thread.
struct PendingSend {
    // Goes from Waiting to Running to Done, or from Waiting to Abandoned, and changes only under
    // the Core mutex. The result counts only in Done.
    enum class State { Waiting, Running, Done, Abandoned };
    State state = State::Waiting;
    std::optional<std::intptr_t> result;
    std::condition_variable done;
};

}  // namespace

// Shared with each cross-thread Send and its queued call, so the mutex outlives the hub while a
// released sender still wakes on it.
struct MessageHub::Core {
    std::mutex mutex;
    bool shuttingDown = false;
    std::vector<std::shared_ptr<PendingSend>> pending;
};

MessageHub::MessageHub() : m_core(std::make_shared<Core>()), m_context(std::make_unique<QObject>())
{
    // The end of the application's event loop starts the shutdown, so no
    // thread stays blocked once nothing would handle its message any more.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // With the context as receiver, the connection goes when the context does and cannot call
        // into a destroyed hub.
        QObject::connect(app, &QCoreApplication::aboutToQuit, m_context.get(),
                         [this] { BeginShutdown(); });
    }
}

MessageHub::~MessageHub()
{
    // Must come before the context is destroyed: a sender whose queued call is dropped would
    // otherwise wait forever.
    BeginShutdown();
    // Destroying the context drops the calls still queued on it.
    m_context.reset();
}

ReceiverId MessageHub::Register(PrivateMessageReceiver* receiver)
{
    if (!receiver)
        return kNoReceiver;
    const ReceiverId id = m_nextId++;
    m_receivers.emplace(id, receiver);
    return id;
}

void MessageHub::Unregister(ReceiverId id)
{
    m_receivers.erase(id);
}

bool MessageHub::IsRegistered(ReceiverId id) const
{
    return m_receivers.count(id) != 0;
}

bool MessageHub::IsGuiThread() const
{
    return m_context && QThread::currentThread() == m_context->thread();
}

std::optional<std::intptr_t> MessageHub::Deliver(ReceiverId to, const PrivateMessage& message)
{
    auto it = m_receivers.find(to);
    if (it == m_receivers.end())
        return std::nullopt;
    return it->second->OnPrivateMessage(message);
}

std::optional<std::intptr_t> MessageHub::Send(ReceiverId to, PrivateMessage message)
{
    // Called directly here, because waiting for a queued call would block the very thread that has
    // to run it.
    if (IsGuiThread())
        return Deliver(to, message);

    std::shared_ptr<Core> core = m_core;
    auto send = std::make_shared<PendingSend>();
    std::unique_lock<std::mutex> lock(core->mutex);
    // Tested under the same lock that BeginShutdown takes, so a send is either refused here or
    // already listed when the waiting ones are released.
    if (core->shuttingDown)
        return std::nullopt;
    core->pending.push_back(send);
    const bool queued = QMetaObject::invokeMethod(
        m_context.get(),
        [this, core, send, to, message] {
            {
                std::lock_guard<std::mutex> l(core->mutex);
                if (send->state != PendingSend::State::Waiting)
                    return;  // the sender was released by the shutdown
                send->state = PendingSend::State::Running;
            }
            // The mutex is not held during the call, so the receiver may itself use hub functions
            // that lock it.
            std::optional<std::intptr_t> result = Deliver(to, message);
            {
                std::lock_guard<std::mutex> l(core->mutex);
                send->result = result;
                send->state = PendingSend::State::Done;
            }
            send->done.notify_all();
        },
        Qt::QueuedConnection);
    if (!queued)
        send->state = PendingSend::State::Abandoned;
    // The wait gives up the mutex, which the queued call needs before it can start.
    send->done.wait(lock, [&] {
        return send->state == PendingSend::State::Done ||
               send->state == PendingSend::State::Abandoned;
    });
    core->pending.erase(std::remove(core->pending.begin(), core->pending.end(), send),
                        core->pending.end());
    return send->state == PendingSend::State::Done ? send->result : std::nullopt;
}

bool MessageHub::Post(ReceiverId to, PrivateMessage message)
{
    if (!IsGuiThread()) {
        // Held until the call is queued, so the destructor, which needs this mutex in
        // BeginShutdown, cannot destroy the context in between.
        std::lock_guard<std::mutex> lock(m_core->mutex);
        if (m_core->shuttingDown)
            return false;
        return QMetaObject::invokeMethod(
            m_context.get(), [this, to, message] { Deliver(to, message); }, Qt::QueuedConnection);
    }
    if (!m_context)
        return false;
    // Queued even on the GUI thread, so Post returns before the receiver runs.
    return QMetaObject::invokeMethod(
        m_context.get(), [this, to, message] { Deliver(to, message); }, Qt::QueuedConnection);
}

// May run twice, at the end of the event loop and in the destructor; the second run finds no send
// left in Waiting.
void MessageHub::BeginShutdown()
{
    std::vector<std::shared_ptr<PendingSend>> released;
    {
        std::lock_guard<std::mutex> lock(m_core->mutex);
        m_core->shuttingDown = true;
        for (const auto& send : m_core->pending) {
            // A send the GUI thread is handling right now finishes normally.
            if (send->state == PendingSend::State::Waiting) {
                send->state = PendingSend::State::Abandoned;
                released.push_back(send);
            }
        }
    }
    for (const auto& send : released) send->done.notify_all();
}

bool MessageHub::IsShuttingDown() const
{
    std::lock_guard<std::mutex> lock(m_core->mutex);
    return m_core->shuttingDown;
}

}  // namespace view
