/*
 * Exports frame ranges as AVI, multi-page TIFF or numbered pictures, and saves single main-image
 * and canvas pictures. The range exports take their frames from ExportFrameList and render them
 * into an ExportFrameImage, with a CursorRestore putting the display back on every return. TIFF
 * pages and sequence pictures can be rendered on several threads when no time text is drawn; each
 * thread then works in its own FrameScratch. The rest builds file names and estimates the size of
 * an area movie.
 */
#include "export/MovieExport.h"

#include "export/ExportFrameImage.h"
#include "export/ExportFrames.h"
#include "export/MultiTiffExport.h"
#include "export/OrderedWriter.h"

#include "canvas/CRmImg.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "view/CanvasRendering.h"
#include "view/DataNaming.h"
#include "canvas/ImageFile.h"
#include "canvas/NewImage.h"

#include <QImage>

#include <cstring>

#include <omp.h>

namespace exporting {
namespace {

// Puts frame cursor 1 back and lets the main image show it again.
class CursorRestore {
public:
    // The cursor is read here, so the object must be created before the first frame is rendered.
    explicit CursorRestore(CRmData& d) : m_data(d), m_cursor(d.m_info.frameCursors[0]) {}
    ~CursorRestore()
    {
        // The cursor goes back first because the main image is then set from the same block.
        m_data.m_info.frameCursors[0] = m_cursor;
        if (CRmImg* img = m_data.GetMainImage())
            img->SetFrameFromList(m_data.m_info, 1);
    }

private:
    // Held by reference, so the measurement must outlive this object.
    CRmData& m_data;
    std::int32_t m_cursor;
};

QImage ToQImage(const ExportFrameImage& image)
{
    // Format_BGR888 has the byte order of the 24-bit rows, so whole rows can be copied without
    // swapping colours.
    QImage out = imagefile::NewImage(image.width, image.height,
                                     image.bits == 8 ? QImage::Format_Grayscale8 : QImage::Format_BGR888);
    // Counts only the pixel bytes, since the row padding of the two images may differ.
    const std::size_t rowBytes = std::size_t(image.width) * (image.bits == 8 ? 1 : 3);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(out.scanLine(y), image.Row(image.height - 1 - y), rowBytes);
    return out;
}

}  // namespace

std::string SaveExportImage(const ExportFrameImage& image, const std::string& path)
{
    return imagefile::Save(ToQImage(image), path);
}

bool ExportAvi(CRmData& d, const std::string& path, bool displayTime, std::int32_t corner,
               std::int32_t framesPerSecond, const AviCompression& compression, const QFont& font)
{
    CursorRestore restore(d);
    const bool grey = d.m_info.real == 1;
    static constexpr const char* kMessages[2][5] = {
        {"Error[VIEW 160]: AVI(24bpp) file open Error!", "Error[VIEW 161]: AVI(24bpp) file create stream Error!",
         "Error[VIEW 162]: AVI(24bpp) make compress stream Error!", "Error[VIEW 163]: AVI(24bpp) stream set format Error!",
         "Error[VIEW 164]: AVI(24bpp) stream write Error!"},
        {"Error[VIEW 165]: AVI(8bpp) file open Error!", "Error[VIEW 166]: AVI(8bpp) file create stream Error!",
         "Error[VIEW 167]: AVI(8bpp) make compress stream Error!", "Error[VIEW 168]: AVI(8bpp) stream set format Error!",
         "Error[VIEW 169]: AVI(8bpp) stream write Error!"}};
    // Reports the message for the stage and returns false, so callers can return its result
    // directly. The first index of the table picks the depth, the second the stage; a stage not
    // named here counts as a write error.
    auto fail = [&](AviWriter::Stage s) {
        const int i = s == AviWriter::Stage::Open ? 0 : s == AviWriter::Stage::CreateStream ? 1
                    : s == AviWriter::Stage::MakeCompressed ? 2 : s == AviWriter::Stage::SetFormat ? 3 : 4;
        msg::Report(kMessages[grey ? 1 : 0][i]);
        return false;
    };
    // One buffer serves every frame, so its size and depth match what the writer is opened with.
    ExportFrameImage image(ExportImageSize(d), grey ? 8 : 24);
    AviWriter writer;
    if (!writer.Open(path, image.width, image.height, image.bits, framesPerSecond, compression))
        return fail(writer.Failed());
    for (std::int32_t k : ExportFrameList(d.m_info, d.m_geometry)) {
        if (!RenderExportFrame(d, k, image, displayTime, corner, font))
            return fail(AviWriter::Stage::Write);
        if (!writer.WriteFrame(image.bytes.data()))
            return fail(writer.Failed());
    }
    // Closing can fail too, and then counts as a write error.
    return writer.Close() || fail(AviWriter::Stage::Write);
}

namespace {

// One thread's buffers for rendering export frames apart.
struct FrameScratch {
    ExportFrameImage image;
    DibBuffer rendered;
    ImageRenderWork work;
};

std::vector<FrameScratch> ScratchPerThread(const ExportFrameImage& like)
{
    // Callers index this by omp_get_thread_num(), so it has one entry more than the maximum thread
    // count: 9 for 8 threads. Copying `like` gives each entry the right size and depth.
    return std::vector<FrameScratch>(std::size_t(omp_get_max_threads()) + 1, FrameScratch{like, {}, {}});
}

}  // namespace

bool ExportMultiTiff(CRmData& d, const std::string& path, bool displayTime, std::int32_t corner,
                     const QFont& font)
{
    CursorRestore restore(d);
    const std::vector<std::int32_t> frames = ExportFrameList(d.m_info, d.m_geometry);
    ExportFrameImage image(ExportImageSize(d), 24);
    // The casts would wrap a width of 70000 to 4464; the check for 65535 further down rejects such
    // an image before this format is used.
    const TiffPageFormat f{std::uint16_t(image.width), std::uint16_t(image.height), true};
    // Without the time text (drawn with Qt's fonts on one thread) the pages
    // render on several threads; the first rendering through the image makes
    // a picture under it current.
    const bool apart = !displayTime && !frames.empty() && ExportFramesRenderApart(d, frames) &&
                       RenderExportFrame(d, frames[0], image, false, corner, font);
    std::vector<FrameScratch> scratch = apart ? ScratchPerThread(image) : std::vector<FrameScratch>{};
    // Fills `out` with page i as RGB rows from top to bottom. When pages render apart it may run
    // on several threads, so it then touches only the scratch of its own thread.
    auto page = [&](std::uint32_t i, std::uint8_t* out) {
        const ExportFrameImage* rendered = &image;
        if (apart) {
            FrameScratch& s = scratch[std::size_t(omp_get_thread_num())];
            if (!RenderExportFrameApart(d, frames[i], s.image, s.rendered, s.work))
                return false;
            rendered = &s.image;
        } else if (!RenderExportFrame(d, frames[i], image, displayTime, corner, font)) {
            return false;
        }
        for (int y = 0; y < rendered->height; ++y) {
            const std::uint8_t* row = rendered->Row(rendered->height - 1 - y);
            // The rows of a page are packed without padding: at width 5, row 2 starts at byte 30.
            std::uint8_t* to = out + std::size_t(y) * rendered->width * 3;
            for (int x = 0; x < rendered->width; ++x) {
                // Swaps blue and red: the bytes 10, 20, 30 become 30, 20, 10.
                to[3 * x] = row[3 * x + 2];
                to[3 * x + 1] = row[3 * x + 1];
                to[3 * x + 2] = row[3 * x];
            }
        }
        return true;
    };
    // An empty range would give a file whose directory offset points past its end.
    if (frames.empty() || image.width > 65535 || image.height > 65535 ||
        !WriteMultiPageTiff(path, f, std::uint32_t(frames.size()), page, apart)) {
        // An empty range and an oversized image end here as well, with the same message as a
        // failed write.
        msg::Report("Error[VIEW 0170]: Tiff File Open Error :" + path);
        return false;
    }
    return true;
}

bool ExportImageSequence(CRmData& d, const std::string& base, std::int32_t format, bool displayTime,
                         std::int32_t corner, const QFont& font, std::string& statusText)
{
    const std::string ext = format == 1 ? "jpg" : "bmp";
    CursorRestore restore(d);
    const bool grey = d.m_info.real == 1;
    ExportFrameImage image(ExportImageSize(d), grey ? 8 : 24);
    if (image.width <= 0 || image.height <= 0) {
        msg::Report(grey ? "Error[VIEW 0173]: 8bpp image create error" : "Error[VIEW 0172]: 24bpp image create error");
        return false;
    }
    const std::vector<std::int32_t> frames = ExportFrameList(d.m_info, d.m_geometry);
    // The error of the frame that ended the sequence ("" for every frame saved).
    std::vector<std::string> errors(frames.size());
    const bool apart = !displayTime && !frames.empty() && ExportFramesRenderApart(d, frames) &&
                       RenderExportFrame(d, frames[0], image, false, corner, font);
    if (apart) {
        // The pictures are rendered and encoded on several threads while the
        // calling thread writes them in frame order: the first that cannot
        // be made or written ends the sequence, and no picture after it
        // reaches its file.
        std::vector<FrameScratch> scratch = ScratchPerThread(image);
        // Each call writes only errors[i] and the scratch of its thread, so calls for different
        // frames need no lock.
        auto make = [&](std::size_t i, std::string& bytes) {
            FrameScratch& s = scratch[std::size_t(omp_get_thread_num())];
            // Set beforehand, so it stays if the rendering fails; otherwise the result of the
            // encoding replaces it, empty on success.
            errors[i] = "bad rendering";
            if (RenderExportFrameApart(d, frames[i], s.image, s.rendered, s.work))
                errors[i] =
                    imagefile::Encode(ToQImage(s.image), SequenceFileName(base, frames[i], ext), bytes);
            return true;  // a frame that failed ends the sequence when its turn to be written comes
        };
        // A frame that failed in `make` skips the saving, and its error makes this return false,
        // which ends the sequence.
        auto write = [&](std::size_t i, const std::string& bytes) {
            if (errors[i].empty())
                errors[i] = imagefile::SaveBytes(bytes, SequenceFileName(base, frames[i], ext));
            return errors[i].empty();
        };
        // Counted at 3 bytes a pixel for grey pictures too: 640 x 480 gives 921600.
        const std::size_t pictureBytes = std::size_t(image.width) * std::size_t(image.height) * 3;
        MakeAndWriteInOrder(frames.size(), make, write, RingFor(pictureBytes));
    } else {
        for (std::size_t i = 0; i < frames.size(); ++i) {
            errors[i] = "bad rendering";
            if (RenderExportFrame(d, frames[i], image, displayTime, corner, font))
                errors[i] = SaveExportImage(image, SequenceFileName(base, frames[i], ext));
            // The entries after this one stay empty, so the check below finds this error.
            if (!errors[i].empty())
                break;
        }
    }
    // Later frames may have been made ahead and failed too; the loop reports the first error in
    // frame order.
    for (const std::string& error : errors)
        if (!error.empty()) {
            msg::Report("Error[VIEW 0174]:Save image failed:\n" + error);
            return false;
        }
    statusText = SequenceFileName(base, d.m_info.startFrame, ext) + " ... " +
                 SequenceFileName(base, d.m_info.endFrame, ext);
    return true;
}

bool ExportImageBmp(const CRmData& d, const CRmImg* image, const std::string& path)
{
    if (!image)
        return false;
    // The zoomed bitmap is used only with smooth zoom on; otherwise the file gets the unzoomed
    // picture.
    return (d.m_info.interpolation ? image->GetZoomedBitmap() : image->GetBitmap()).WriteBmp(path);
}

std::string ImageBmpFileName(const CRmData& d)
{
    // The frame number is not padded here: "run.gsd" at frame 12 gives "run-12frm.bmp".
    return view::PathWithoutExtension(d.GetPath()) + text::FormatC("-%dfrm.bmp", CurrentImageFrame(d));
}

std::string SequenceFileName(const std::string& base, std::int32_t frame, const std::string& ext)
{
    // Padding to five digits keeps the files in frame order when sorted by name: base "run", frame
    // 42 and "jpg" give "run-00042frm.jpg".
    return base + text::FormatC("-%05dfrm.", frame) + ext;
}

std::string FrameRangeFileName(const CRmData& d)
{
    return view::PathWithoutExtension(d.GetPath()) +
           text::FormatC("_%d_%dfrm.gsd", int(d.m_info.startFrame), int(d.m_info.endFrame));
}

QRect CanvasPageRect(int w, int h, int page)
{
    // Page 0 means the whole canvas, and a canvas up to 800 high is never split. At height 1200,
    // pages 1, 2 and 3 start at 0, 400 and 800.
    if (page <= 0 || h <= 800)
        return QRect(0, 0, w, h);
    const int third = h / 3;
    return QRect(0, third * (page - 1), w, third);
}

int SaveCanvasImage(const CTarqoDoc& doc, const view::CanvasSettings& canvas, const std::string& path,
                    int page)
{
    const QRect r = CanvasPageRect(canvas.width, canvas.height, page);
    // The top third and the whole canvas are rendered by themselves; the
    // middle and bottom thirds are cut from the whole canvas rendered (the
    // grid lines run through their first and last rows).
    const bool cut = page >= 2 && canvas.height > 800;
    // Stays null if rendering fails on either path, so one check below covers both.
    QImage image;
    if (!cut) {
        image = view::RenderCanvasPicture(doc, canvas, r, false);
    } else {
        // Rendered from the origin, so that `r` can be used directly as the rectangle to cut.
        const QImage whole = view::RenderCanvasPicture(
            doc, canvas, QRect(0, 0, canvas.width, canvas.height), false);
        if (!whole.isNull())
            image = whole.copy(r);
    }
    if (image.isNull()) {
        msg::Report(cut ? "Error[VIEW 0152]: bitmap Copy Failed!"
                        : "Error[VIEW 0151]: bitmap Copy Failed!");
        return 0;
    }
    if (const std::string reason = imagefile::Save(image, path); !reason.empty()) {
        msg::Report("Error[VIEW 0153]:Save image failed:\n" + reason);
        return 0;
    }
    return 1;
}

AreaMovie AreaMovieOf(const QRect& area, std::int32_t start, std::int32_t end, std::int32_t step)
{
    AreaMovie m;
    m.width = area.width();
    m.height = area.height();
    m.frameBytes = DibStride(24, m.width) * std::size_t(std::max(0, m.height));
    // Both ends count: 10 to 20 in steps of 3 gives 10 / 3 + 1 = 4 frames (10, 13, 16, 19). The
    // step test also keeps a zero step from the division.
    m.frames = (start <= end && step > 0) ? (end - start) / step + 1 : 0;
    return m;
}

std::string AreaMovieSizeText(const AreaMovie& m)
{
    // A kbyte is 1000 bytes here: 100 frames of 921600 bytes show as 92160. The max stops a
    // negative count from becoming a huge unsigned number.
    return text::FormatC("Image Size = ( %d x %d ) %zu byte\nFrm Num =%d\nAVI file size = about %lld kbytes",
                         m.width, m.height, m.frameBytes, m.frames,
                         static_cast<long long>(m.frameBytes * std::size_t(std::max(0, m.frames)) / 1000));
}

bool AreaMovieIsBig(const AreaMovie& m)
{
    // Counts one frame more than the movie has, in 64 bits so the product does not wrap at 32. At
    // 921600 bytes a frame, 276 frames come to 255283200 and pass as small, while 277 come to
    // 256204800 and count as big.
    return (std::uint64_t(m.frames) + 1) * m.frameBytes > 256000000ull;
}

}  // namespace exporting
