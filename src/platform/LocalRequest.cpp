/*
 * Passes short commands between programs over a local socket in the runtime folder. A request is 4
 * command bytes, a 32-bit payload length and the payload; the server replies with one byte, 1 when
 * it will act and 0 when not. Send waits for that byte, while Post leaves once its bytes are
 * written. On the server side Start claims the path and listens, Accept gives each connection its
 * own buffer, and Serve cuts whole requests from that buffer, answers them and queues their
 * actions on the event loop.
 */
#include "platform/LocalRequest.h"

#include "platform/ByteRecord.h"
#include "platform/Folders.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

namespace localreq {

std::filesystem::path SocketPath(const std::string& program)
{
    const std::filesystem::path folder = folders::RuntimeFolder();
    if (folder.empty())
        return {};
    return folder / (program + ".sock");
}

std::vector<std::uint8_t> Encode(const std::string& command, const std::string& payload)
{
    rec::ByteWriter w;
    // Zero-filled, so a shorter command is padded with zero bytes; a longer one is cut after four.
    std::array<std::uint8_t, 4> cmd{};
    for (std::size_t i = 0; i < cmd.size() && i < command.size(); ++i)
        cmd[i] = std::uint8_t(command[i]);
    w.WriteBytes(cmd);
    w.Write<std::uint32_t>(std::uint32_t(payload.size()));
    w.WriteBytes({reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()});
    return w.Take();
}

Decoded Decode(std::span<const std::uint8_t> bytes, Request& out, std::size_t& consumed)
{
    if (bytes.size() < 8)
        return Decoded::NeedMore;
    const std::uint32_t n = rec::Get<std::uint32_t>(bytes, 4);
    // Checked before waiting for the payload, so that an oversized length ends the exchange
    // instead of letting the buffer grow towards it.
    if (n > kMaxPayload)
        return Decoded::Bad;
    // With n = 5, 11 bytes leave 3 after the header and more are needed; 13 bytes complete the
    // request and consumed becomes 13.
    if (bytes.size() - 8 < n)
        return Decoded::NeedMore;
    out.command.assign(reinterpret_cast<const char*>(bytes.data()), 4);
    out.payload.assign(reinterpret_cast<const char*>(bytes.data() + 8), n);
    consumed = 8 + std::size_t(n);
    return Decoded::Ok;
}

namespace {

// A connection accepted within a second counts as a running program; nothing is sent over it.
bool Answers(const std::filesystem::path& path)
{
    QLocalSocket s;
    s.connectToServer(QString::fromStdString(path.string()));
    const bool up = s.waitForConnected(1000);
    s.abort();
    return up;
}

}  // namespace

bool IsRunning(const std::string& program)
{
    const std::filesystem::path path = SocketPath(program);
    return !path.empty() && Answers(path);
}

bool ClaimSocketPath(const std::filesystem::path& path)
{
    std::error_code ec;
    // symlink_status looks at the name itself, so a dangling link also counts as something in the
    // way.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
        return true;
    if (Answers(path))
        return false;
    // Nobody answered, so the file is taken for a leftover; listen would fail while it stays.
    QLocalServer::removeServer(QString::fromStdString(path.string()));
    return true;
}

std::optional<bool> Send(const std::string& program, const std::string& command,
                         const std::string& payload, int timeoutMs)
{
    const std::filesystem::path path = SocketPath(program);
    if (path.empty() || payload.size() > kMaxPayload)
        return std::nullopt;
    QElapsedTimer clock;
    clock.start();
    // One time budget covers connecting, writing and reading: of 500 ms, 480 used leave 20. The
    // floor of 1 matters because Qt takes -1 as waiting without end.
    auto left = [&] { return std::max(1, timeoutMs - int(clock.elapsed())); };
    QLocalSocket s;
    s.connectToServer(QString::fromStdString(path.string()));
    if (!s.waitForConnected(left()))
        return std::nullopt;
    const std::vector<std::uint8_t> bytes = Encode(command, payload);
    s.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    while (s.bytesToWrite() > 0)
        if (!s.waitForBytesWritten(left()))
            return std::nullopt;
    while (s.bytesAvailable() < 1)
        if (!s.waitForReadyRead(left()))
            return std::nullopt;
    char answer = 0;
    s.getChar(&answer);
    s.disconnectFromServer();
    // False means the program answered but declined; no answer in time gave nullopt above.
    return answer == 1;
}

bool Post(const std::string& program, const std::string& command, const std::string& payload)
{
    const std::filesystem::path path = SocketPath(program);
    if (path.empty() || payload.size() > kMaxPayload)
        return false;
    QLocalSocket s;
    s.connectToServer(QString::fromStdString(path.string()));
    if (!s.waitForConnected(1000))
        return false;
    const std::vector<std::uint8_t> bytes = Encode(command, payload);
    s.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    while (s.bytesToWrite() > 0)
        if (!s.waitForBytesWritten(1000))
            return false;
    s.disconnectFromServer();
    return true;
}

}  // namespace localreq

