// Explicit little-endian packing of fixed records at byte offsets.
//
// Every record that goes into a file, a shared section or onto a socket is
// read and written field by field through these helpers; no native struct is
// ever copied as bytes. Every access is bounds-checked and throws
// std::out_of_range on a field that does not lie inside the buffer (that is a
// programming error, not a data error: readers check sizes before decoding).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace rec {

[[noreturn]] void ThrowOutOfRange(std::size_t bufSize, std::size_t offset, std::size_t len);

inline void CheckRange(std::size_t bufSize, std::size_t offset, std::size_t len)
{
    if (offset > bufSize || len > bufSize - offset) [[unlikely]]
        ThrowOutOfRange(bufSize, offset, len);
}

// Integers and IEEE floats of 1, 2, 4 or 8 bytes.
template <typename T>
concept Scalar = std::is_arithmetic_v<T> && (sizeof(T) == 1 || sizeof(T) == 2 ||
                                             sizeof(T) == 4 || sizeof(T) == 8);

// The unsigned integer of the same size as T: the bit pattern a field carries.
template <Scalar T>
using Bits = std::conditional_t<
    sizeof(T) == 1, std::uint8_t,
    std::conditional_t<sizeof(T) == 2, std::uint16_t,
                       std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;

template <Scalar T>
T Get(std::span<const std::uint8_t> buf, std::size_t offset)
{
    CheckRange(buf.size(), offset, sizeof(T));
    Bits<T> u = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        u |= Bits<T>(Bits<T>(buf[offset + i]) << (8 * i));
    return std::bit_cast<T>(u);
}

template <Scalar T>
void Put(std::span<std::uint8_t> buf, std::size_t offset, T value)
{
    CheckRange(buf.size(), offset, sizeof(T));
    const auto u = std::bit_cast<Bits<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        buf[offset + i] = std::uint8_t(u >> (8 * i));
}

// char[N] field: the text up to the first NUL (or all N bytes when none).
std::string GetChars(std::span<const std::uint8_t> buf, std::size_t offset, std::size_t n);

// char[N] field: the text, cut to N-1 bytes, NUL-terminated, the rest zero.
void PutChars(std::span<std::uint8_t> buf, std::size_t offset, std::size_t n, std::string_view text);

// Raw byte run (reserved areas, opaque blocks kept as they were read).
void GetBytes(std::span<const std::uint8_t> buf, std::size_t offset, std::span<std::uint8_t> out);
void PutBytes(std::span<std::uint8_t> buf, std::size_t offset, std::span<const std::uint8_t> in);

// Sequential writer that grows a byte vector (archives, socket records).
class ByteWriter {
public:
    template <Scalar T>
    void Write(T value)
    {
        const std::size_t at = m_bytes.size();
        m_bytes.resize(at + sizeof(T));
        Put<T>(m_bytes, at, value);
    }
    void WriteBytes(std::span<const std::uint8_t> bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    }
    // Room for `n` bytes in all, so that a writer of known size grows once.
    void Reserve(std::size_t n) { m_bytes.reserve(n); }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    std::vector<std::uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
};

// Sequential reader with a cursor; every read is bounds-checked and throws
// std::out_of_range past the end.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    template <Scalar T>
    T Read()
    {
        T v = Get<T>(m_bytes, m_pos);
        m_pos += sizeof(T);
        return v;
    }
    void ReadBytes(std::span<std::uint8_t> out)
    {
        GetBytes(m_bytes, m_pos, out);
        m_pos += out.size();
    }
    // The next n bytes as a view of the reader's own bytes, without a copy.
    std::span<const std::uint8_t> ReadSpan(std::size_t n)
    {
        CheckRange(m_bytes.size(), m_pos, n);
        const std::span<const std::uint8_t> view = m_bytes.subspan(m_pos, n);
        m_pos += n;
        return view;
    }
    std::size_t Position() const { return m_pos; }
    std::size_t Remaining() const { return m_bytes.size() - m_pos; }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
};

}  // namespace rec
