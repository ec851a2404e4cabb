// The links to the other programs: CMsg over a real loopback connection to
// a decoder written from the wire description, retries that never block,
// stopping, the user program's question, and starting the other programs.
#include "support/LinkTestSupport.h"

#include "app/CAppLinks.h"
#include "data/CMsg.h"
#include "app/CTarqoApp.h"

#include "platform/Folders.h"
#include "platform/MessageReport.h"
#include "support/TestEnv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using linktest::FreePort;
using linktest::WaitFor;
using linktest::WriteScript;

namespace {

// Writes two lowercase digits for each byte, high half first, so {0x0A, 0xFF} becomes "0aff". The
// result is compared as text with the decoder's "hex" and "prefix" fields, so the digit case and
// the order must stay as they are.
std::string Hex(const std::vector<std::uint8_t>& b)
{
    static const char* d = "0123456789abcdef";
    std::string s;
    for (std::uint8_t c : b) {
        s += d[c >> 4];
        s += d[c & 15];
    }
    return s;
}

// Goes through std::uint8_t so that a byte above 0x7F, such as 0xC3 in UTF-8 text, indexes the
// digit table as 195 and not as a negative char.
std::string Hex(const std::string& s)
{
    return Hex(std::vector<std::uint8_t>(s.begin(), s.end()));
}

// The expected bytes of an info block. The pointer itself means nothing in another process, so
// Pack is handed a 1 or 0 for it, the same flag the test later reads back as "partner".
std::string InfoHex(const RmInfoBlock& info)
{
    std::vector<std::uint8_t> b(RmInfoBlock::kSize);
    info.Pack(b, info.mergePartner ? 1 : 0);
    return Hex(b);
}

std::string GeometryHex(const RmGeometry& g)
{
    std::vector<std::uint8_t> b(RmGeometry::kSize);
    g.Pack(b);
    return Hex(b);
}

// The length prefix an archive string of n bytes must have.
std::string PrefixHex(std::size_t n)
{
    // 0xFF is kept as the mark of a longer form, so 254 is the last length that fits in one byte:
    // 254 gives "fe", while 255 already needs the next form and gives "ffff00".
    if (n < 0xFF)
        return Hex(std::vector<std::uint8_t>{std::uint8_t(n)});
    // The two-byte form puts the low byte first and ends at 0xFFFD, which gives "fffdff". 0xFFFE
    // and 0xFFFF would still fit in 16 bits but take the four-byte form.
    if (n < 0xFFFE)
        return "ff" + Hex(std::vector<std::uint8_t>{std::uint8_t(n), std::uint8_t(n >> 8)});
    // The four-byte form follows three ff bytes, low byte first: 0xFFFE gives "fffffffeff0000" and
    // 65536 gives "ffffff00000100".
    return "ffffff" + Hex(std::vector<std::uint8_t>{std::uint8_t(n), std::uint8_t(n >> 8),
                                                    std::uint8_t(n >> 16), std::uint8_t(n >> 24)});
}

alignas(8) char g_partnerStandIn[8];  // a partner pointer that is never followed

// Gives a non-null partner without building a real measurement. It may be tested against null or
// stored, but not dereferenced, because there is no CRmData behind it.
CRmData* SomePartner()
{
    return reinterpret_cast<CRmData*>(g_partnerStandIn);
}

// Text that is not a valid JSON object yields an empty object, so a broken decoder result shows up
// as failed expectations on its fields and not as a crash.
QJsonObject ReadJson(const fs::path& p)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(testenv::ReadFile(p))).object();
}

// Checks one decoded string three ways. The expected prefix is worked out by PrefixHex from the
// length alone, not taken from CMsg::Serialize, so an encoder error cannot cancel itself out.
void ExpectString(const QJsonObject& field, const std::string& sent)
{
    EXPECT_EQ(field["length"].toInteger(), qint64(sent.size()));
    EXPECT_EQ(field["prefix"].toString().toStdString(), PrefixHex(sent.size()));
    EXPECT_EQ(field["hex"].toString().toStdString(), Hex(sent));
}

