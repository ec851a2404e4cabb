// A link from Falvora to another program, over TCP on 127.0.0.1 or over a
// local socket (a path in the runtime folder): built on the first send, kept
// for the run, written to only (nothing comes back).
//
// Connecting never blocks the event loop: a failed attempt is retried on a
// timer until the program answers or Stop() is called; the messages sent
// meanwhile wait and go out in order once the link is open. A local socket's
// folder is watched meanwhile: the attempt is made again as soon as the
// socket's name appears there, not only when the timer runs out. Needs a
// running Qt event loop on the calling thread (the GUI thread).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QFileSystemWatcher;
class QIODevice;
class QLocalSocket;
class QTcpSocket;
class QTimer;

class CProgramLink {
public:
    enum class State { Closed, Connecting, Open };

    struct Options {
        int port = 0;
        // When not empty the link is this local socket (the port is then unused).
        std::string socketPath;
        int retryMs = 1000;
        // Every `askAfter` failed attempts (0 = never) `question` is asked
        // with Retry and Cancel and a question icon; Cancel gives up.
        int askAfter = 0;
        std::string question;
        // Shown when a write to the open link fails; the link is then closed
        // so that the next send builds it afresh. Also shown when messages
        // are given up because the program ended before it answered.
        std::string sendFailedText;
        // Shown when the system gives no socket for the link (too many open
        // files, no memory for it): connecting ends and the waiting messages
        // are dropped, where a refused connection is tried again.
        std::string createFailedText;
        // Whether the program on the other end still runs; asked before each
        // retry (none: it is assumed to run).
        std::function<bool()> peerAlive;
        // Over TCP: send only to a listener of this process's own user (any
        // local user can listen on a loopback port). A listener of another
        // user is left at once, nothing sent, with `sendFailedText` and why.
        bool sameUserOnly = false;
    };

    explicit CProgramLink(Options options);
    ~CProgramLink();
    CProgramLink(const CProgramLink&) = delete;
    CProgramLink& operator=(const CProgramLink&) = delete;

    // Starts connecting when the link is closed (nothing else otherwise).
    void Connect();
    // Writes the bytes at once when the link is open, else keeps them and
    // connects. false when the write failed (message shown, link closed).
    bool Send(std::vector<std::uint8_t> bytes);
    // Gives up connecting; the waiting messages are dropped.
    void Stop();
    // Closes the link, sending what is still buffered first.
    void Close();

    State GetState() const { return m_state; }
    // Failed attempts since connecting started (or since the last question).
    int FailedAttempts() const { return m_failed; }
    int Port() const { return m_options.port; }
    void SetPort(int port) { m_options.port = port; }
    const std::string& SocketPath() const { return m_options.socketPath; }
    // The end of the next connection: a local socket when `socketPath` is not
    // empty, else TCP at `port`.
    void SetEnd(int port, std::string socketPath)
    {
        m_options.port = port;
        m_options.socketPath = std::move(socketPath);
    }
    void SetRetryMs(int ms) { m_options.retryMs = ms; }
    void SetPeerAlive(std::function<bool()> alive) { m_options.peerAlive = std::move(alive); }

    // Called on every change of state.
    std::function<void(State)> onStateChanged;
    // The other program closed its end of the open link.
    std::function<void()> onPeerClosed;

private:
    void Attempt();
    void AttemptFailed();
    void CreateFailed();
    void RetryTimeout();
    void Opened();
    void PeerClosed();
    void SetState(State s);
    bool Write(const std::vector<std::uint8_t>& bytes);
    bool Local() const { return !m_options.socketPath.empty(); }
    // The socket of the current end.
    QIODevice* Socket() const;
    void AbortSockets();
    // Watches the local socket's folder while connecting (see above).
    void WatchFolder();
    void StopWatching();
    void FolderChanged();

    Options m_options;
    std::unique_ptr<QTcpSocket> m_tcp;
    std::unique_ptr<QLocalSocket> m_local;
    std::unique_ptr<QTimer> m_retry;
    std::unique_ptr<QFileSystemWatcher> m_folderWatch;
    State m_state = State::Closed;
    int m_failed = 0;
    std::vector<std::vector<std::uint8_t>> m_waiting;
};
