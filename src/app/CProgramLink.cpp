/*
 * Drives one outgoing connection through the states Closed, Connecting and Open; the socket in use
 * is chosen by whether a socket path is set. Connect() makes the first attempt, and a failure arms
 * the timer. Its expiry, or the socket's name appearing in the watched folder, leads through
 * RetryTimeout() to the next attempt. Success leads to Opened(), which writes out the messages
 * queued in m_waiting. Aborting a socket can emit signals at once, so the closing paths change
 * m_state before they abort, and the signal handlers check it first.
 */
#include "app/CProgramLink.h"

#include "platform/MessageReport.h"
#include "platform/TcpPeerUser.h"

#include <QFileSystemWatcher>
#include <QHostAddress>
#include <QLocalSocket>
#include <QTcpSocket>
#include <QTimer>

#include <filesystem>
#include <system_error>
#include <utility>

CProgramLink::CProgramLink(Options options)
    : m_options(std::move(options)),
      m_tcp(std::make_unique<QTcpSocket>()),
      m_local(std::make_unique<QLocalSocket>()),
      m_retry(std::make_unique<QTimer>())
{
    // Single shot, so the timer is active only between a failed attempt and the next one;
    // FolderChanged() relies on that.
    m_retry->setSingleShot(true);
    QObject::connect(m_retry.get(), &QTimer::timeout, m_retry.get(), [this] { RetryTimeout(); });
    // Only the socket of the current end is ever connected, so the signals
    // of both lead to the same handling.
    auto failed = [this](bool noSocket) {
        // The state decides what an error means: a failed attempt while Connecting, the peer's end
        // while Open, nothing while Closed. When an open connection reports both an error and a
        // disconnection, the first sets Closed and the second is ignored.
        if (m_state == State::Connecting && noSocket)
            CreateFailed();
        else if (m_state == State::Connecting)
            AttemptFailed();
        else if (m_state == State::Open)
            PeerClosed();
    };
    auto disconnected = [this] {
        if (m_state == State::Open)
            PeerClosed();
    };
    QTcpSocket* t = m_tcp.get();
    QObject::connect(t, &QTcpSocket::connected, t, [this] { Opened(); });
    QObject::connect(t, &QTcpSocket::errorOccurred, t, [failed](QAbstractSocket::SocketError e) {
        failed(e == QAbstractSocket::SocketResourceError ||
               e == QAbstractSocket::UnsupportedSocketOperationError);
    });
    QObject::connect(t, &QTcpSocket::disconnected, t, disconnected);
    QLocalSocket* l = m_local.get();
    QObject::connect(l, &QLocalSocket::connected, l, [this] { Opened(); });
    QObject::connect(l, &QLocalSocket::errorOccurred, l, [failed](QLocalSocket::LocalSocketError e) {
        // Qt reports a socket(2) that fails as an unsupported operation.
        failed(e == QLocalSocket::SocketResourceError ||
               e == QLocalSocket::UnsupportedSocketOperationError);
    });
    QObject::connect(l, &QLocalSocket::disconnected, l, disconnected);
}

CProgramLink::~CProgramLink()
{
    // The signals are cut off first, since aborting an open socket emits a disconnection that
    // would run the handlers and the owner's callbacks during destruction.
    QObject::disconnect(m_tcp.get(), nullptr, nullptr, nullptr);
    QObject::disconnect(m_local.get(), nullptr, nullptr, nullptr);
    QObject::disconnect(m_retry.get(), nullptr, nullptr, nullptr);
    if (m_folderWatch)
        QObject::disconnect(m_folderWatch.get(), nullptr, nullptr, nullptr);
    m_retry->stop();
    AbortSockets();
}

QIODevice* CProgramLink::Socket() const
{
    return Local() ? static_cast<QIODevice*>(m_local.get()) : m_tcp.get();
}

void CProgramLink::AbortSockets()
{
    m_tcp->abort();
    m_local->abort();
}

void CProgramLink::SetState(State s)
{
    if (m_state == s)
        return;
    // Stored before the callback runs, so a callback that asks GetState() gets the new state.
    m_state = s;
    if (onStateChanged)
        onStateChanged(s);
}