// A data root, an empty program folder, and a started application object.
struct LinkFixture {
    // The order of these members matters. The data root, runtime folder, message capture and
    // program folder are set up before the application object is constructed, and since members
    // are destroyed in reverse, they outlive it.
    testenv::ScopedDataRoot root;
    linktest::ScopedRuntimeFolder runtime;
    msg::ScopedMessageCapture capture;
    testenv::ScopedInstallFolder install;
    CTarqoApp app;

    LinkFixture()
    {
        // The folder starts with no program in it, so each test decides what can be started by
        // writing a script under the program's name.
        fs::create_directories(install.Path() / "bin");
        app.InitSettings();
        // Drops whatever the start itself reported, so that tests can compare the whole message
        // list exactly.
        capture.Clear();
    }
    ~LinkFixture()
    {
        // Some tests have already called ExitInstance in their body to close the link, so it runs
        // a second time here and has to bear that.
        app.ExitInstance();
    }
    fs::path Bin(const std::string& name) const { return install.Path() / "bin" / name; }
};

}  // namespace

// Sends four messages through the real link and compares what a separate Python decoder read with
// what was sent, field by field and byte by byte. The string lengths are picked to sit on both
// sides of each change in the length prefix.
TEST(TilePanelLink, MessagesReachADecoderWrittenFromTheWireDescription)
{
    LinkFixture f;
    const int port = FreePort();
    const fs::path out = f.install.Path() / "decoded.json";
    const fs::path decoder = testenv::SourceDir() / "tests" / "python" / "app_cmsg_decoder.py";
    // Tovrelle here is the decoder: it listens on the link's port once started.
    WriteScript(f.Bin("Tovrelle"), "exec /usr/bin/python3 '" + decoder.string() + "' --port " +
                                       std::to_string(port) + " --out '" + out.string() +
                                       "' \"$@\" >/dev/null\n");
    f.app.GetProfile().WriteInt("Tarqo", "TilePanelPort", port);
    // The first attempts can be refused while Python is still starting; a short interval keeps the
    // wait for the connection short.
    f.app.Links().tilePanel.SetRetryMs(50);

    std::vector<CMsg> sent(4);
    // These three paths use the three prefix forms in one message: 254 bytes take a one-byte
    // prefix, 255 take three bytes and 65535 take seven.
    sent[0].m_dataPath = std::string(254, 'p');
    sent[0].m_colorTablePath = std::string(255, 'c');
    sent[0].m_overlayPicturePath = std::string(65535, 'o');
    sent[0].m_info1.title = "first";
    sent[0].m_info1.zoom = 4;
    sent[0].m_info1.mergeOn = 1;
    sent[0].m_info1.mergePartner = SomePartner();
    sent[0].m_info2.title = "partner";
    sent[0].m_info2.monitorGain = -7;
    sent[0].m_geometry1.width = 128;
    sent[0].m_geometry1.frameCount = 5000;
    sent[0].m_geometry1.samplingTime = 0.5f;
    sent[0].m_geometry2.acquisitionDate = "2016/04/20";
    // Empty strings and no partner.
    sent[1].m_info1.comment = " ";
    // The boundaries of the 16-bit length and text beyond ASCII.
    sent[2].m_dataPath = std::string(0xFFFD, 'x');
    // 0xFFFD above is the last length in the two-byte form and 0xFFFE here is the first in the
    // four-byte form.
    sent[2].m_colorTablePath = std::string(0xFFFE, 'y');
    // Lengths count bytes, not characters: this path has 18 characters but 21 bytes in UTF-8, so
    // its prefix is "15".
    sent[2].m_overlayPicturePath = "/data/J\xC3\xBCrgen/\xE5\xB1\xB1.bmp";
    // The low 16 bits of 65536 are zero, so a reader or writer that kept only those would take
    // this string as empty.
    sent[3].m_dataPath = std::string(65536, 'z');
    sent[3].m_colorTablePath = "/setup/color.csv";

    ASSERT_EQ(f.app.SendToTilePanel(sent[0]), 1);
    // Remembered so that the check after the later sends can show they did not start a second
    // process.
    const std::int64_t pid = f.app.Links().tovrelle.Pid();
    EXPECT_EQ(f.app.Links().tovrelle.Started(), 1);
    // The first message was handed over before there was a connection. Waiting here makes the
    // other three go over an open link, so both paths are covered.
    ASSERT_TRUE(WaitFor([&] { return f.app.IsTilePanelConnected(); }));
    // Later sends use the same connection and start nothing.
    for (std::size_t i = 1; i < sent.size(); ++i) ASSERT_EQ(f.app.SendToTilePanel(sent[i]), 1);
    EXPECT_EQ(f.app.Links().tovrelle.Pid(), pid);
    f.app.ExitInstance();  // closes the link: the decoder reads to the end
    ASSERT_TRUE(WaitFor([&] { return fs::exists(out); }, 20000));
    EXPECT_TRUE(f.capture.Messages().empty());

    const QJsonObject result = ReadJson(out);
    // The script puts its own options before "$@", so this holds just what the application passed.
    // No program arguments were set, which leaves the switch alone.
    EXPECT_EQ(result["argv"].toArray(), QJsonArray({"-ana"}));
    EXPECT_TRUE(result["error"].isNull()) << result["error"].toString().toStdString();
    const QJsonArray messages = result["messages"].toArray();
    ASSERT_EQ(messages.size(), qsizetype(sent.size()));
    qint64 total = 0;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE("message " + std::to_string(i));
        const CMsg& m = sent[i];
        const QJsonObject d = messages[qsizetype(i)].toObject();
        EXPECT_EQ(d["size"].toInteger(), qint64(m.Serialize().size()));
        total += d["size"].toInteger();
        EXPECT_EQ(d["close"].toInt(), 0);
        EXPECT_EQ(d["reserved1"].toInt(), 1);
        EXPECT_EQ(d["reserved2"].toInt(), 0);
        ExpectString(d["dataPath"].toObject(), m.m_dataPath);
        ExpectString(d["colorTablePath"].toObject(), m.m_colorTablePath);
        ExpectString(d["overlayPicturePath"].toObject(), m.m_overlayPicturePath);
        EXPECT_EQ(d["info1"]["hex"].toString().toStdString(), InfoHex(m.m_info1));
        EXPECT_EQ(d["info2"]["hex"].toString().toStdString(), InfoHex(m.m_info2));
        EXPECT_EQ(d["info1"]["partner"].toInt(), m.m_info1.mergePartner ? 1 : 0);
        EXPECT_EQ(d["info2"]["partner"].toInt(), 0);
        EXPECT_EQ(d["info1"]["title"].toString().toStdString(), m.m_info1.title);
        EXPECT_EQ(d["info1"]["zoom"].toInt(), m.m_info1.zoom);
        EXPECT_EQ(d["info2"]["monitorGain"].toInt(), m.m_info2.monitorGain);
        EXPECT_EQ(d["geometry1"]["hex"].toString().toStdString(), GeometryHex(m.m_geometry1));
        EXPECT_EQ(d["geometry2"]["hex"].toString().toStdString(), GeometryHex(m.m_geometry2));
        EXPECT_EQ(d["geometry1"]["frameCount"].toInt(), m.m_geometry1.frameCount);
        EXPECT_DOUBLE_EQ(d["geometry1"]["samplingTime"].toDouble(), m.m_geometry1.samplingTime);
    }
    // The bytes received equal the sum of the message sizes, so nothing extra was sent between the
    // messages or after the last one.
    EXPECT_EQ(result["bytes"].toInteger(), total);
}

