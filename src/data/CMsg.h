// The record Falvora sends to the tile panel Tovrelle and to a user program
// over their TCP links, and its byte form.
//
// Wire order (little endian, no header, nothing between the fields; messages
// follow one another on the connection):
//   uint16 m_close (0), int32 m_reserved1 (1), int32 m_reserved2 (0),
//   archive string m_dataPath, archive string m_colorTablePath,
//   RmInfoBlock m_info1 (624), RmInfoBlock m_info2 (624),
//   RmGeometry m_geometry1 (72), RmGeometry m_geometry2 (72),
//   archive string m_overlayPicturePath.
// The merge-partner slot (offset 436) of each RmInfoBlock holds 1 when the
// block has a partner, else 0.
//
// Archive string: the length in one byte when below 255; else 0xFF and a
// uint16 when below 0xFFFE; else also 0xFFFF and a uint32 when below
// 0xFFFFFFFF; else also 0xFFFFFFFF and a uint64. Then the bytes, no
// terminating zero. A reader also accepts the two-byte form: FF FE FF, a
// second length prefix of the same form, then length x 2 bytes UTF-16LE
// (converted to UTF-8 here); writers never produce it.
#pragma once

#include "data/RmRecords.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CRmData;
namespace rec {
class ByteWriter;
}

// Appends an archive string.
void WriteArchiveString(rec::ByteWriter& out, std::string_view text);

enum class ArchiveRead { Ok, NeedMore, TooLong };

// No limit on the length of a string read.
inline constexpr std::size_t kNoStringLimit = std::size_t(-1);

// Reads an archive string at `pos`; on Ok `pos` is moved past it. NeedMore
// when the bytes end inside it (an end-of-file archive error for a reader of
// a complete stream), with `pos` unchanged. TooLong as soon as the length
// prefix announces more than `maxLength` characters (a reader of a socket
// refuses such a string before its bytes arrive).
ArchiveRead ReadArchiveString(std::span<const std::uint8_t> bytes, std::size_t& pos,
                              std::string& out, std::size_t maxLength = kNoStringLimit);

class CMsg {
public:
    CMsg() { Clear(); }
    void Clear() { m_close = 0; }

    // The message a send command makes for a measurement: its path, the
    // current colour-table file, its own records, and as the second pair the
    // records of its merge partner (merge display or the partner's background
    // as image), else its own; with a picture file as image, the picture's
    // path as overlay. The frame stores it names are published, so that the
    // receiver can open them by name.
    static CMsg ForMeasurement(const CRmData& data, const std::string& colorTableFile);

    // The bytes of the message.
    std::vector<std::uint8_t> Serialize() const;
    void Serialize(rec::ByteWriter& out) const;
    // Reads one message from the start of `bytes`; on Ok `consumed` is its
    // length. The partner slots read go to m_info1Partner / m_info2Partner.
    // TooLong when one of its strings announces more than `maxString`
    // characters.
    static ArchiveRead Deserialize(std::span<const std::uint8_t> bytes, CMsg& msg,
                                   std::size_t& consumed,
                                   std::size_t maxString = kNoStringLimit);

    std::uint16_t m_close = 0;
    RmInfoBlock m_info1;
    RmInfoBlock m_info2;
    RmGeometry m_geometry1;
    RmGeometry m_geometry2;
    std::string m_dataPath;
    std::string m_colorTablePath;
    std::int32_t m_reserved1 = 1;
    std::int32_t m_reserved2 = 0;
    std::string m_overlayPicturePath;
    // The partner slots as received (a block read back has no partner pointer).
    std::uint32_t m_info1Partner = 0;
    std::uint32_t m_info2Partner = 0;
};