void CProgramLink::Connect()
{
    // While Connecting this does nothing, so further Send() calls neither reset the failure count
    // nor disturb the attempt under way.
    if (m_state != State::Closed)
        return;
    m_failed = 0;
    SetState(State::Connecting);
    Attempt();
}

void CProgramLink::Attempt()
{
    // Clears what an earlier attempt left behind, as a socket must be unconnected before it can
    // connect again.
    AbortSockets();
    if (Local())
        m_local->connectToServer(QString::fromStdString(m_options.socketPath));
    else
        m_tcp->connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(m_options.port));
}

void CProgramLink::AttemptFailed()
{
    // The delay counts from the failure, not from the start of the attempt.
    ++m_failed;
    m_retry->start(m_options.retryMs);
    WatchFolder();
}

namespace {

bool SocketFileThere(const std::string& path)
{
    std::error_code ec;
    // The error code overload does not throw: a missing name simply gives false. A symbolic link
    // is not followed, so a link to a socket also gives false.
    return std::filesystem::is_socket(std::filesystem::symlink_status(path, ec));
}

}  // namespace

void CProgramLink::WatchFolder()
{
    if (!Local())
        return;
    const QString folder =
        QString::fromStdString(std::filesystem::path(m_options.socketPath).parent_path().string());
    if (!m_folderWatch) {
        m_folderWatch = std::make_unique<QFileSystemWatcher>();
        QObject::connect(m_folderWatch.get(), &QFileSystemWatcher::directoryChanged,
                         m_folderWatch.get(), [this] { FolderChanged(); });
    }
    // Runs after each failed attempt, so the folder is usually watched already and is not added
    // twice.
    if (m_folderWatch->directories().contains(folder))
        return;
    // Where the folder cannot be watched, the timer alone retries.
    if (!m_folderWatch->addPath(folder))
        return;
    // The name may have appeared between the failed attempt and the watch
    // (looked at from the event loop, never inside the socket's own signal).
    QTimer::singleShot(0, m_folderWatch.get(), [this] { FolderChanged(); });
}

void CProgramLink::StopWatching()
{
    // Qt warns about an empty list, hence the check. The watcher object itself is kept for the
    // next connecting phase.
    if (m_folderWatch && !m_folderWatch->directories().isEmpty())
        m_folderWatch->removePaths(m_folderWatch->directories());
}

void CProgramLink::FolderChanged()
{
    // Only between attempts (the timer running), and only when the socket's
    // name is there: other files of the folder coming and going change nothing.
    if (m_state != State::Connecting || !m_retry->isActive() ||
        !SocketFileThere(m_options.socketPath))
        return;
    // Stopped first, otherwise the pending expiry would abort the attempt started here and begin
    // another. Going through RetryTimeout() keeps its checks of the peer and of the failure count.
    m_retry->stop();
    RetryTimeout();
}

void CProgramLink::CreateFailed()
{
    // Drops the queue and ends connecting, so no retry follows. The message below has the timer as
    // its context object and is discarded if the link is destroyed before it is shown.
    Stop();
    // Shown from the event loop, not inside the socket's own signal.
    if (!m_options.createFailedText.empty())
        QTimer::singleShot(0, m_retry.get(),
                           [text = m_options.createFailedText] { msg::Report(text); });
}

void CProgramLink::RetryTimeout()
{
    if (m_state != State::Connecting)
        return;
    if (m_options.peerAlive && !m_options.peerAlive()) {
        // The program ended without ever answering: nothing will listen.
        const bool lost = !m_waiting.empty();
        // Empties m_waiting, which is why the loss was noted before this call.
        Stop();
        if (lost && !m_options.sendFailedText.empty())
            msg::Report(m_options.sendFailedText);
        return;
    }
    // With askAfter 4 the question comes when the timer expires after the fourth failure, instead
    // of a fifth attempt. Retry resets the count, so four more failures pass before it is asked
    // again.
    if (m_options.askAfter > 0 && m_failed >= m_options.askAfter) {
        const msg::Answer a =
            msg::Show(m_options.question, msg::Buttons::RetryCancel, std::nullopt, msg::Icon::Question);
        if (m_state != State::Connecting)
            return;  // stopped meanwhile
        if (a != msg::Answer::Retry) {
            Stop();
            return;
        }
        m_failed = 0;
    }
    Attempt();
}

