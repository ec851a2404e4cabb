// The image size of a Holvex01 (.dml/.dmh) recording from the flags word of
// its 128-byte header (header offset 4): bit 0 set gives 192 columns (64 rows
// with bit 2, else 128); clear gives 96 columns (32 rows with bit 2, else 64);
// flags 16 to 31 (flags / 16 == 1, truncated) give 192 x 128 whatever the bits
// say. Used by Falvora's reader, the viewer's summaries and the thumbnail
// browser.
#pragma once

#include <cstdint>
#include <span>

namespace holvex01 {

inline constexpr std::size_t kHeaderBytes = 128;

// Width and height from the flags word.
void ImageSizeFromFlags(std::int16_t flags, int& width, int& height);

// 2^e for the value-scale exponents of the HX01 and .dmm headers, kept to
// what a 16-bit value scale holds (e within 0..14). Every reader of these
// headers (Falvora's, the thumbnail browser's) bounds the scale with it.
inline std::int32_t ScalePowerOfTwo(std::int32_t e)
{
    return std::int32_t(1) << (e < 0 ? 0 : e > 14 ? 14 : e);
}

}  // namespace holvex01

// Reads the flags at header offset 4, writes width and height as int16 into
// the header at offsets 124 and 126 (in memory only) and returns
// width x height. The header must hold at least 128 bytes.
int GetHolvex01ImageSize(std::span<std::uint8_t> header, int& width, int& height);
