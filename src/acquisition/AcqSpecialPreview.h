// The preview2 points of the live image and the widget-free part of the
// "Special Preview" window that follows a recording with those points: where
// the points start and which one a press picks, the image pixel a point stands
// for, the frames the page preview plays, the preview's display block, the
// analog channel 1 trace and the drawing of the whole panel.
#pragma once

#include "acquisition/AcqWindowModel.h"
#include "data/RmRecords.h"

#include <QPoint>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CRmData;
class QImage;

// ---- preview2 points on the live image -------------------------------------

using Preview2Points = std::array<QPoint, 4>;

// Colours of points 1 to 4 (and of their waves), red, green, blue.
struct Preview2Color {
    int r, g, b;
    std::uint32_t Bgr() const { return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16; }
};
extern const std::array<Preview2Color, 4> PREVIEW2_COLORS;

// (x0 + w/3, y0 + h/3), (x0 + w/3, y0 + 2h/3), (x0 + 2w/3, y0 + h/3),
// (x0 + 2w/3, y0 + 2h/3) with (w, h) the displayed size.
Preview2Points PlacePreview2Points(const AcqImageGeometry& g);
// The first point (0..3) whose square of plus and minus 4 pixels holds
// (mx, my); -1 for none.
int PickPreview2Point(const Preview2Points& points, int mx, int my);

// ---- special preview --------------------------------------------------------

// The pixel of the measurement's region a point of the live image stands for:
// the window's pixel mapping, less the region's corner, held to 0 .. region
// size - 2.
QPoint Preview2PointPixel(QPoint point, const AcqImageGeometry& g, const RmGeometry& data);

// The frames one page preview shows: steps of frame count / 51 (integer)
// while below framesPerPage - 1, at most 51 of them.
std::vector<int> SpecialPreviewPlayFrames(int frameCount, int framesPerPage);

// The preview's display block: the measurement's, with the three gains put
// in and these cleared: the threshold (388), the display flags word
// (`divFlags`, 524: dF/F scale, fixed time span, labels), the frame-line,
// y-scale and pointer-line switches (423, 424, 426) and the four bytes at 364
// (the time-scale switches `xScale` and `xScaleLower`; the two bytes after
// them are always written as 0).
RmInfoBlock SpecialPreviewDisplayBlock(const RmInfoBlock& measurement, std::int32_t imageGain,
                                       std::int32_t waveGain, std::int16_t analogGain);

// A move of one of the preview's gain bars (positions 0..max): a line moves
// 1 within the range; a page moves 10 only when it stays within the range
// (nearer than 10 to an end it does nothing); the thumb goes to its
// position; anything else leaves the bar where it is.
enum class PreviewBarMove { LineUp, LineDown, PageUp, PageDown, Thumb, Other };
int MovePreviewBar(int pos, int max, PreviewBarMove move, int thumb);

// "Special Preview:Randam order Page %3d Average %3d " (page mode 3) or
// "Special Preview:Acquire Page %3d Average %3d" with the page slot and a + 1.
std::string SpecialPreviewTitle(int pageMode, int pageSlot, int averageIndex);

// The analog channel 1 trace of the panel: from (20, 400), then for each frame
// k < n (the block's end frame, at most the frame count) and sample i < s
// (the per-frame samples of the camera rows when n is below the wave box
// width b, else 1) the point x = 20 + b (i + k S) / (n S),
// y = 350 - v (-analog gain) / (averaging x 32), v the raw value at row 2i,
// column 0 of frame k.
std::vector<QPoint> SpecialPreviewAnalogTrace(const CRmData& data, const RmInfoBlock& block);

// The whole panel (430 x 970, white first): the image at (10, 10) with zoom 1,
// the analog section and the waves of the four points.
void DrawSpecialPreviewPanel(QImage& panel, CRmData& data, const RmInfoBlock& block,
                             const std::array<QPoint, 4>& pixels);
