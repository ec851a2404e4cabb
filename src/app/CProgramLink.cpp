#include "app/CProgramLink.h"

#include "platform/MessageReport.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

CProgramLink::CProgramLink(Options options)
    : m_options(std::move(options)),
      m_socket(std::make_unique<QTcpSocket>()),
      m_retry(std::make_unique<QTimer>())
{
    m_retry->setSingleShot(true);
    QObject::connect(m_retry.get(), &QTimer::timeout, m_retry.get(), [this] { RetryTimeout(); });
    QTcpSocket* s = m_socket.get();
    QObject::connect(s, &QTcpSocket::connected, s, [this] { Opened(); });
    QObject::connect(s, &QTcpSocket::errorOccurred, s, [this](QAbstractSocket::SocketError) {
        if (m_state == State::Connecting)
            AttemptFailed();
        else if (m_state == State::Open)
            PeerClosed();
    });
    QObject::connect(s, &QTcpSocket::disconnected, s, [this] {
        if (m_state == State::Open)
            PeerClosed();
    });
}

CProgramLink::~CProgramLink()
{
    QObject::disconnect(m_socket.get(), nullptr, nullptr, nullptr);
    QObject::disconnect(m_retry.get(), nullptr, nullptr, nullptr);
    m_retry->stop();
    m_socket->abort();
}

void CProgramLink::SetState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    if (onStateChanged)
        onStateChanged(s);
}

void CProgramLink::Connect()
{
    if (m_state != State::Closed)
        return;
    m_failed = 0;
    SetState(State::Connecting);
    Attempt();
}

void CProgramLink::Attempt()
{
    m_socket->abort();
    m_socket->connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(m_options.port));
}

void CProgramLink::AttemptFailed()
{
    ++m_failed;
    m_retry->start(m_options.retryMs);
}

void CProgramLink::RetryTimeout()
{
    if (m_state != State::Connecting)
        return;
    if (m_options.peerAlive && !m_options.peerAlive()) {
        // The program ended without ever answering: nothing will listen.
        const bool lost = !m_waiting.empty();
        Stop();
        if (lost && !m_options.sendFailedText.empty())
            msg::Report(m_options.sendFailedText);
        return;
    }
    if (m_options.askAfter > 0 && m_failed >= m_options.askAfter) {
        const msg::Answer a = msg::Show(m_options.question, msg::Buttons::RetryCancel);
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
    m_failed = 0;
    SetState(State::Open);
    std::vector<std::vector<std::uint8_t>> waiting = std::move(m_waiting);
    m_waiting.clear();
    for (const auto& bytes : waiting)
        if (!Write(bytes))
            break;
}

bool CProgramLink::Write(const std::vector<std::uint8_t>& bytes)
{
    const qint64 n =
        m_socket->write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    if (n != qint64(bytes.size())) {
        m_waiting.clear();
        SetState(State::Closed);  // before abort(), which reports the disconnection
        m_socket->abort();
        if (!m_options.sendFailedText.empty())
            msg::Report(m_options.sendFailedText);
        return false;
    }
    m_socket->flush();
    return true;
}

bool CProgramLink::Send(std::vector<std::uint8_t> bytes)
{
    if (m_state == State::Open)
        return Write(bytes);
    m_waiting.push_back(std::move(bytes));
    Connect();
    return true;
}

void CProgramLink::Stop()
{
    m_retry->stop();
    m_waiting.clear();
    if (m_state != State::Connecting)
        return;
    SetState(State::Closed);
    m_socket->abort();
}

void CProgramLink::Close()
{
    m_retry->stop();
    m_waiting.clear();
    const State was = m_state;
    SetState(State::Closed);
    if (was == State::Open) {
        // What is written goes out before the connection ends.
        m_socket->flush();
        if (m_socket->bytesToWrite() > 0)
            m_socket->waitForBytesWritten(2000);
        m_socket->disconnectFromHost();
    }
    m_socket->abort();
}

void CProgramLink::PeerClosed()
{
    if (m_state != State::Open)
        return;
    const bool lost = m_socket->bytesToWrite() > 0;
    SetState(State::Closed);
    m_socket->abort();
    if (lost && !m_options.sendFailedText.empty())
        msg::Report(m_options.sendFailedText);
    if (onPeerClosed)
        onPeerClosed();
}
