// The movie, TIFF and image-sequence exports of a measurement's displayed
// range. Each renders the export frames as the canvas shows them, writes its
// file(s), shows its failure messages and puts frame cursor 1 back (the main
// image shows the frame it showed before), also after a failure.
#pragma once

#include "export/AviWriter.h"

#include <QRect>

#include <cstdint>
#include <string>

class CRmData;
class CRmImg;
class CTarqoDoc;
class QFont;

namespace view {
struct CanvasSettings;
}

namespace exporting {

struct ExportFrameImage;

// "%x - %s" of the image writer's error, or empty when the picture was saved.
std::string SaveExportImage(const ExportFrameImage& image, const std::string& path);

// AVI of the range: 8-bit grey frames with the grey palette when "Real" is
// on, else 24-bit colour frames (messages VIEW 160..164 / 165..169).
bool ExportAvi(CRmData& data, const std::string& path, bool displayTime, std::int32_t corner,
               std::int32_t framesPerSecond, const AviCompression& compression, const QFont& font);

// One RGB page per export frame (message VIEW 0170 when it cannot be written;
// an empty range is refused with it too).
bool ExportMultiTiff(CRmData& data, const std::string& path, bool displayTime, std::int32_t corner,
                     const QFont& font);

// One BMP (format 0) or JPEG (1) file per export frame, named
// "BMP export": the image as the canvas shows it now (its smooth-zoom picture
// when smooth zoom is on), not rendered again, as one 24-bit BMP. False when
// there is no image or the file cannot be written (the caller reports it).
bool ExportImageBmp(const CRmData& data, const CRmImg* image, const std::string& path);
// Its proposed name: "<data path without extension>-<frame>frm.bmp" with the
// frame the current image shows.
std::string ImageBmpFileName(const CRmData& data);

// "<base>-%05dfrm.<ext>". On success `statusText` names the first and the
// last file of the range joined by " ... ".
bool ExportImageSequence(CRmData& data, const std::string& basePath, std::int32_t format,
                         bool displayTime, std::int32_t corner, const QFont& font,
                         std::string& statusText);

// "BMP export": the image as the canvas shows it now (its smooth-zoom picture
// when smooth zoom is on), not rendered again, as one 24-bit BMP. False when
// there is no image or the file cannot be written (the caller reports it).
bool ExportImageBmp(const CRmData& data, const CRmImg* image, const std::string& path);
// Its proposed name: "<data path without extension>-<frame>frm.bmp" with the
// frame the current image shows.
std::string ImageBmpFileName(const CRmData& data);

// "<base>-%05dfrm.<ext>".
std::string SequenceFileName(const std::string& base, std::int32_t frame, const std::string& ext);
// "<data path without extension>_<start>_<end>frm.gsd".
std::string FrameRangeFileName(const CRmData& data);

// The canvas rectangle a "Canvas Image Save As.." page saves: the whole canvas
// for page 0 or a canvas of at most 800 rows, else the page's third.
QRect CanvasPageRect(int canvasWidth, int canvasHeight, int page);
// "Canvas Image Save As..": page 0 to 3 of the document's canvas (the
// rectangle above), rendered as printed (no page lines, no selection frames;
// view/CanvasRendering.h), saved as BMP, JPEG or PNG by the path's extension.
// 1 saved; 0 after its message: "Error[VIEW 0151]" / "0152" when no picture
// of the page's size can be made, "Error[VIEW 0153]" with the reason when it
// cannot be written.
int SaveCanvasImage(const CTarqoDoc& doc, const view::CanvasSettings& canvas, const std::string& path,
                    int page);

// The area movie: frame bytes, frame count and the size text of its dialog.
struct AreaMovie {
    int width = 0, height = 0;
    std::size_t frameBytes = 0;
    std::int32_t frames = 0;
};
AreaMovie AreaMovieOf(const QRect& area, std::int32_t start, std::int32_t end, std::int32_t step);
std::string AreaMovieSizeText(const AreaMovie& m);
// (count + 1) x frame bytes above 256,000,000: the warning is shown first.
bool AreaMovieIsBig(const AreaMovie& m);

}  // namespace exporting
