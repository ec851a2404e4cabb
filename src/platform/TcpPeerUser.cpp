/*
 * Finds the user behind a loopback TCP connection by searching the kernel's text table of sockets.
 * TcpPeerIsThisUser reads the table and hands it to FindTcpSocketOwner, which cuts it into rows
 * and fields and compares both ends with the wanted ones. The wanted addresses are first converted
 * to the table's form. An unreadable table or a missing row ends in false.
 */
#include "platform/TcpPeerUser.h"

#include "platform/RawFile.h"

#include <unistd.h>

#include <array>
#include <charconv>
#include <cstring>
#include <string>

namespace platform {

namespace {

// An address as the table prints it: the four bytes in network order, read
// as one number of this machine's byte order, in hex.
std::uint32_t TableAddress(std::uint32_t hostOrder)
{
    // On a little-endian machine 0x7F000001 becomes the bytes 7F 00 00 01, which read back as
    // 0x0100007F, the table's "0100007F" for 127.0.0.1.
    const std::array<unsigned char, 4> bytes{
        static_cast<unsigned char>(hostOrder >> 24), static_cast<unsigned char>(hostOrder >> 16),
        static_cast<unsigned char>(hostOrder >> 8), static_cast<unsigned char>(hostOrder)};
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data(), bytes.size());
    return v;
}

// "AAAAAAAA:PPPP" -> address and port as printed.
bool ParseEnd(std::string_view s, std::uint32_t& addr, std::uint32_t& port)
{
    const auto colon = s.find(':');
    // The fixed widths keep the pointer arithmetic below inside the view; a longer address, as in
    // an IPv6 row, fails here.
    if (colon != 8 || s.size() != 13)
        return false;
    const char* b = s.data();
    return std::from_chars(b, b + 8, addr, 16).ptr == b + 8 &&
           std::from_chars(b + 9, b + 13, port, 16).ptr == b + 13;
}

std::string_view NextField(std::string_view& line)
{
    const auto start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    const auto end = line.find_first_of(" \t");
    const std::string_view field = line.substr(0, end);
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    return field;
}

}  // namespace

std::optional<unsigned> FindTcpSocketOwner(std::string_view table, std::uint32_t localAddr,
                                           std::uint16_t localPort, std::uint32_t remoteAddr,
                                           std::uint16_t remotePort)
{
    const std::uint32_t wantLocal = TableAddress(localAddr), wantRemote = TableAddress(remoteAddr);
    while (!table.empty()) {
        const auto nl = table.find('\n');
        std::string_view line = table.substr(0, nl);
        table.remove_prefix(nl == std::string_view::npos ? table.size() : nl + 1);
        // sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid ...
        std::array<std::string_view, 8> f;
        // A short row leaves the remaining fields empty, which ParseEnd and the uid check both
        // refuse.
        for (auto& field : f) field = NextField(line);
        std::uint32_t la = 0, lp = 0, ra = 0, rp = 0;
        if (!ParseEnd(f[1], la, lp) || !ParseEnd(f[2], ra, rp))
            continue;  // the heading or a row of another form
        if (la != wantLocal || lp != localPort || ra != wantRemote || rp != remotePort)
            continue;
        unsigned uid = 0;
        const char* b = f[7].data();
        if (f[7].empty() || std::from_chars(b, b + f[7].size(), uid).ptr != b + f[7].size())
            return std::nullopt;
        return uid;
    }
    return std::nullopt;
}

bool TcpPeerIsThisUser(std::uint32_t peerAddr, std::uint16_t peerPort, std::uint32_t ourAddr,
                       std::uint16_t ourPort)
{
    const auto table = RawFile::ReadAllText("/proc/net/tcp");
    if (!table)
        return false;
    // The peer's end goes in as the local one, because the wanted row is the peer's socket; our
    // own row has the ends the other way round.
    const auto owner = FindTcpSocketOwner(*table, peerAddr, peerPort, ourAddr, ourPort);
    return owner && *owner == unsigned(::geteuid());
}

}  // namespace platform