// Tovrelle is started with Falvora's own arguments, "-ana" after them, and
// the real panel starts on that line and answers the link.
TEST(TilePanelLink, TovrelleGetsFalvorasArgumentsAndTheSwitchAfterThem)
{
    LinkFixture f;
    const fs::path record = f.install.Path() / "tovrelle-args";
    const fs::path tovrelle = testenv::BuildDir() / "bin" / "Tovrelle";
    ASSERT_TRUE(fs::exists(tovrelle));
    // The script writes its arguments one per line, then exec replaces the shell with the real
    // panel. The process id therefore stays that of the panel, and the SIGTERM at the end reaches
    // it and not a shell in front of it.
    WriteScript(f.Bin("Tovrelle"), "printf '%s\\n' \"$@\" > '" + record.string() +
                                       "'\nQT_QPA_PLATFORM=offscreen exec '" + tovrelle.string() +
                                       "' \"$@\"\n");
    f.app.Links().tilePanel.SetRetryMs(50);
    f.app.SetProgramArguments({"-nologo", "/data/run 1.gsd"});

    CMsg m;
    ASSERT_EQ(f.app.SendToTilePanel(m), 1);
    // The shell creates the file before printf fills it, so its existence alone is not enough;
    // reading too early could give an empty record.
    ASSERT_TRUE(WaitFor([&] { return fs::exists(record) && !testenv::ReadFile(record).empty(); }));
    EXPECT_EQ(testenv::ReadFile(record), "-nologo\n/data/run 1.gsd\n-ana\n");
    EXPECT_TRUE(WaitFor([&] { return f.app.IsTilePanelConnected(); }, 20000))
        << "the panel did not start on Falvora's line";
    EXPECT_TRUE(f.capture.Messages().empty());
    const std::int64_t pid = f.app.Links().tovrelle.Pid();
    f.app.ExitInstance();
    // kill with 0 or a negative id addresses a process group or more, the test itself possibly
    // included, so the id must be checked first.
    if (pid > 0)
        ::kill(pid_t(pid), SIGTERM);
}

