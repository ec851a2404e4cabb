// Delivery of the private window messages (PrivateMessages.h).
//
// A window that receives private messages implements PrivateMessageReceiver
// and registers with the hub (ReceiverRegistration), which gives it a
// ReceiverId; senders address that id, never the window's pointer, so a
// message to a window that has gone is dropped instead of reaching freed
// memory.
//
//  * Send: on the GUI thread the receiver is called at once and its result
//    returned (a sent message is handled before the sender continues). From
//    another thread (WM_DATA_RECEIVED of the pipe receivers) the message is
//    queued to the GUI thread and the sender waits until it has been handled.
//    Once shutdown has begun (BeginShutdown, the end of the application's
//    event loop, or the hub's destruction) a waiting sender is released with
//    no result and later sends from other threads fail at once, so a thread
//    blocked in Send never stalls the program's exit. The program calls
//    BeginShutdown before it stops and joins its receiver threads.
//  * Post: the message is queued and handled on the GUI thread by its event
//    loop (also a nested one, such as the movie loops), after the handler
//    that posted it has returned. Messages are handled in the order queued.
//
// Where the table of messages says that w or l is a measurement already on the
// canvas, the value carried is its DataId (DataRegistry.h), which the receiver
// resolves; a measurement deleted meanwhile resolves to null. New measurements
// handed over with a message (WM_DATA_RECEIVED, WM_FFT_DATA_CHANGED) travel in
// the payload as owned objects (ReceivedData): the receiver takes them; when a
// send fails they stay with the payload and the sender's side frees them.
//
// The hub belongs to the GUI thread: it is made there (the thread that makes
// it is the GUI thread), and receivers register and unregister there.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

class QObject;
class CRmData;

namespace view {

struct PrivateMessage {
    std::uint32_t message = 0;
    std::intptr_t wParam = 0;
    std::intptr_t lParam = 0;
    // Objects handed over with the message; the receiver may take what it holds.
    std::shared_ptr<void> payload;
};

// The payload of WM_DATA_RECEIVED (first = w, second = l or none) and of
// WM_FFT_DATA_CHANGED (first, or none when only the canvas is to be redrawn).
struct ReceivedData {
    std::unique_ptr<CRmData> first;
    std::unique_ptr<CRmData> second;
};

class PrivateMessageReceiver {
public:
    virtual ~PrivateMessageReceiver() = default;
    // Handles one message on the GUI thread; the result goes back to a sender.
    virtual std::intptr_t OnPrivateMessage(const PrivateMessage& message) = 0;
};

using ReceiverId = std::uint64_t;
inline constexpr ReceiverId kNoReceiver = 0;

class MessageHub {
public:
    MessageHub();
    ~MessageHub();
    MessageHub(const MessageHub&) = delete;
    MessageHub& operator=(const MessageHub&) = delete;

    // GUI thread. Ids are never reused; unregistering drops what is still
    // queued for the receiver.
    ReceiverId Register(PrivateMessageReceiver* receiver);
    void Unregister(ReceiverId id);
    bool IsRegistered(ReceiverId id) const;

    // The receiver's result; none when the receiver does not exist (any
    // more), or for a send from another thread once shutdown has begun.
    std::optional<std::intptr_t> Send(ReceiverId to, PrivateMessage message);
    // Queues the message; false when it cannot be queued (from another thread
    // once shutdown has begun). A receiver gone by delivery time gets nothing.
    bool Post(ReceiverId to, PrivateMessage message);

    // Releases every waiting sender of another thread with no result and
    // refuses further sends and posts from other threads. Any thread.
    void BeginShutdown();
    bool IsShuttingDown() const;

    // True on the thread that made the hub.
    bool IsGuiThread() const;

private:
    struct Core;
    std::optional<std::intptr_t> Deliver(ReceiverId to, const PrivateMessage& message);

    std::shared_ptr<Core> m_core;
    std::unique_ptr<QObject> m_context;  // lives on the GUI thread; queued calls run on it
    std::unordered_map<ReceiverId, PrivateMessageReceiver*> m_receivers;
    ReceiverId m_nextId = 1;
};

// Registers a receiver for as long as this object lives (a member of the window).
class ReceiverRegistration {
public:
    ReceiverRegistration(MessageHub& hub, PrivateMessageReceiver* receiver)
        : m_hub(&hub), m_id(hub.Register(receiver))
    {
    }
    ~ReceiverRegistration()
    {
        if (m_hub)
            m_hub->Unregister(m_id);
    }
    ReceiverRegistration(const ReceiverRegistration&) = delete;
    ReceiverRegistration& operator=(const ReceiverRegistration&) = delete;
    ReceiverId Id() const { return m_id; }

private:
    MessageHub* m_hub;
    ReceiverId m_id;
};

}  // namespace view
