// The suite's one surface for pixels rendered by hand: a 24-bit
// device-independent bitmap. Bytes blue, green, red; rows bottom-up (row 0 is
// the bottom row of the picture); each row starts at a multiple of 4 bytes.
//
// Every renderer fills a DibBuffer; ToQImage is the one conversion for
// display and WriteBmp / EncodeBmp the one BMP writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

class QImage;
class QRect;

class DibBuffer {
public:
    DibBuffer() = default;
    DibBuffer(int width, int height) { Resize(width, height); }

    // Bytes of one row of a 24-bit DIB of this width (a multiple of 4).
    static constexpr std::size_t StrideFor(int width)
    {
        return width <= 0 ? 0 : (std::size_t(width) * 3 + 3) & ~std::size_t(3);
    }

    // Sets the size. The content is kept when the size does not change and
    // cleared to black when it does. Memory that cannot be had throws
    // std::bad_alloc and leaves the buffer as it was.
    void Resize(int width, int height);
    // Test seam: while set, a Resize to a size for which `fails` is true
    // throws std::bad_alloc as an allocation beyond memory does (null: off).
    using FailingSize = bool (*)(int width, int height);
    static void SetFailingSizeForTesting(FailingSize fails);
    // Sets every byte (0 = black).
    void Fill(std::uint8_t value);
    // Rebuilds the buffer from raw DIB bytes (bottom-up rows, aligned stride).
    // Returns false (buffer unchanged) when `bytes` is too short.
    bool Assign(int width, int height, const std::uint8_t* bytes, std::size_t size);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    std::size_t Stride() const { return m_stride; }
    bool Empty() const { return m_width <= 0 || m_height <= 0; }
    std::size_t SizeBytes() const { return m_bytes.size(); }

    std::uint8_t* Data() { return m_bytes.data(); }
    const std::uint8_t* Data() const { return m_bytes.data(); }
    // Row `row` counted from the bottom of the picture.
    std::uint8_t* Row(int row) { return m_bytes.data() + std::size_t(row) * m_stride; }
    const std::uint8_t* Row(int row) const { return m_bytes.data() + std::size_t(row) * m_stride; }
    // Pixel (x, row from the bottom): 3 bytes blue, green, red.
    std::uint8_t* Pixel(int x, int row) { return Row(row) + std::size_t(x) * 3; }
    const std::uint8_t* Pixel(int x, int row) const { return Row(row) + std::size_t(x) * 3; }

    // The picture as a QImage (top row first), for display and painting;
    // null for an empty picture. An image that cannot be made throws
    // std::bad_alloc (imagefile::NewImage).
    QImage ToQImage() const;
    // A DibBuffer of a QImage of any format (converted to 24 bits); empty for
    // a null image. A conversion that cannot be made throws std::bad_alloc.
    static DibBuffer FromQImage(const QImage& image);

    // Stretched copy by nearest neighbour: destination pixel (x, y) shows
    // source pixel (x * w / dw, y * h / dh).
    DibBuffer StretchNearest(int width, int height) const;
    // The same into `out`, resized to width x height (its bytes kept and
    // overwritten when it has that size already, so a bitmap shown frame
    // after frame is not made anew each time). `out` must not be this.
    void StretchNearestInto(int width, int height, DibBuffer& out) const;
    // The picture stretched as StretchNearest does to width x height, as
    // opaque 32-bit pixels 0xFFRRGGBB (QImage::Format_RGB32, the canvas
    // bitmap's format, so that showing them 1:1 is a plain copy). Only the
    // part `part` of the stretched picture is written, its top-left pixel at
    // `out`, rows `stride` bytes apart; `part` must lie inside the stretched
    // picture.
    void ToScreenPixels(int width, int height, const QRect& part, std::uint8_t* out,
                        std::size_t stride) const;
    // The whole stretched picture as a QImage::Format_RGB32 image (null when
    // a size is 0 or the picture is empty; std::bad_alloc when it cannot be
    // made).
    QImage ToScreenImage(int width, int height) const;

    // The picture as a BMP file: 14-byte file header, 40-byte info header,
    // then the bits.
    std::vector<std::uint8_t> EncodeBmp() const;
    // Writes EncodeBmp to a file, replacing it only once complete.
    bool WriteBmp(const std::filesystem::path& path) const;

    bool operator==(const DibBuffer&) const = default;

private:
    int m_width = 0;
    int m_height = 0;
    std::size_t m_stride = 0;
    std::vector<std::uint8_t> m_bytes;
};