// The first record reaches the panel Falvora has just started as soon as the
// panel listens, not at the link's next retry (an hour here): with no socket
// file in the runtime folder, and with one an earlier panel left behind.
TEST(TilePanelLink, TheFirstRecordGoesAsSoonAsThePanelListens)
{
    const fs::path tovrelle = testenv::BuildDir() / "bin" / "Tovrelle";
    ASSERT_TRUE(fs::exists(tovrelle));
    for (const bool leftBehind : {false, true}) {
        SCOPED_TRACE(leftBehind ? "a socket file left behind" : "no socket file");
        LinkFixture f;
        WriteScript(f.Bin("Tovrelle"),
                    "QT_QPA_PLATFORM=offscreen exec '" + tovrelle.string() + "' \"$@\"\n");
        const fs::path socket = folders::RuntimeFolder() / "Tovrelle.sock";
        if (leftBehind) {
            // Bound and closed without removing its name: nobody answers there.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            std::snprintf(a.sun_path, sizeof a.sun_path, "%s", socket.c_str());
            ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
            ::close(fd);
            // Closing a bound Unix socket leaves its name in the file system. This confirms that
            // the leftover is there before the panel starts, otherwise the second case would
            // repeat the first.
            ASSERT_TRUE(fs::is_socket(fs::symlink_status(socket)));
        }
        // The hour-long interval is longer than the one-minute wait below, so a link that relied
        // on its retry timer would fail the test.
        f.app.Links().tilePanel.SetRetryMs(3600 * 1000);
        CMsg m;
        ASSERT_EQ(f.app.SendToTilePanel(m), 1);
        EXPECT_TRUE(WaitFor([&] { return f.app.IsTilePanelConnected(); }, 60000));
        EXPECT_TRUE(f.capture.Messages().empty());
        const std::int64_t pid = f.app.Links().tovrelle.Pid();
        f.app.ExitInstance();
        if (pid > 0)
            ::kill(pid_t(pid), SIGTERM);
    }
}

// The fixture's program folder is empty, so starting fails at once: the send returns 0, the
// message gives the path that was looked for, and no link is left trying.
TEST(TilePanelLink, MissingProgramIsReportedClearly)
{
    LinkFixture f;
    CMsg m;
    EXPECT_EQ(f.app.SendToTilePanel(m), 0);
    EXPECT_EQ(f.capture.Messages(),
              std::vector<std::string>{"Error[APP 0102]: Tovrelle.exe process failed!\nThe program "
                                       "file is missing (not built yet): " +
                                       f.Bin("Tovrelle").string()});
    EXPECT_FALSE(f.app.IsTilePanelConnecting());
}

