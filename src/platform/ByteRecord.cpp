/*
 * Copies text and raw byte fields between a byte buffer and plain memory. Each helper checks the
 * whole field before it touches a byte, so a field that does not fit throws and leaves the buffer
 * unchanged.
 */
#include "platform/ByteRecord.h"

#include <algorithm>

namespace rec {

void ThrowOutOfRange(std::size_t bufSize, std::size_t offset, std::size_t len)
{
    throw std::out_of_range("record field at " + std::to_string(offset) + "+" +
                            std::to_string(len) + " outside " + std::to_string(bufSize) + " bytes");
}

std::string GetChars(std::span<const std::uint8_t> buf, std::size_t offset, std::size_t n)
{
    CheckRange(buf.size(), offset, n);
    const auto* first = buf.data() + offset;
    // Bytes after the first NUL are ignored: a four-byte field holding "AB", NUL, "C" reads as
    // "AB".
    const auto* last = std::find(first, first + n, std::uint8_t(0));
    return std::string(reinterpret_cast<const char*>(first), std::size_t(last - first));
}

void PutChars(std::span<std::uint8_t> buf, std::size_t offset, std::size_t n, std::string_view text)
{
    CheckRange(buf.size(), offset, n);
    // A field of no width has no room for a NUL, and n - 1 would wrap around.
    if (n == 0)
        return;
    const std::size_t len = std::min(text.size(), n - 1);
    // Clearing the whole field first supplies the NUL and removes what a longer, earlier text
    // left.
    std::fill(buf.begin() + offset, buf.begin() + offset + n, std::uint8_t(0));
    std::copy_n(reinterpret_cast<const std::uint8_t*>(text.data()), len, buf.begin() + offset);
}

void GetBytes(std::span<const std::uint8_t> buf, std::size_t offset, std::span<std::uint8_t> out)
{
    CheckRange(buf.size(), offset, out.size());
    std::copy_n(buf.begin() + offset, out.size(), out.begin());
}

void PutBytes(std::span<std::uint8_t> buf, std::size_t offset, std::span<const std::uint8_t> in)
{
    CheckRange(buf.size(), offset, in.size());
    std::copy(in.begin(), in.end(), buf.begin() + offset);
}

}  // namespace rec
