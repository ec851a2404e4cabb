// Open and show requests on a program's local socket (what replaced the
// copy-data message and the window-handle files).
#include "OpenPaths.h"
#include "support/LinkTestSupport.h"

#include "app/CAppLinks.h"
#include "app/CTarqoApp.h"
#include "falvora/gui/CMainFrame.h"
#include "data/ReaderRegistry.h"
#include "platform/LocalRequest.h"

#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "support/TestEnv.h"

#include <QLocalSocket>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using linktest::WaitFor;

using apptest::kAnswerWaitMs;
using apptest::OnClientThread;

TEST(LocalRequest, OpenRequestsOpenOnlyDataAndCanvasFiles)
{
    linktest::ScopedRuntimeFolder runtime;
    CLocalRequestServer server("Falvora");
    std::vector<std::string> opened;
    server.onOpen = [&](const std::string& path) { opened.push_back(path); };
    server.acceptsOpen = &CMainFrame::IsOpenRequestFile;  // as the main frame connects it
    ASSERT_EQ(server.Start(), CLocalRequestServer::Listen::Listening);
    EXPECT_TRUE(fs::exists(localreq::SocketPath("Falvora")));
    EXPECT_EQ(localreq::SocketPath("Falvora").parent_path(), folders::RuntimeFolder());

    struct Case {
        std::string path;
        bool opens;
    };
    const Case cases[] = {
        {"/data/run 1/a.gsd", true},
        {"/data/B.GSD", true},  // case does not matter
        {"/data/c.tiff", true},
        {"/data/d.rsh", true},
        {"/data/e.avi", false},  // only through the File List
        {"/data/f.rmg", true},  // a canvas file, opened as the canvas document
        {"/data/g.txt", false},
        {"/data.v2/noextension", false},               // the only dot is in a folder name
        {std::string("/data/h.lsm\0.txt", 16), true},  // the path ends at its first zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto answer = OnClientThread(
            [&] { return localreq::Send("Falvora", localreq::kOpen, c.path, kAnswerWaitMs); });
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, c.opens);
    }
    ASSERT_TRUE(WaitFor([&] { return opened.size() == 6; }));
    linktest::Spin(50);
    EXPECT_EQ(opened, (std::vector<std::string>{"/data/run 1/a.gsd", "/data/B.GSD", "/data/c.tiff",
                                                "/data/d.rsh", "/data/f.rmg", "/data/h.lsm"}));

    // "show" is answered 0 until somebody handles it.
    auto show = [] { return localreq::Send("Falvora", localreq::kShow, "", kAnswerWaitMs); };
    EXPECT_EQ(OnClientThread(show), std::optional<bool>(false));
    int shown = 0;
    server.onShow = [&] { ++shown; };
    EXPECT_EQ(OnClientThread(show), std::optional<bool>(true));
    ASSERT_TRUE(WaitFor([&] { return shown == 1; }));
}

TEST(LocalRequest, OversizedOrMalformedRequestsAreRefused)
{
    linktest::ScopedRuntimeFolder runtime;
    CLocalRequestServer server("Falvora");
    int opened = 0;
    server.onOpen = [&](const std::string&) { ++opened; };
    ASSERT_EQ(server.Start(), CLocalRequestServer::Listen::Listening);
    // The client refuses a path longer than a request may carry.
    EXPECT_FALSE(localreq::Send("Falvora", localreq::kOpen, std::string(5000, 'a') + ".gsd"));
    // A request announcing too much is cut off by the server.
    const bool cutOff = OnClientThread([] {
        QLocalSocket s;
        s.connectToServer(QString::fromStdString(localreq::SocketPath("Falvora").string()));
        if (!s.waitForConnected(kAnswerWaitMs))
            return false;
        s.write(QByteArray("open\x40\x42\x0F\x00/x.gsd", 14));
        s.waitForBytesWritten(kAnswerWaitMs);
        return s.waitForDisconnected(kAnswerWaitMs) && s.bytesAvailable() == 0;
    });
    EXPECT_TRUE(cutOff);
    // A request split over several writes is put together.
    const auto answer = OnClientThread([] {
        QLocalSocket s;
        s.connectToServer(QString::fromStdString(localreq::SocketPath("Falvora").string()));
        if (!s.waitForConnected(kAnswerWaitMs))
            return std::optional<bool>();
        const std::vector<std::uint8_t> bytes = localreq::Encode(localreq::kOpen, "/d/x.gsd");
        for (std::uint8_t b : bytes) {
            s.putChar(char(b));
            s.waitForBytesWritten(kAnswerWaitMs);
            QThread::msleep(1);
        }
        if (!s.waitForReadyRead(kAnswerWaitMs))
            return std::optional<bool>();
        char c = 0;
        s.getChar(&c);
        return std::optional<bool>(c == 1);
    });
    EXPECT_EQ(answer, std::optional<bool>(true));
    ASSERT_TRUE(WaitFor([&] { return opened == 1; }));
}

TEST(LocalRequest, OneRunningInstanceIsFoundByItsSocket)
{
    linktest::ScopedRuntimeFolder runtime;
    EXPECT_FALSE(localreq::IsRunning("Falvora"));
    EXPECT_FALSE(localreq::Send("Falvora", localreq::kOpen, "/a.gsd").has_value());
    {
        CLocalRequestServer first("Falvora");
        ASSERT_EQ(first.Start(), CLocalRequestServer::Listen::Listening);
        EXPECT_TRUE(localreq::IsRunning("Falvora"));
        CLocalRequestServer second("Falvora");
        EXPECT_EQ(second.Start(), CLocalRequestServer::Listen::AlreadyRunning);
        EXPECT_TRUE(first.IsListening());
        EXPECT_FALSE(localreq::IsRunning("Pexmora"));  // each program has its own socket
    }
    // The instance ended: its socket went with it.
    EXPECT_FALSE(fs::exists(localreq::SocketPath("Falvora")));
    // A socket file left by a crashed instance is replaced.
    testenv::WriteFile(localreq::SocketPath("Falvora"), "");
    CLocalRequestServer third("Falvora");
    EXPECT_EQ(third.Start(), CLocalRequestServer::Listen::Listening);
    EXPECT_TRUE(localreq::IsRunning("Falvora"));
}

TEST(LocalRequest, ARunningBrowserFoundByItsSocketIsNotStartedAgain)
{
    linktest::ScopedRuntimeFolder runtime;
    testenv::ScopedDataRoot root;
    msg::ScopedMessageCapture capture;
    testenv::ScopedInstallFolder install;
    // A Pexmora that Falvora did not start: only its socket is there.
    CLocalRequestServer pexmora("Pexmora");
    int shown = 0;
    pexmora.onShow = [&] { ++shown; };
    ASSERT_EQ(pexmora.Start(), CLocalRequestServer::Listen::Listening);
    {
        CTarqoApp app;
        EXPECT_EQ(app.OpenThumbnailBrowser("/data"), 1);
        EXPECT_EQ(app.Links().pexmora.Started(), 0);  // nothing was started
        ASSERT_TRUE(WaitFor([&] { return shown == 1; }));
        app.ExitInstance();
    }
    EXPECT_TRUE(capture.Messages().empty());
}