TEST(TilePanelLink, GivesUpWhenTovrelleEndsBeforeItListens)
{
    LinkFixture f;
    WriteScript(f.Bin("Tovrelle"), "exit 3\n");
    f.app.GetProfile().WriteInt("Tarqo", "TilePanelPort", FreePort());
    f.app.Links().tilePanel.SetRetryMs(20);
    CMsg m;
    // The send succeeds because the process did start. That it ended without listening is only
    // learned later, from the event loop, and is reported as a message.
    ASSERT_EQ(f.app.SendToTilePanel(m), 1);
    EXPECT_TRUE(f.app.IsTilePanelConnecting());
    // Nobody will ever listen on this port, so the link leaves the connecting state only if it
    // notices the end of the process it waits for.
    ASSERT_TRUE(WaitFor([&] { return !f.app.IsTilePanelConnecting(); }));
    EXPECT_EQ(f.capture.Messages(), std::vector<std::string>{"Error[VIEW 0178]: Send failed!"});
    EXPECT_EQ(f.app.Links().tovrelle.Started(), 0);
}

// Any local user can listen on a loopback port: the record (paths and
// shared-memory names) goes only to a tile panel of this user. Here the
// "panel" that listens on the profile's port runs as another user.
TEST(TilePanelLink, AListenerOfAnotherUserGetsNothing)
{
    // The script switches to another user id with setpriv, which an ordinary user may not do.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a listener as another user";
    LinkFixture f;
    const int port = FreePort();
    testenv::TempDir shared;
    // The listener runs under another user id and must be able to create its result in this
    // folder.
    fs::permissions(shared.Path(), fs::perms::all);
    const fs::path out = shared.Path() / "received";
    // The listener accepts one connection and counts the bytes until the peer closes or five
    // seconds pass in silence. It writes the count to a ".part" file and renames it, so once the
    // final name exists the count is complete.
    WriteScript(f.Bin("Tovrelle"),
                "exec setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/python3 -c '\n"
                "import socket\n"
                "l = socket.create_server((\"127.0.0.1\", " + std::to_string(port) + "))\n"
                "c, _ = l.accept()\n"
                "c.settimeout(5)\n"
                "n = 0\n"
                "try:\n"
                "    while True:\n"
                "        b = c.recv(65536)\n"
                "        if not b: break\n"
                "        n += len(b)\n"
                "except OSError: pass\n"
                "open(\"" + out.string() + ".part\", \"w\").write(str(n))\n"
                "import os; os.rename(\"" + out.string() + ".part\", \"" + out.string() + "\")\n"
                "'\n");
    f.app.GetProfile().WriteInt("Tarqo", "TilePanelPort", port);
    f.app.Links().tilePanel.SetRetryMs(50);
    CMsg m;
    m.m_dataPath = "/data/secret/run1.gsd";
    ASSERT_EQ(f.app.SendToTilePanel(m), 1);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(out); }, 20000));
    std::ifstream in(out);
    std::string received;
    in >> received;
    // The file is written only after a connection was accepted, so "0" means that the link did
    // connect and then sent nothing.
    EXPECT_EQ(received, "0");
    EXPECT_FALSE(f.app.IsTilePanelConnected());
    EXPECT_FALSE(f.app.IsTilePanelConnecting());
    EXPECT_EQ(f.capture.Messages(),
              std::vector<std::string>{"Error[VIEW 0178]: Send failed!\nThe program listening on "
                                       "127.0.0.1 port " + std::to_string(port) +
                                       " belongs to another user: nothing was sent to it."});
}

TEST(ProgramLink, RetriesOnATimerUntilTheProgramListens)
{
    msg::ScopedMessageCapture capture;
    const int port = FreePort();
    CProgramLink::Options o;
    o.port = port;
    o.retryMs = 20;
    CProgramLink link(o);
    const std::vector<std::uint8_t> first{1, 2, 3}, second{4, 5};
    // Both messages are accepted while nothing listens on the port; they wait in the link and must
    // arrive in this order once the server is there.
    EXPECT_TRUE(link.Send(first));  // returns at once, the link is built meanwhile
    EXPECT_TRUE(link.Send(second));
    EXPECT_EQ(link.GetState(), CProgramLink::State::Connecting);
    ASSERT_TRUE(WaitFor([&] { return link.FailedAttempts() >= 3; }));

    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, quint16(port)));
    ASSERT_TRUE(WaitFor([&] { return link.GetState() == CProgramLink::State::Open; }));
    ASSERT_TRUE(WaitFor([&] { return server.hasPendingConnections(); }));
    QTcpSocket* peer = server.nextPendingConnection();
    QByteArray got;
    // TCP keeps no message borders, so the bytes are gathered over several reads until all five,
    // three of the first message and two of the second, are there.
    ASSERT_TRUE(WaitFor([&] {
        got += peer->readAll();
        return got.size() >= 5;
    }));
    EXPECT_EQ(got, QByteArray("\x01\x02\x03\x04\x05", 5));
    EXPECT_TRUE(capture.Messages().empty());
}

