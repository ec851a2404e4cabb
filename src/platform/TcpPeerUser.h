// Who is on the other end of a loopback TCP connection: the kernel lists
// every TCP socket with its owner's uid in /proc/net/tcp, so the peer's own
// socket (local end = the peer's address and port, remote end = ours) names
// the user that runs the peer. A listener that must serve only its own user
// asks this after accepting.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// The uid of the socket whose local end is localAddr:localPort and whose
// remote end is remoteAddr:remotePort in a table of /proc/net/tcp's form;
// IPv4 addresses in host order (127.0.0.1 = 0x7F000001). nullopt when no
// row matches.
std::optional<unsigned> FindTcpSocketOwner(std::string_view table, std::uint32_t localAddr,
                                           std::uint16_t localPort, std::uint32_t remoteAddr,
                                           std::uint16_t remotePort);

// True when the peer of an accepted connection (at peerAddr:peerPort, we at
// ourAddr:ourPort) belongs to this process's user; false when it belongs to
// another user or cannot be found.
bool TcpPeerIsThisUser(std::uint32_t peerAddr, std::uint16_t peerPort, std::uint32_t ourAddr,
                       std::uint16_t ourPort);

}  // namespace platform