CLocalRequestServer::CLocalRequestServer(std::string program) : m_program(std::move(program)) {}

CLocalRequestServer::~CLocalRequestServer()
{
    Close();
}

CLocalRequestServer::Listen CLocalRequestServer::Start()
{
    // Closed first, since a restart would otherwise find its own socket answering and report
    // AlreadyRunning.
    Close();
    const std::filesystem::path path = localreq::SocketPath(m_program);
    if (path.empty())
        return Listen::Failed;
    if (!localreq::ClaimSocketPath(path))
        return Listen::AlreadyRunning;
    auto server = std::make_unique<QLocalServer>();
    // Must be set before listen, which creates the socket file with these access rights.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(QString::fromStdString(path.string())))
        return Listen::Failed;
    m_server = std::move(server);
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(),
                     [this] { Accept(); });
    return Listen::Listening;
}

void CLocalRequestServer::Close()
{
    if (!m_server)
        return;
    m_server->close();  // removes the socket file
    m_server.reset();
}

bool CLocalRequestServer::IsListening() const
{
    return m_server && m_server->isListening();
}

void CLocalRequestServer::Accept()
{
    while (QLocalSocket* c = m_server->nextPendingConnection()) {
        // Held by the readyRead handler, so a partly received request survives between calls and
        // goes when the socket does.
        auto buffer = std::make_shared<std::vector<std::uint8_t>>();
        QObject::connect(c, &QLocalSocket::readyRead, c, [this, c, buffer] { Serve(c, *buffer); });
        QObject::connect(c, &QLocalSocket::disconnected, c, &QObject::deleteLater);
        // Bytes that came before the handler was connected may raise no further signal, so they
        // are served here.
        if (c->bytesAvailable() > 0)
            Serve(c, *buffer);
    }
}

void CLocalRequestServer::Serve(QLocalSocket* c, std::vector<std::uint8_t>& buffer)
{
    const QByteArray data = c->readAll();
    buffer.insert(buffer.end(), data.begin(), data.end());
    // One read may bring several requests or a piece of one; the loop runs until the rest is
    // incomplete.
    for (;;) {
        localreq::Request r;
        std::size_t used = 0;
        const localreq::Decoded d = localreq::Decode(buffer, r, used);
        if (d == localreq::Decoded::NeedMore)
            return;
        if (d == localreq::Decoded::Bad) {
            // After a bad length the start of the next request is unknown, so the connection is
            // dropped without an answer byte.
            buffer.clear();
            c->disconnectFromServer();
            return;
        }
        buffer.erase(buffer.begin(), buffer.begin() + std::ptrdiff_t(used));
        bool act = false;
        // The callbacks are tested again when the action runs, as they may have been cleared
        // meanwhile. The timer is tied to m_server, so Close also drops actions still waiting.
        std::function<void()> action;
        if (r.command == localreq::kOpen) {
            // The path ends at the first zero byte, or with the payload when there is none.
            const std::string path = r.payload.substr(0, r.payload.find('\0'));
            act = bool(onOpen) && (!acceptsOpen || acceptsOpen(path));
            if (act)
                action = [this, path] {
                    if (onOpen)
                        onOpen(path);
                };
        } else if (r.command == localreq::kShow && (!acceptsShow || acceptsShow())) {
            const std::string folder = r.payload.substr(0, r.payload.find('\0'));
            if (!folder.empty() && onShowFolder) {
                act = true;
                action = [this, folder] {
                    if (onShowFolder)
                        onShowFolder(folder);
                };
            } else {
                // Without a folder, or without a handler for one, the request counts as a plain
                // show.
                act = bool(onShow);
                if (act)
                    action = [this] {
                        if (onShow)
                            onShow();
                    };
            }
        }
        // An unknown command leaves act false and is answered with 0, so its sender is not left
        // waiting.
        c->putChar(act ? 1 : 0);
        c->flush();
        // Acted on after the answer, so the sender never waits for the work.
        if (action)
            QTimer::singleShot(0, m_server.get(), action);
    }
}