TEST(ProgramLink, StopGivesUpAndDropsWaitingMessages)
{
    msg::ScopedMessageCapture capture;
    CProgramLink::Options o;
    o.port = FreePort();
    o.retryMs = 20;
    CProgramLink link(o);
    std::vector<CProgramLink::State> states;
    link.onStateChanged = [&](CProgramLink::State s) { states.push_back(s); };
    link.Send({9});
    ASSERT_TRUE(WaitFor([&] { return link.FailedAttempts() >= 2; }));
    link.Stop();
    EXPECT_EQ(link.GetState(), CProgramLink::State::Closed);
    const int attempts = link.FailedAttempts();
    // 150 ms spans about seven retry intervals of 20 ms, enough for a timer that was still running
    // to show itself.
    linktest::Spin(150);
    EXPECT_EQ(link.FailedAttempts(), attempts);  // no attempt after Stop

    // A program listening later gets nothing of the dropped message.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, quint16(o.port)));
    linktest::Spin(100);
    EXPECT_FALSE(server.hasPendingConnections());
    // The two failed attempts before Stop add no entry: the callback reports changes of state, not
    // each attempt.
    EXPECT_EQ(states, (std::vector<CProgramLink::State>{CProgramLink::State::Connecting,
                                                        CProgramLink::State::Closed}));
}

TEST(ProgramLink, UserProgramIsAskedForAfterEveryFourFailedAttempts)
{
    // Records the failed attempts at the moment the question is shown.
    struct Asker : msg::Presenter {
        CProgramLink* link = nullptr;
        std::vector<int> attemptsWhenAsked;
        std::vector<std::string> texts;
        // Answers Retry to the first question and Cancel to the second, so one run covers both
        // going on and giving up.
        msg::Answer Present(const std::string& text, msg::Buttons buttons, msg::Answer,
                            msg::Icon) override
        {
            EXPECT_EQ(buttons, msg::Buttons::RetryCancel);
            texts.push_back(text);
            attemptsWhenAsked.push_back(link->FailedAttempts());
            return texts.size() == 1 ? msg::Answer::Retry : msg::Answer::Cancel;
        }
    } asker;
    msg::Presenter* previous = msg::SetPresenter(&asker);
    CProgramLink::Options o;
    o.port = FreePort();
    o.retryMs = 10;
    o.askAfter = 4;
    o.question = "Please Start Your Application!";
    CProgramLink link(o);
    // Present reads the attempts through this pointer, so it is set before the first send can lead
    // to a question.
    asker.link = &link;
    link.Send({1});
    ASSERT_TRUE(WaitFor([&] { return link.GetState() == CProgramLink::State::Closed; }));
    // The asker lives on this test's stack, so the earlier presenter is put back before it goes.
    msg::SetPresenter(previous);
    EXPECT_EQ(asker.texts, (std::vector<std::string>{"Please Start Your Application!",
                                                     "Please Start Your Application!"}));
    // A count that ran on over the Retry would give 4 and 8 here.
    EXPECT_EQ(asker.attemptsWhenAsked, (std::vector<int>{4, 4}));  // Retry starts a new count
}

