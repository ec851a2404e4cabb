// The ways a file reaches the main window from outside: dropped on it (as
// the window system's drop calls it) and handed over on its local socket (as
// Glimsett, Pexmora or a second Falvora do).
#pragma once

#include "falvora/gui/CMainFrame.h"
#include "platform/LocalRequest.h"
#include "support/GuiWait.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

namespace apptest {

// The main window with its drop handler in reach.
struct DropFrame : CMainFrame {
    using CMainFrame::dropEvent;
};

// Drops `path` on the window.
inline void DropFile(CMainFrame& frame, const std::string& path)
{
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    static_cast<DropFrame&>(frame).dropEvent(&drop);
}

// How long a test waits for the answer to a request: as long as a busy
// machine takes to serve it. (A second start gives up sooner and says so;
// a test asks which answer comes, not how soon.)
inline constexpr int kAnswerWaitMs = 120000;

// Runs a blocking client on its own thread while this thread's event loop
// serves its requests; the client waits at most kAnswerWaitMs.
template <typename Client>
auto OnClientThread(const Client& client)
{
    std::atomic<bool> done{false};
    decltype(client()) result{};
    std::thread t([&] {
        result = client();
        done = true;
    });
    guitest::WaitFor([&] { return done.load(); }, kAnswerWaitMs + 10000);
    t.join();
    return result;
}

// Sends a request to the main window's local socket and waits for the
// answer while this thread serves the request. nullopt: no answer.
inline std::optional<bool> AskRequest(const char* command, const std::string& payload)
{
    return OnClientThread([&] { return localreq::Send("Falvora", command, payload, kAnswerWaitMs); });
}

inline std::optional<bool> AskOpen(const std::string& path)
{
    return AskRequest(localreq::kOpen, path);
}

// As AskOpen; false also when no answer came.
inline bool SendOpenRequest(const std::string& path)
{
    return AskOpen(path).value_or(false);
}

}  // namespace apptest
