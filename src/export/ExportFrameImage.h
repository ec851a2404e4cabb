// One export frame as the movie, TIFF and image exports write it: the main
// image of the measurement re-rendered at a frame, copied into a bottom-up
// device-independent picture (rows padded to 4 bytes; 24-bit blue, green,
// red, or 8-bit grey), optionally stamped with the frame time.
#pragma once

#include <QSize>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CRmData;
class DibBuffer;
class QFont;
struct ImageRenderWork;

namespace exporting {

// Bytes of one row of a `bits`-per-pixel picture of `width` pixels.
constexpr std::size_t DibStride(int bits, int width)
{
    return width <= 0 ? 0 : std::size_t((bits * width + 31) / 32) * 4;
}

// Size of an export image: the ROI without smooth zoom; zoom x ROI with it;
// for a reduction the width rounded down to a multiple of 4.
QSize ExportImageSize(std::int32_t roiWidth, std::int32_t roiHeight, bool smoothZoom,
                      std::int32_t zoom);
QSize ExportImageSize(const CRmData& data);

struct ExportFrameImage {
    int width = 0, height = 0, bits = 24;
    std::size_t stride = 0;
    std::vector<std::uint8_t> bytes;  // row 0 is the bottom row

    ExportFrameImage() = default;
    ExportFrameImage(QSize size, int bits);
    std::uint8_t* Row(int fromBottom) { return bytes.data() + std::size_t(fromBottom) * stride; }
    const std::uint8_t* Row(int fromBottom) const { return bytes.data() + std::size_t(fromBottom) * stride; }
};

// Corners of the time text (the export dialog's order).
enum : std::int32_t { TEXT_LEFT_TOP = 0, TEXT_LEFT_BOTTOM = 1, TEXT_RIGHT_TOP = 2, TEXT_RIGHT_BOTTOM = 3 };

// "%.2fms" of frame x sampling time (single-precision product).
std::string ExportTimeText(std::int32_t frame, float samplingTime);

// Draws the text into the picture at the corner with the corner's alignment:
// black glyphs on an opaque white box (in an 8-bit picture 0 on 255).
void StampExportText(ExportFrameImage& image, const std::string& text, std::int32_t corner,
                     const QFont& font);

// Sets frame cursor 1 to `frame`, lets the main image render it as the canvas
// shows the measurement and copies it into `image` (the smooth-zoom picture
// when "interpolation" is on); stamps the time when asked. false when the
// measurement has no main image or the picture's size does not match.
bool RenderExportFrame(CRmData& data, std::int32_t frame, ExportFrameImage& image,
                       bool displayTime, std::int32_t corner, const QFont& font);

// The frame as RenderExportFrame renders it without the time text, changing
// neither the measurement nor its image, so that several frames can render
// at once; `rendered` and `work` are the calling thread's own buffers. A
// picture under the image must be current (RenderExportFrame once first).
bool RenderExportFrameApart(const CRmData& data, std::int32_t frame, ExportFrameImage& image,
                            DibBuffer& rendered, ImageRenderWork& work);
// Whether every frame of the list renders apart as it renders through the
// image: false without a main image, or when one of them does not render at
// all (the image would show the bitmap before it).
bool ExportFramesRenderApart(const CRmData& data, const std::vector<std::int32_t>& frames);

}  // namespace exporting
