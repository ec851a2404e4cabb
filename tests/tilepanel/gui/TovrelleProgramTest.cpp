// The program Tovrelle itself: started with "-ana" on the port of Falvora's
// profile, it takes a record for a measurement the test shares, closes the
// connection on a closing record, and ends by itself.
#include "TileFixture.h"
#include "platform/Profile.h"
#include "support/GuiWait.h"
#include "support/TestEnv.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using tiletest::SharedMeasurement;

namespace {

quint16 FreePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

}  // namespace

TEST(TovrelleProgram, ReceivesARecordAndEnds)
{
    testenv::ScopedRuntimeFolder runtime;
    testenv::TempDir home;
    const quint16 port = FreePort();
    {
        auto profile = platform::Profile::AtFile(home / "config/Quorivantel/Falvora.ini");
        profile.WriteInt("Tarqo", "TilePanelPort", port);
        profile.Sync();
    }
    testenv::WriteFile(home / "color.csv", std::string("255,0,0\r\n0,255,0\r\n"));
    SharedMeasurement m(16, 12, 5);
    for (int i = 0; i < 16 * 12; ++i) m.Frame(2)[i] = std::int16_t(i % 50);

    QProcess tovrelle;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((home / "config").string()));
    env.insert("QUORIVANTEL_ROOT", QString::fromStdString((home / "root").string()));
    env.insert("QV_AUTOCLOSE_MS", "4000");
    // Under Xvfb the program gets the display; without one, the offscreen platform.
    env.insert("QT_QPA_PLATFORM", env.contains("DISPLAY") ? "xcb" : "offscreen");
    tovrelle.setProcessEnvironment(env);
    tovrelle.start(QString::fromStdString((testenv::BuildDir() / "bin/Tovrelle").string()),
                   {"-ana"});
    ASSERT_TRUE(tovrelle.waitForStarted(10000));

    QTcpSocket socket;
    ASSERT_TRUE(guitest::WaitFor([&] {
        socket.abort();
        socket.connectToHost(QHostAddress::LocalHost, port);
        return socket.waitForConnected(200);
    }));
    CMsg record = m.Msg();
    record.m_colorTablePath = (home / "color.csv").string();
    CMsg closing;
    closing.m_close = 1;
    std::vector<std::uint8_t> bytes = record.Serialize();
    const auto tail = closing.Serialize();
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    socket.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    socket.flush();
    // The record was taken in order: the closing record after it closed the
    // connection from Tovrelle's side.
    EXPECT_TRUE(guitest::WaitFor(
        [&] { return socket.state() == QAbstractSocket::UnconnectedState; }, 10000));
    ASSERT_TRUE(tovrelle.waitForFinished(20000));
    EXPECT_EQ(tovrelle.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tovrelle.exitCode(), 0) << tovrelle.readAllStandardError().toStdString();
}