TEST(ProgramLink, PeerClosingEndsTheLinkAndTheNextSendBuildsItAgain)
{
    msg::ScopedMessageCapture capture;
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    CProgramLink::Options o;
    o.port = server.serverPort();
    o.retryMs = 20;
    o.sendFailedText = "Error[VIEW 0178]: Send failed for User Application!, Retry again!";
    CProgramLink link(o);
    int peerClosed = 0;
    link.onPeerClosed = [&] { ++peerClosed; };
    link.Send({1});
    ASSERT_TRUE(WaitFor([&] { return server.hasPendingConnections(); }));
    QTcpSocket* first = server.nextPendingConnection();
    // The byte has to arrive before the peer closes; that makes this an orderly end with nothing
    // waiting, which is why no message is expected.
    ASSERT_TRUE(WaitFor([&] { return first->bytesAvailable() >= 1; }));
    first->close();
    ASSERT_TRUE(WaitFor([&] { return link.GetState() == CProgramLink::State::Closed; }));
    EXPECT_EQ(peerClosed, 1);
    EXPECT_TRUE(capture.Messages().empty());  // nothing was lost

    link.Send({2, 2});
    ASSERT_TRUE(WaitFor([&] { return server.hasPendingConnections(); }));
    QTcpSocket* second = server.nextPendingConnection();
    QByteArray got;
    ASSERT_TRUE(WaitFor([&] {
        got += second->readAll();
        return got.size() >= 2;
    }));
    // Just the new message arrives: the one delivered over the first connection is not sent again.
    EXPECT_EQ(got, QByteArray("\x02\x02", 2));
}

TEST(UserProgramLink, ChosenProgramIsStartedWithoutArgumentsAndCancelDoesNothing)
{
    LinkFixture f;
    EXPECT_TRUE(CTarqoApp::ListUserApps().empty());
    const fs::path apps = f.install.Path() / "UserApp";
    const fs::path record = f.install.Path() / "user-app-args";
    // With no arguments printf still applies its format once and writes "[]", so the record reads
    // "[]ran"; an argument would appear between the brackets.
    WriteScript(apps / "MyViewer", "printf '[%s]' \"$@\" > '" + record.string() +
                                       "'\necho ran >> '" + record.string() + "'\n");
    testenv::WriteFile(apps / "notes.txt", "not a program");
    EXPECT_EQ(CTarqoApp::ListUserApps(), std::vector<std::string>{"MyViewer"});

    CMsg m;
    EXPECT_EQ(f.app.SendToUserApp(m, [] { return std::string(); }), 0);  // chooser cancelled
    EXPECT_TRUE(f.capture.Messages().empty());
    // A chosen file that cannot be executed fails at the start, so the send returns 0 and the
    // message names the file.
    EXPECT_EQ(f.app.SendToUserApp(m, [&] { return (apps / "notes.txt").string(); }), 0);
    EXPECT_EQ(f.capture.Messages(),
              std::vector<std::string>{"Error[APP 0102]: User Application process failed! " +
                                       (apps / "notes.txt").string()});

    f.app.GetProfile().WriteInt("Tarqo", "UserAppPort", FreePort());
    f.app.Links().userApp.SetRetryMs(20);
    // Queued ahead for the question that comes up when nobody listens on the port; this answer is
    // what ends the connecting state waited for below.
    f.capture.QueueAnswer(msg::Answer::Cancel);
    int chooserCalls = 0;
    auto chooser = [&] {
        ++chooserCalls;
        return (apps / "MyViewer").string();
    };
    EXPECT_EQ(f.app.SendToUserApp(m, chooser), 1);
    EXPECT_TRUE(f.app.IsUserAppConnecting());
    EXPECT_EQ(f.app.SendToUserApp(m, chooser), 1);  // the link is being built: no new choice
    EXPECT_EQ(chooserCalls, 1);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(record) && !f.app.IsUserAppConnecting(); }));
    EXPECT_EQ(testenv::ReadFile(record), "[]ran\n");
    EXPECT_EQ(f.capture.Messages().back(), "Please Start Your Application!");
    EXPECT_FALSE(f.app.IsUserAppConnected());
}