void CProgramLink::Opened()
{
    if (m_state != State::Connecting)
        return;
    m_retry->stop();
    StopWatching();
    m_failed = 0;
    // The two address and port pairs identify this connection. The check comes before the state
    // turns Open and before the queue is written, so a refused listener has received no message.
    if (!Local() && m_options.sameUserOnly &&
        !platform::TcpPeerIsThisUser(m_tcp->peerAddress().toIPv4Address(), m_tcp->peerPort(),
                                     m_tcp->localAddress().toIPv4Address(), m_tcp->localPort())) {
        // Paths and shared-memory names are for this user's programs only.
        m_waiting.clear();
        SetState(State::Closed);  // before abort(), which reports the disconnection
        AbortSockets();
        msg::Report(m_options.sendFailedText + "\nThe program listening on 127.0.0.1 port " +
                    std::to_string(m_options.port) +
                    " belongs to another user: nothing was sent to it.");
        return;
    }
    SetState(State::Open);
    // Taken out of the member because a failing Write() clears m_waiting, which would invalidate
    // the loop below. The messages left after a failure are dropped.
    std::vector<std::vector<std::uint8_t>> waiting = std::move(m_waiting);
    m_waiting.clear();
    for (const auto& bytes : waiting)
        if (!Write(bytes))
            break;
}

bool CProgramLink::Write(const std::vector<std::uint8_t>& bytes)
{
    QIODevice* socket = Socket();
    const qint64 n =
        socket->write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    // Both -1 and a short count are failures. Success means only that the socket took the bytes;
    // the flush then hands on what it can without waiting.
    if (n != qint64(bytes.size())) {
        m_waiting.clear();
        SetState(State::Closed);  // before abort(), which reports the disconnection
        AbortSockets();
        if (!m_options.sendFailedText.empty())
            msg::Report(m_options.sendFailedText);
        return false;
    }
    if (Local())
        m_local->flush();
    else
        m_tcp->flush();
    return true;
}

bool CProgramLink::Send(std::vector<std::uint8_t> bytes)
{
    if (m_state == State::Open)
        return Write(bytes);
    // Queued before connecting, since a local socket can connect inside the call, and Opened()
    // must then find the message. The returned true means queued, not delivered.
    m_waiting.push_back(std::move(bytes));
    Connect();
    return true;
}

void CProgramLink::Stop()
{
    m_retry->stop();
    StopWatching();
    m_waiting.clear();
    // An open link stays open here; only Close() ends it.
    if (m_state != State::Connecting)
        return;
    SetState(State::Closed);
    AbortSockets();
}

void CProgramLink::Close()
{
    m_retry->stop();
    StopWatching();
    m_waiting.clear();
    // Remembered because the next line overwrites it. Being Closed already keeps our own
    // disconnection from being taken for the peer's, so onPeerClosed is not called.
    const State was = m_state;
    SetState(State::Closed);
    if (was == State::Open) {
        // What is written goes out before the connection ends.
        if (Local()) {
            // The wait blocks the calling thread for at most 2000 ms, and only when the flush left
            // something behind.
            m_local->flush();
            if (m_local->bytesToWrite() > 0)
                m_local->waitForBytesWritten(2000);
            m_local->disconnectFromServer();
        } else {
            m_tcp->flush();
            if (m_tcp->bytesToWrite() > 0)
                m_tcp->waitForBytesWritten(2000);
            m_tcp->disconnectFromHost();
        }
    }
    // Also ends an attempt still under way.
    AbortSockets();
}

void CProgramLink::PeerClosed()
{
    if (m_state != State::Open)
        return;
    // Read before the abort, which discards the buffer. Bytes already handed to the system do not
    // count as lost.
    const bool lost = Socket()->bytesToWrite() > 0;
    SetState(State::Closed);
    AbortSockets();
    if (lost && !m_options.sendFailedText.empty())
        msg::Report(m_options.sendFailedText);
    // Called last, when the link is Closed and its sockets are reset, so the callback may connect
    // again.
    if (onPeerClosed)
        onPeerClosed();
}
