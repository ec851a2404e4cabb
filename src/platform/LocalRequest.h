// Requests between the suite's programs over per-user local sockets in the
// runtime folder ("<runtime folder>/<program>.sock"). A running program is
// found by its socket.
//
// Falvora listens for "open" requests (a data file path from the thumbnail
// browser); every program may listen for "show" (bring the main window to
// the front). A "show" may carry a folder: Glimsett and Pexmora started a
// second time hand their folder to the running instance that way.
//
// A request: 4 bytes command ("open" or "show"), uint32 LE payload length
// (at most kMaxPayload), the payload (a path in UTF-8). The answer: one byte,
// 1 = acted on, 0 = ignored. Several requests may follow on one connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace localreq {

inline constexpr std::size_t kMaxPayload = 4096;
inline constexpr const char* kOpen = "open";
inline constexpr const char* kShow = "show";

// The socket of a program's running instance; empty when the runtime folder
// cannot be used.
std::filesystem::path SocketPath(const std::string& program);

std::vector<std::uint8_t> Encode(const std::string& command, const std::string& payload);

struct Request {
    std::string command;
    std::string payload;
};
enum class Decoded { Ok, NeedMore, Bad };
// One request from the start of `bytes`; `consumed` is its length on Ok.
Decoded Decode(std::span<const std::uint8_t> bytes, Request& out, std::size_t& consumed);

// Whether a program's instance listens on its socket.
bool IsRunning(const std::string& program);

// Makes a socket path free for a new listener: false when a live listener
// answers there (nothing is taken over); a socket file left by an ended
// listener is removed.
bool ClaimSocketPath(const std::filesystem::path& path);

// Sends one request to a program's running instance and waits for the
// answer (blocking, at most timeoutMs). nullopt when nobody listens or no
// answer came.
std::optional<bool> Send(const std::string& program, const std::string& command,
                         const std::string& payload, int timeoutMs = 3000);

// Hands a request to a program's running instance without waiting for the
// answer. false when nobody listens.
bool Post(const std::string& program, const std::string& command, const std::string& payload);

}  // namespace localreq

// The listening end in a program (needs the Qt event loop of its thread).
class CLocalRequestServer {
public:
    enum class Listen { Listening, AlreadyRunning, Failed };

    explicit CLocalRequestServer(std::string program);
    ~CLocalRequestServer();
    CLocalRequestServer(const CLocalRequestServer&) = delete;
    CLocalRequestServer& operator=(const CLocalRequestServer&) = delete;

    // Listens on the program's socket. AlreadyRunning: another instance
    // answers there (nothing is taken over); a socket file left by an ended
    // instance is replaced.
    Listen Start();
    void Close();
    bool IsListening() const;

    // An "open" request whose path acceptsOpen takes (others are answered 0
    // and ignored; unset: every path). Called after the answer went out,
    // from the event loop, with the path up to its first NUL. The main
    // program accepts canvas files and the data files its readers open
    // (CMainFrame::IsOpenRequestFile).
    std::function<void(const std::string& path)> onOpen;
    std::function<bool(const std::string& path)> acceptsOpen;
    // A "show" request. One that carries a folder (its payload up to the
    // first NUL) goes to onShowFolder when that is set, else to onShow.
    std::function<void()> onShow;
    std::function<void(const std::string& folder)> onShowFolder;
    // Whether a "show" is taken now (unset: always); one refused is answered
    // 0 (a program without a window to show, e.g. on its way out).
    std::function<bool()> acceptsShow;

private:
    void Accept();
    void Serve(QLocalSocket* socket, std::vector<std::uint8_t>& buffer);

    std::string m_program;
    std::unique_ptr<QLocalServer> m_server;
};
