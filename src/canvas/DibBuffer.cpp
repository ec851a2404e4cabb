#include "canvas/DibBuffer.h"

#include "platform/AtomicFile.h"
#include "platform/ByteRecord.h"

#include <QImage>
#include <QRect>

#include <algorithm>
#include <cstring>

void DibBuffer::Resize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    m_stride = StrideFor(width);
    m_bytes.assign(m_stride * std::size_t(height), 0);
}

void DibBuffer::Fill(std::uint8_t value)
{
    std::fill(m_bytes.begin(), m_bytes.end(), value);
}

bool DibBuffer::Assign(int width, int height, const std::uint8_t* bytes, std::size_t size)
{
    const std::size_t need = StrideFor(width) * std::size_t(std::max(height, 0));
    if (size < need)
        return false;
    Resize(width, height);
    if (need)
        std::memcpy(m_bytes.data(), bytes, need);
    return true;
}

QImage DibBuffer::ToQImage() const
{
    if (Empty())
        return QImage();
    QImage img(m_width, m_height, QImage::Format_BGR888);
    const std::size_t rowBytes = std::size_t(m_width) * 3;
    for (int y = 0; y < m_height; ++y)
        std::memcpy(img.scanLine(y), Row(m_height - 1 - y), rowBytes);
    return img;
}

DibBuffer DibBuffer::FromQImage(const QImage& image)
{
    DibBuffer out;
    if (image.isNull())
        return out;
    const QImage src = image.convertToFormat(QImage::Format_BGR888);
    out.Resize(src.width(), src.height());
    const std::size_t rowBytes = std::size_t(src.width()) * 3;
    for (int y = 0; y < src.height(); ++y)
        std::memcpy(out.Row(src.height() - 1 - y), src.constScanLine(y), rowBytes);
    return out;
}

DibBuffer DibBuffer::StretchNearest(int width, int height) const
{
    DibBuffer out(width, height);
    if (Empty() || out.Empty())
        return out;
    std::vector<int> srcX(std::size_t(out.m_width));
    for (int x = 0; x < out.m_width; ++x)
        srcX[std::size_t(x)] = int(std::int64_t(x) * m_width / out.m_width) * 3;
    int lastTop = -1;
    for (int y = 0; y < out.m_height; ++y) {
        // Rows are counted from the top for the mapping, as the picture shows.
        const int top = int(std::int64_t(y) * m_height / out.m_height);
        std::uint8_t* d = out.Row(out.m_height - 1 - y);
        if (top == lastTop) {  // the same source row again: copy the row above
            std::memcpy(d, out.Row(out.m_height - y), std::size_t(out.m_width) * 3);
            continue;
        }
        lastTop = top;
        const std::uint8_t* s = Row(m_height - 1 - top);
        for (int x = 0; x < out.m_width; ++x) {
            const std::uint8_t* p = s + srcX[std::size_t(x)];
            d[0] = p[0];
            d[1] = p[1];
            d[2] = p[2];
            d += 3;
        }
    }
    return out;
}

void DibBuffer::ToScreenPixels(int width, int height, const QRect& part, std::uint8_t* out,
                               std::size_t stride) const
{
    if (Empty() || width <= 0 || height <= 0 || part.isEmpty())
        return;
    const int x0 = part.left(), w = part.width();
    std::vector<int> srcX(std::size_t(w), 0);
    for (int x = 0; x < w; ++x) srcX[std::size_t(x)] = int(std::int64_t(x0 + x) * m_width / width);
    const int firstCol = srcX.front(), cols = srcX.back() - firstCol + 1;
    std::vector<std::uint32_t> line(std::size_t(cols), 0);
    // One thread: the loop is a copy bound by memory, and waking a team of
    // threads for it costs more than it saves on a busy machine. A source
    // row is converted once; an output row showing the same source row as
    // the one above is a copy of it.
    int lastTop = -1;
    for (int y = 0; y < part.height(); ++y) {
        const int top = int(std::int64_t(part.top() + y) * m_height / height);
        auto* d = reinterpret_cast<std::uint32_t*>(out + std::size_t(y) * stride);
        if (top == lastTop) {
            std::memcpy(d, out + std::size_t(y - 1) * stride, std::size_t(w) * 4);
            continue;
        }
        lastTop = top;
        const std::uint8_t* s = Row(m_height - 1 - top) + std::size_t(firstCol) * 3;
        for (int x = 0; x < cols; ++x, s += 3)
            line[std::size_t(x)] =
                0xFF000000u | (std::uint32_t(s[2]) << 16) | (std::uint32_t(s[1]) << 8) | s[0];
        for (int x = 0; x < w; ++x) d[x] = line[std::size_t(srcX[std::size_t(x)] - firstCol)];
    }
}

QImage DibBuffer::ToScreenImage(int width, int height) const
{
    if (Empty() || width <= 0 || height <= 0)
        return QImage();
    QImage out(width, height, QImage::Format_RGB32);
    if (!out.isNull())
        ToScreenPixels(width, height, out.rect(), out.bits(), std::size_t(out.bytesPerLine()));
    return out;
}

std::vector<std::uint8_t> DibBuffer::EncodeBmp() const
{
    constexpr std::size_t kFileHeader = 14, kInfoHeader = 40;
    const std::size_t offBits = kFileHeader + kInfoHeader;
    std::vector<std::uint8_t> out(offBits + m_bytes.size(), 0);
    std::span<std::uint8_t> b(out);
    rec::Put<std::uint8_t>(b, 0, 'B');
    rec::Put<std::uint8_t>(b, 1, 'M');
    rec::Put<std::uint32_t>(b, 2, std::uint32_t(out.size()));
    rec::Put<std::uint32_t>(b, 10, std::uint32_t(offBits));
    rec::Put<std::uint32_t>(b, 14, std::uint32_t(kInfoHeader));
    rec::Put<std::int32_t>(b, 18, m_width);
    rec::Put<std::int32_t>(b, 22, m_height);
    rec::Put<std::uint16_t>(b, 26, 1);   // planes
    rec::Put<std::uint16_t>(b, 28, 24);  // bits per pixel
    rec::Put<std::uint32_t>(b, 30, 0);   // no compression
    rec::Put<std::uint32_t>(b, 34, std::uint32_t(m_bytes.size()));
    if (!m_bytes.empty())
        std::memcpy(out.data() + offBits, m_bytes.data(), m_bytes.size());
    return out;
}

bool DibBuffer::WriteBmp(const std::filesystem::path& path) const
{
    const std::vector<std::uint8_t> bytes = EncodeBmp();
    platform::AtomicFile f(path);
    if (!f.Write(bytes.data(), bytes.size()))
        return false;
    return f.Commit();
}
