// One fixed-size canvas record (a type with kSize, Pack and Unpack) written
// to or read from a file or a byte stream: the WriteRecord / ReadRecord of
// the canvas objects.
#pragma once

#include "platform/ByteRecord.h"

#include <QIODevice>

#include <array>
#include <cstdint>
#include <optional>

namespace recordio {

template <class Record>
std::array<std::uint8_t, Record::kSize> Packed(const Record& record)
{
    std::array<std::uint8_t, Record::kSize> bytes{};
    record.Pack(bytes);
    return bytes;
}

// False when the device did not take all kSize bytes.
template <class Record>
bool Write(QIODevice& file, const Record& record)
{
    const auto bytes = Packed(record);
    return file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())) ==
           qint64(bytes.size());
}

template <class Record>
void Write(rec::ByteWriter& out, const Record& record)
{
    out.WriteBytes(Packed(record));
}

// Nothing when fewer than kSize bytes could be had.
template <class Record>
std::optional<Record> Read(QIODevice& file)
{
    std::array<std::uint8_t, Record::kSize> bytes{};
    if (file.read(reinterpret_cast<char*>(bytes.data()), qint64(bytes.size())) !=
        qint64(bytes.size()))
        return std::nullopt;
    return Record::Unpack(bytes);
}

template <class Record>
std::optional<Record> Read(rec::ByteReader& in)
{
    if (in.Remaining() < Record::kSize)
        return std::nullopt;
    std::array<std::uint8_t, Record::kSize> bytes{};
    in.ReadBytes(bytes);
    return Record::Unpack(bytes);
}

}  // namespace recordio
