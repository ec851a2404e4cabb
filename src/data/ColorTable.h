// The colour table: 256 entries of three bytes that turn a display level
// (0 to 255) into a colour.
//
// Entries are stored blue, green, red, the byte order of a 24-bit DIB pixel,
// so renderers copy an entry into a bitmap without reordering. One map window
// (the timing map) keeps its entries red, green, blue; `ColorByteOrder` says
// which order a table holds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

enum class ColorByteOrder { Bgr, Rgb };

struct ColorTable {
    static constexpr std::size_t kEntries = 256;
    static constexpr std::size_t kSize = kEntries * 3;  // 768 bytes

    std::array<std::uint8_t, kSize> bytes{};

    std::uint8_t* Entry(int level) { return bytes.data() + std::size_t(level) * 3; }
    const std::uint8_t* Entry(int level) const { return bytes.data() + std::size_t(level) * 3; }

    // Sets entry `level` from red, green and blue, in the table's byte order.
    void SetRgb(int level, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                ColorByteOrder order = ColorByteOrder::Bgr)
    {
        std::uint8_t* e = Entry(level);
        if (order == ColorByteOrder::Bgr) {
            e[0] = b, e[1] = g, e[2] = r;
        } else {
            e[0] = r, e[1] = g, e[2] = b;
        }
    }
    std::uint8_t Red(int level) const { return Entry(level)[2]; }
    std::uint8_t Green(int level) const { return Entry(level)[1]; }
    std::uint8_t Blue(int level) const { return Entry(level)[0]; }

    bool operator==(const ColorTable&) const = default;
};
