/*
 * Works out an image size from a flags word and can store it back into the caller's header.
 */
#include "data/Holvex01ImageSize.h"

#include "platform/ByteRecord.h"

namespace holvex01 {

void ImageSizeFromFlags(std::int16_t flags, int& width, int& height)
{
    const bool bit2 = (flags & 4) != 0;
    if (flags & 1) {
        width = 192;
        height = bit2 ? 64 : 128;
    } else {
        width = 96;
        height = bit2 ? 32 : 64;
    }
    // Overrides the choice above: flags 20 (16 + 4) first give 96 x 32, then 192 x 128.
    if (flags / 16 == 1) {
        width = 192;
        height = 128;
    }
}

}  // namespace holvex01

int GetHolvex01ImageSize(std::span<std::uint8_t> header, int& width, int& height)
{
    holvex01::ImageSizeFromFlags(rec::Get<std::int16_t>(header, 4), width, height);
    rec::Put<std::int16_t>(header, 124, std::int16_t(width));
    rec::Put<std::int16_t>(header, 126, std::int16_t(height));
    return width * height;
}
