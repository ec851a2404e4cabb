#include "export/MovieExport.h"

#include "export/ExportFrameImage.h"
#include "export/ExportFrames.h"
#include "export/MultiTiffExport.h"

#include "canvas/CRmImg.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "view/DataNaming.h"

#include <QImage>
#include <QImageWriter>

#include <cstring>

namespace exporting {
namespace {

// Puts frame cursor 1 back and lets the main image show it again.
class CursorRestore {
public:
    explicit CursorRestore(CRmData& d) : m_data(d), m_cursor(d.m_info.frameCursors[0]) {}
    ~CursorRestore()
    {
        m_data.m_info.frameCursors[0] = m_cursor;
        if (CRmImg* img = m_data.GetMainImage())
            img->SetFrameFromList(m_data.m_info, 1);
    }

private:
    CRmData& m_data;
    std::int32_t m_cursor;
};

QImage ToQImage(const ExportFrameImage& image)
{
    QImage out(image.width, image.height, image.bits == 8 ? QImage::Format_Grayscale8 : QImage::Format_BGR888);
    const std::size_t rowBytes = std::size_t(image.width) * (image.bits == 8 ? 1 : 3);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(out.scanLine(y), image.Row(image.height - 1 - y), rowBytes);
    return out;
}

}  // namespace

std::string SaveExportImage(const ExportFrameImage& image, const std::string& path)
{
    QImageWriter writer(QString::fromStdString(path));
    if (writer.write(ToQImage(image)))
        return {};
    return text::FormatC("%x - %s", unsigned(writer.error()), writer.errorString().toStdString().c_str());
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
    auto fail = [&](AviWriter::Stage s) {
        const int i = s == AviWriter::Stage::Open ? 0 : s == AviWriter::Stage::CreateStream ? 1
                    : s == AviWriter::Stage::MakeCompressed ? 2 : s == AviWriter::Stage::SetFormat ? 3 : 4;
        msg::Report(kMessages[grey ? 1 : 0][i]);
        return false;
    };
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
    return writer.Close() || fail(AviWriter::Stage::Write);
}

bool ExportMultiTiff(CRmData& d, const std::string& path, bool displayTime, std::int32_t corner,
                     const QFont& font)
{
    CursorRestore restore(d);
    const std::vector<std::int32_t> frames = ExportFrameList(d.m_info, d.m_geometry);
    ExportFrameImage image(ExportImageSize(d), 24);
    const TiffPageFormat f{std::uint16_t(image.width), std::uint16_t(image.height), true};
    auto page = [&](std::uint32_t i, std::uint8_t* out) {
        if (!RenderExportFrame(d, frames[i], image, displayTime, corner, font))
            return false;
        for (int y = 0; y < image.height; ++y) {
            const std::uint8_t* row = image.Row(image.height - 1 - y);
            std::uint8_t* to = out + std::size_t(y) * image.width * 3;
            for (int x = 0; x < image.width; ++x) {
                to[3 * x] = row[3 * x + 2];
                to[3 * x + 1] = row[3 * x + 1];
                to[3 * x + 2] = row[3 * x];
            }
        }
        return true;
    };
    // An empty range would give a file whose directory offset points past its end.
    if (frames.empty() || image.width > 65535 || image.height > 65535 ||
        !WriteMultiPageTiff(path, f, std::uint32_t(frames.size()), page)) {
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
    for (std::int32_t k : ExportFrameList(d.m_info, d.m_geometry)) {
        std::string error = "bad rendering";
        if (RenderExportFrame(d, k, image, displayTime, corner, font))
            error = SaveExportImage(image, SequenceFileName(base, k, ext));
        if (!error.empty()) {
            msg::Report("Error[VIEW 0174]:Save image failed:\n" + error);
            return false;
        }
    }
    statusText = SequenceFileName(base, d.m_info.startFrame, ext) + " ... " +
                 SequenceFileName(base, d.m_info.endFrame, ext);
    return true;
}

std::string SequenceFileName(const std::string& base, std::int32_t frame, const std::string& ext)
{
    return base + text::FormatC("-%05dfrm.", frame) + ext;
}

std::string FrameRangeFileName(const CRmData& d)
{
    return view::PathWithoutExtension(d.GetPath()) +
           text::FormatC("_%d_%dfrm.gsd", int(d.m_info.startFrame), int(d.m_info.endFrame));
}

QRect CanvasPageRect(int w, int h, int page)
{
    if (page <= 0 || h <= 800)
        return QRect(0, 0, w, h);
    const int third = h / 3;
    return QRect(0, third * (page - 1), w, third);
}

AreaMovie AreaMovieOf(const QRect& area, std::int32_t start, std::int32_t end, std::int32_t step)
{
    AreaMovie m;
    m.width = area.width();
    m.height = area.height();
    m.frameBytes = DibStride(24, m.width) * std::size_t(std::max(0, m.height));
    m.frames = (start <= end && step > 0) ? (end - start) / step + 1 : 0;
    return m;
}

std::string AreaMovieSizeText(const AreaMovie& m)
{
    return text::FormatC("Image Size = ( %d x %d ) %zu byte\nFrm Num =%d\nAVI file size = about %lld kbytes",
                         m.width, m.height, m.frameBytes, m.frames,
                         static_cast<long long>(m.frameBytes * std::size_t(std::max(0, m.frames)) / 1000));
}

bool AreaMovieIsBig(const AreaMovie& m)
{
    return (std::uint64_t(m.frames) + 1) * m.frameBytes > 256000000ull;
}

}  // namespace exporting
