// The receivers through which the cameras' own acquisition programs hand
// finished recordings to the running main program, one per camera model.
//
// A receiver owns, in the user's runtime folder (mode 0700), a stream socket
// (the data: "Falvora", "Falvora02", "Falvora05") and a datagram socket (the
// signal: "AcceptData", "HX02AcceptData", "HX05AcceptData"), and runs on a
// worker thread of its own. A sender connects to the stream socket once and
// keeps the connection; for each recording it sends one datagram (any bytes)
// to the signal socket and writes the recording (PipeRecordings.h) on the
// stream. One connection serves a whole run: a second one is closed at once,
// and after the sender has closed its end it can connect again only after the
// receiver has been stopped and started. Connections and signals of another
// user are ignored.
//
// The receiver waits for a signal, reads one recording, hands its
// measurements over (hooks.handOver, on the GUI thread, waiting until they are
// added) and drops the signals that came meanwhile. It ends when stopped, when
// the first parts of a recording cannot be read, or (HX02/HX05) when a data
// body fails. A sender that closes its end gives up its place: the receiver
// drops the connection (with a message when a recording was cut off by it) and
// serves the next sender that connects. Messages are shown from the receiver's thread (msg::Report waits
// for the GUI thread); none is shown once a stop was asked for.
#pragma once

#include "acquisition/PipeRecordings.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class CRmData;

namespace acq {

enum class ReceiverKind { Sarnex, Hx02, Hx05 };

struct ReceiverNames {
    const char* stream;     // data socket
    const char* event;      // signal socket
    const char* extension;  // given to each measurement
};
ReceiverNames NamesOf(ReceiverKind kind);

struct PipeReceiverHooks {
    // Queues a call to the GUI thread; unset: calls run on the receiver's thread.
    std::function<void(std::function<void()>)> post;
    // GUI thread: the shared-memory name of a new measurement of `path`,
    // unique among the measurements on the canvas.
    std::function<std::string(const std::string& path)> uniqueName;
    // GUI thread: adds the measurements to the canvas (second may be null).
    std::function<void(std::unique_ptr<CRmData> first, std::unique_ptr<CRmData> second)> handOver;
    // Receiver thread, optional: the sender closed its end of the stream.
    std::function<void()> senderLeft;
};

class PipeReceiver {
public:
    PipeReceiver(ReceiverKind kind, PipeReceiverHooks hooks);
    // Stops and joins the thread.
    ~PipeReceiver();
    PipeReceiver(const PipeReceiver&) = delete;
    PipeReceiver& operator=(const PipeReceiver&) = delete;

    // Creates both sockets in `folder` (the runtime folder when empty) and
    // starts the thread. On failure shows "Error[Sarnex AQS 0001]: can not
    // create named pipe", the event message (0002; HX05 0005) or "Error[Sarnex
    // AQS 0003]: can not create Thread", releases what it made and returns false.
    bool Start(const std::filesystem::path& folder = {});
    // Asks the thread to end: a wait, a read or a hand-over not yet begun ends
    // at once; a recording being handed over is handed over first. Does not wait.
    void Stop();
    // Stop, then wait for the thread.
    void StopAndJoin();
    // True from Start until the thread has closed its sockets.
    bool Running() const { return m_running.load(); }

    std::filesystem::path StreamPath() const { return m_streamPath; }
    std::filesystem::path EventPath() const { return m_eventPath; }

private:
    struct GuiCall;
    void Run();
    bool ReadRecording();  // false: the receiver ends
    bool ReadSarnex();
    bool ReadHx(bool hx05);
    void DropSignals();
    bool WaitForSignal();  // false: stopped
    void AcceptOrRefuse();
    void SenderLeft(bool midRecording);
    // After a failed read: a sender that closed its end is let go and the
    // receiver goes on (true); otherwise goOn.
    bool Failed(bool senderClosed, bool goOn);
    const char* Label() const;
    bool OnGui(const std::function<void()>& fn);
    std::optional<std::string> UniqueName(const std::string& path);
    bool HandOver(std::unique_ptr<CRmData> first, std::unique_ptr<CRmData> second);
    void Report(const std::string& text);
    void CloseAll();
    void Join();

    ReceiverKind m_kind;
    PipeReceiverHooks m_hooks;
    std::filesystem::path m_streamPath;
    std::filesystem::path m_eventPath;
    int m_listenFd = -1;
    int m_eventFd = -1;
    int m_connFd = -1;
    int m_stopRead = -1;
    int m_stopWrite = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_running{false};
    std::mutex m_callMutex;
    std::shared_ptr<GuiCall> m_call;  // the GUI call being waited for
};

}  // namespace acq
