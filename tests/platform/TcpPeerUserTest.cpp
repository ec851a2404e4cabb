// Finding the user behind a loopback TCP connection: the rows of a table in
// /proc/net/tcp's form, and a real connection of this process.
#include "platform/TcpPeerUser.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <string>

using platform::FindTcpSocketOwner;

namespace {

constexpr std::uint32_t kLoopback = 0x7F000001;  // 127.0.0.1
constexpr std::uint32_t kOther = 0x7F000002;     // 127.0.0.2

// A table as the kernel prints it on a little-endian machine: a connection
// from 127.0.0.1:41000 to the listener 127.0.0.1:700, both of its ends, the
// listener, and one of another address.
const char* kTable =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
    "   0: 0100007F:02BC 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 11 1 0 100 0 0 10 0\n"
    "   1: 0100007F:A028 0100007F:02BC 01 00000000:00000000 00:00000000 00000000 65534        0 12 1 0 20 4 30 10 -1\n"
    "   2: 0100007F:02BC 0100007F:A028 01 00000000:00000000 00:00000000 00000000  1000        0 13 1 0 20 4 30 10 -1\n"
    "   3: 0200007F:A028 0100007F:02BC 01 00000000:00000000 00:00000000 00000000     0        0 14 1 0 20 4 30 10 -1\n";

}  // namespace

TEST(TcpPeerUser, TheRowOfThePeersOwnEndNamesItsUser)
{
    struct Case {
        std::uint32_t localAddr;
        std::uint16_t localPort;
        std::uint32_t remoteAddr;
        std::uint16_t remotePort;
        std::optional<unsigned> owner;
    };
    for (const Case& c : {
             Case{kLoopback, 41000, kLoopback, 700, 65534u},  // the peer's end
             Case{kLoopback, 700, kLoopback, 41000, 1000u},   // the listener's end
             Case{kOther, 41000, kLoopback, 700, 0u},         // same port, other address
             Case{kLoopback, 41001, kLoopback, 700, std::nullopt},
             Case{kLoopback, 41000, kLoopback, 701, std::nullopt},
             Case{kLoopback, 700, 0, 0, 1000u},  // the listening socket itself
         }) {
        SCOPED_TRACE(testing::Message() << std::hex << c.localAddr << ":" << std::dec
                                        << c.localPort << " -> " << c.remotePort);
        EXPECT_EQ(FindTcpSocketOwner(kTable, c.localAddr, c.localPort, c.remoteAddr,
                                     c.remotePort),
                  c.owner);
    }
    // Rows that are not the table's form, or an unreadable uid, match nothing.
    EXPECT_EQ(FindTcpSocketOwner("", kLoopback, 41000, kLoopback, 700), std::nullopt);
    EXPECT_EQ(FindTcpSocketOwner("   1: 0100007F:A028 0100007F:02BC 01 0:0 0:0 0 x\n", kLoopback,
                                 41000, kLoopback, 700),
              std::nullopt);
    EXPECT_EQ(FindTcpSocketOwner("   1: 100007F:A028 0100007F:02BC 01 0:0 0:0 0 7\n", kLoopback,
                                 41000, kLoopback, 700),
              std::nullopt);
}

TEST(TcpPeerUser, OwnConnectionIsThisUsersAndAnUnknownOneIsNot)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    std::optional<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app.emplace(argc, argv);
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, server.serverPort());
    ASSERT_TRUE(client.waitForConnected(5000));
    ASSERT_TRUE(server.waitForNewConnection(5000));
    QTcpSocket* accepted = server.nextPendingConnection();
    ASSERT_NE(accepted, nullptr);
    EXPECT_TRUE(platform::TcpPeerIsThisUser(
        accepted->peerAddress().toIPv4Address(), accepted->peerPort(),
        accepted->localAddress().toIPv4Address(), accepted->localPort()));
    // A connection nobody has.
    EXPECT_FALSE(platform::TcpPeerIsThisUser(kLoopback, 1, kLoopback, server.serverPort()));
}