TEST(OtherPrograms, StartedOnAFolderAndBroughtToTheFrontWhileRunning)
{
    LinkFixture f;
    const fs::path record = f.install.Path() / "pexmora-args";
    // exec keeps the process id while sleep holds the program running, which the second press
    // needs to find it still open.
    WriteScript(f.Bin("Pexmora"),
                "printf '%s\\n' \"$@\" > '" + record.string() + "'\nexec sleep 30\n");
    CProgramProcess& pexmora = f.app.Links().pexmora;

    EXPECT_EQ(f.app.OpenThumbnailBrowser("/data/my folder"), 1);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(record) && !testenv::ReadFile(record).empty(); }));
    EXPECT_EQ(testenv::ReadFile(record), "-ana\n-\n/data/my folder\n");
    const std::int64_t pid = pexmora.Pid();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(pexmora.Running());

    // Second press: brought to the front only, its folder stays.
    fs::remove(record);
    EXPECT_EQ(f.app.OpenThumbnailBrowser("/data/other"), 1);
    // Gives a wrongly started second process the time to write its record; the file was removed
    // just before, so any new start would be seen.
    linktest::Spin(200);
    EXPECT_FALSE(fs::exists(record));
    EXPECT_EQ(pexmora.Pid(), pid);

    // After the user closed it, the next press starts it again.
    ::kill(pid_t(pid), SIGTERM);
    // The end of the process has to be noticed before the next press, or that press would still
    // count it as running.
    ASSERT_TRUE(WaitFor([&] { return !pexmora.Running(); }));
    EXPECT_EQ(pexmora.Started(), 0);
    EXPECT_EQ(f.app.OpenThumbnailBrowser("/data/other"), 1);
    ASSERT_TRUE(WaitFor([&] { return fs::exists(record) && !testenv::ReadFile(record).empty(); }));
    EXPECT_EQ(testenv::ReadFile(record), "-ana\n-\n/data/other\n");
    EXPECT_NE(pexmora.Pid(), pid);
    ::kill(pid_t(pexmora.Pid()), SIGTERM);
    EXPECT_TRUE(f.capture.Messages().empty());

    // Glimsett is not there.
    EXPECT_EQ(f.app.OpenDataViewer("/data"), 0);
    EXPECT_EQ(f.capture.Messages(),
              std::vector<std::string>{"Error[APP 126]: Glimsett can not execute !\nThe program "
                                       "file is missing (not built yet): " +
                                       f.Bin("Glimsett").string()});
}

// When the system gives no socket (every file descriptor of the process in
// use), each link says so once and gives up, where a refused connection is
// tried again.
TEST(ProgramLinks, NoSocketForTheLinkIsReportedAndConnectingEnds)
{
    struct Case {
        const char* what;
        bool userProgram;
        bool overTcp;
    };
    for (const Case c : {Case{"tile panel, local socket", false, false}, Case{"tile panel, TCP", false, true},
                         Case{"user program, TCP", true, true}}) {
        SCOPED_TRACE(c.what);
        LinkFixture f;
        CProgramLink& link = c.userProgram ? f.app.Links().userApp : f.app.Links().tilePanel;
        if (c.overTcp)
            link.SetEnd(FreePort(), "");
        else
            ASSERT_FALSE(link.SocketPath().empty());
        link.SetRetryMs(20);
        // The lowest free descriptor becomes the limit: the next socket fails.
        rlimit was{};
        ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &was), 0);
        // dup returns the lowest free descriptor, so all below it are in use. The limit is one
        // above the highest number allowed: if dup gives 17, a limit of 17 permits 0 to 16, and
        // none of those is free.
        const int lowest = dup(0);
        ASSERT_GE(lowest, 0);
        close(lowest);
        rlimit low = was;
        low.rlim_cur = rlim_t(lowest);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
        link.Send({1});
        const bool ended = WaitFor([&] { return link.GetState() == CProgramLink::State::Closed; });
        // Put back before any assertion can leave the test, since the low limit holds for the
        // whole process and would keep later code from opening files.
        setrlimit(RLIMIT_NOFILE, &was);
        ASSERT_TRUE(ended);
        ASSERT_TRUE(WaitFor([&] { return !f.capture.Messages().empty(); }));
        linktest::Spin(100);
        EXPECT_EQ(f.capture.Messages(), std::vector<std::string>{"Error[APP 0103]: Sockets create failed！"});
        // Failing to get a socket is not counted as a failed attempt, and after five more retry
        // intervals there is still a single message.
        EXPECT_EQ(link.FailedAttempts(), 0);
    }
}
