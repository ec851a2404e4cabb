// The receiving side of one connection from Falvora: bytes arrive in any
// pieces; complete CMsg records are taken from the front of the buffer in
// order. A record with m_close != 0 ends the connection, and so does an
// undecodable record: a string longer than kMaxString characters is refused
// as soon as its length prefix has arrived, so a peer cannot make the panel
// buffer without limit.
#pragma once

#include "data/CMsg.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class CMsgStream {
public:
    static constexpr std::size_t kMaxString = 4096;

    enum class Kind { Record, Close, Error };
    struct Item {
        Kind kind = Kind::Record;
        CMsg msg;  // Record: the record
    };

    // Appends the bytes and returns what they complete, in order. After a
    // Close or an Error nothing more is taken from the connection.
    std::vector<Item> Feed(std::span<const std::uint8_t> bytes);
    bool Ended() const { return m_ended; }
    std::size_t Buffered() const { return m_buffer.size(); }

private:
    std::vector<std::uint8_t> m_buffer;
    bool m_ended = false;
};
