/*
 * Renders single frames into bottom-up pictures for the exports. RenderExportFrame goes through
 * the measurement's main image and changes its frame cursor; RenderExportFrameApart leaves the
 * measurement const and uses the caller's buffers. Both end in CopyRendered, which refuses a
 * picture whose size differs from the rendered bitmap, so the picture is built beforehand with the
 * size from ExportImageSize. Only the first stamps the time; callers of the second can do so with
 * StampExportText.
 */
#include "export/ExportFrameImage.h"

#include "canvas/NewImage.h"
#include "data/ImageZoom.h"
#include "canvas/CRmImg.h"
#include "data/CRmData.h"
#include "platform/TextFile.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace exporting {

QSize ExportImageSize(std::int32_t roiWidth, std::int32_t roiHeight, bool smoothZoom, std::int32_t zoom)
{
    if (!smoothZoom)
        return {roiWidth, roiHeight};
    zoom = imagezoom::Effective(zoom);
    if (zoom >= 1)
        return {zoom * roiWidth, zoom * roiHeight};
    const std::int32_t reduce = -zoom;
    // A zoom of -2 on a 102 x 75 ROI gives 4 x (51 / 4) = 48 by 37.
    return {4 * ((roiWidth / reduce) / 4), roiHeight / reduce};
}

QSize ExportImageSize(const CRmData& d)
{
    return ExportImageSize(d.m_geometry.roiWidth, d.m_geometry.roiHeight, d.m_info.interpolation != 0,
                           d.m_info.zoom);
}

// Depends on the members' declaration order: stride is computed from width, and bytes from stride
// and height. Five pixels of 24 bits need 15 bytes and get a stride of 16.
ExportFrameImage::ExportFrameImage(QSize size, int bitsPerPixel)
    : width(std::max(0, size.width())), height(std::max(0, size.height())), bits(bitsPerPixel),
      stride(DibStride(bitsPerPixel, width)), bytes(stride * std::size_t(height), 0)
{
}

std::string ExportTimeText(std::int32_t frame, float samplingTime)
{
    return text::FormatC("%.2fms", double(float(frame) * samplingTime));
}

void StampExportText(ExportFrameImage& image, const std::string& text, std::int32_t corner,
                     const QFont& font)
{
    QFont f(font);
    f.setStyleStrategy(QFont::NoAntialias);  // pure black and white pixels
    const QFontMetrics metrics(f);
    const QString s = QString::fromStdString(text);
    const int tw = std::max(1, metrics.horizontalAdvance(s)), th = std::max(1, metrics.height());
    QImage box = imagefile::NewImage(tw, th, QImage::Format_Grayscale8);
    box.fill(255);
    {
        // The painter has to be destroyed before the pixels of box are read, hence the block
        // around it.
        QPainter p(&box);
        p.setFont(f);
        p.setPen(Qt::black);
        p.drawText(QRect(0, 0, tw, th), Qt::AlignLeft | Qt::AlignTop, s);
    }
    const bool right = corner == TEXT_RIGHT_TOP || corner == TEXT_RIGHT_BOTTOM;
    const bool bottom = corner == TEXT_LEFT_BOTTOM || corner == TEXT_RIGHT_BOTTOM;
    const int left = right ? image.width - tw : 0;
    const int top = bottom ? image.height - th : 0;
    for (int y = 0; y < th; ++y) {
        const int iy = top + y;
        if (iy < 0 || iy >= image.height)
            continue;
        // iy counts from the top and picture rows from the bottom, so the top line is Row(height -
        // 1). Parts of the text outside the picture are skipped.
        std::uint8_t* row = image.Row(image.height - 1 - iy);
        const std::uint8_t* src = box.constScanLine(y);
        for (int x = 0; x < tw; ++x) {
            const int ix = left + x;
            if (ix < 0 || ix >= image.width)
                continue;
            const std::uint8_t v = src[x] < 128 ? 0 : 255;
            if (image.bits == 8)
                row[ix] = v;
            else
                std::memset(row + 3 * ix, v, 3);
        }
    }
}

namespace {

// Copies a rendered bitmap into the picture: 24 bits as they are, 8 bits as
// the blue channel (the grey level of the "Real" display).
bool CopyRendered(const DibBuffer& src, ExportFrameImage& image)
{
    if (src.Width() != image.width || src.Height() != image.height)
        return false;
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* from = src.Row(y);
        std::uint8_t* to = image.Row(y);
        // Only the pixels are copied; the row padding keeps the zeros set by the constructor.
        if (image.bits == 24) {
            std::memcpy(to, from, std::size_t(image.width) * 3);
        } else {
            for (int x = 0; x < image.width; ++x)
                to[x] = from[3 * x];
        }
    }
    return true;
}

}  // namespace

bool RenderExportFrame(CRmData& d, std::int32_t frame, ExportFrameImage& image, bool displayTime,
                       std::int32_t corner, const QFont& font)
{
    CRmImg* img = d.GetMainImage();
    if (!img)
        return false;
    // The cursor must hold the frame before the image is asked to render from the block, and it
    // keeps that frame afterwards.
    d.m_info.frameCursors[0] = frame;
    img->SetFrameFromList(d.m_info, 1);
    if (!CopyRendered(d.m_info.interpolation ? img->GetZoomedBitmap() : img->GetBitmap(), image))
        return false;
    if (displayTime)
        StampExportText(image, ExportTimeText(frame, d.m_geometry.samplingTime), corner, font);
    return true;
}

bool RenderExportFrameApart(const CRmData& d, std::int32_t frame, ExportFrameImage& image,
                            DibBuffer& rendered, ImageRenderWork& work)
{
    const CRmImg* img = d.GetMainImage();
    return img && img->RenderFrameInto(d.m_info, frame, rendered, work) && CopyRendered(rendered, image);
}

bool ExportFramesRenderApart(const CRmData& d, const std::vector<std::int32_t>& frames)
{
    const CRmImg* img = d.GetMainImage();
    // With a main image, an empty list gives true.
    return img && std::all_of(frames.begin(), frames.end(),
                              [&](std::int32_t k) { return img->RendersFrame(d.m_info, k); });
}

}  // namespace exporting
