// rendertool: the image renderer, the samplers and the directional smoothing
// on raw planes, driven by a JSON description.
//
//   rendertool render <settings.json> <out.dib>
//       Renders one frame; writes the DIB bytes (bottom-up rows, aligned to
//       4 bytes) and prints a JSON line with the size, counts, histogram and
//       pixel-count text.
//   rendertool sample <settings.json> <out.bin>
//       For every ROI pixel (row by row from the top): int32 sample and one
//       validity byte of SampleBilinearRotated(Scaled).
//   rendertool smooth <settings.json> <out.bin>
//       SmoothDirectional3x3 of every inner ROI pixel of the frame (int32,
//       the border as it was).
//
// Planes are raw little-endian int16 files of the full frame (width x
// height); the colour table is 768 bytes blue, green, red; a picture is a raw
// DIB (width, height in the JSON).
#include "data/ColorTable.h"
#include "canvas/DibBuffer.h"
#include "canvas/ImageRender.h"
#include "kernels/SampleBilinearRotated.h"
#include "kernels/SmoothDirectional3x3.h"
#include "data/RmRecords.h"

#include "../common/ToolIo.h"
#include "platform/GuardedMain.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using toolio::Fail;
using toolio::ReadAll;
using toolio::WriteAll;

// A key that is absent gives an empty plane rather than an error, so a description may leave out a
// frame or a background. A key that is present is read as width x height words of the full frame,
// not of the ROI.
std::vector<std::int16_t> ReadPlane(const QJsonObject& o, const char* key, const RmGeometry& g)
{
    if (!o.contains(key))
        return {};
    const std::size_t n = std::size_t(g.width) * std::size_t(g.height);
    return toolio::ReadWords(o[key].toString(), n, std::string("plane too short: ") + key);
}

// Reads both the "info" of a measurement and the "block" of a render. On top of what
// ReadCommonBlock fills, each field takes the default in its toInt call when the key is missing or
// holds no whole number.
RmInfoBlock ReadBlock(const QJsonObject& o)
{
    RmInfoBlock b = toolio::ReadCommonBlock(o);
    b.monitorOffset = o["monitorOffset"].toInt(0);
    b.pseudoColor = std::uint8_t(o["pseudoColor"].toInt(1));
    b.filterMode = std::int16_t(o["filterMode"].toInt(2));
    b.imageSource = std::int16_t(o["imageSource"].toInt(0));
    b.interpolation = o["interpolation"].toInt(0);
    b.zoom = o["zoom"].toInt(1);
    b.unsignedDisplay = std::int16_t(o["unsignedDisplay"].toInt(0));
    b.monitorGain = std::int16_t(o["monitorGain"].toInt(50));
    b.mergeBackgroundOnly = std::uint8_t(o["mergeBackgroundOnly"].toInt(0));
    return b;
}

// Owns the planes. ImageRenderInput only gets raw pointers into these vectors and to geometry and
// info, so a Measurement has to outlive the input built from it.
struct Measurement {
    RmGeometry geometry;
    RmInfoBlock info;
    std::vector<std::int16_t> frame, background;
};

Measurement ReadMeasurement(const QJsonObject& o)
{
    Measurement m;
    // Has to come before the planes, because ReadPlane takes the expected length from this width
    // and height.
    m.geometry = toolio::ReadGeometry(o["geometry"].toObject());
    m.info = ReadBlock(o["info"].toObject());
    m.frame = ReadPlane(o, "frame", m.geometry);
    m.background = ReadPlane(o, "background", m.geometry);
    return m;
}

// The words match exactly, capitals included. There is no return after the last test, so the
// function counts on Fail not coming back.
ImageRenderMode ModeOf(const QString& s)
{
    if (s == "plain")
        return ImageRenderMode::Plain;
    if (s == "other")
        return ImageRenderMode::OtherBackground;
    if (s == "picture")
        return ImageRenderMode::Picture;
    if (s == "overlay")
        return ImageRenderMode::Overlay;
    Fail("unknown mode " + s.toStdString());
}

int Render(const QJsonObject& cfg, const QString& outPath)
{
    const Measurement self = ReadMeasurement(cfg["self"].toObject());
    // Without an "other" entry toObject() gives an empty object, so ReadPlane finds no keys and
    // both planes stay empty.
    const Measurement other = ReadMeasurement(cfg["other"].toObject());
    const RmInfoBlock block = ReadBlock(cfg["block"].toObject());
    ColorTable table;
    const QByteArray tb = ReadAll(cfg["table"].toString(), ColorTable::kSize);
    // Checked first because the memcpy below copies kSize bytes however many the file gave.
    if (tb.size() < qsizetype(ColorTable::kSize))
        Fail("colour table too short");
    std::memcpy(table.bytes.data(), tb.constData(), ColorTable::kSize);

    ImageRenderInput in;
    in.mode = ModeOf(cfg["mode"].toString("plain"));
    // Taken from the render's block, not from self's info. The same flag decides below whether the
    // picture is resampled and which size the filled buffer gets.
    in.interpolated = block.interpolation != 0;
    in.self = {self.frame.data(), self.background.data(), &self.geometry, &self.info};
    in.block = &block;
    in.table = &table;
    // The background decides whether there is another measurement: a frame alone leaves in.other
    // unset, while a background alone is passed on with a null frame.
    if (!other.background.empty())
        in.other = {other.frame.empty() ? nullptr : other.frame.data(), other.background.data(),
                    &other.geometry, &other.info};
    // Declared outside the branch because in.picture points to one of them until RenderImage is
    // done.
    DibBuffer picture, resampled;
    if (cfg.contains("picture")) {
        const QJsonObject p = cfg["picture"].toObject();
        // The length is the stride times the height. A negative height counts as 0, since as
        // std::size_t it would turn into a huge number.
        const QByteArray bytes =
            ReadAll(p["file"].toString(), DibBuffer::StrideFor(p["width"].toInt()) *
                                              std::size_t(std::max(0, p["height"].toInt())));
        if (!picture.Assign(p["width"].toInt(), p["height"].toInt(),
                            reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                            std::size_t(bytes.size())))
            Fail("picture too short");
        // An interpolated render gets the picture in the size of the ROI at the block's zoom, any
        // other render gets it in its own size.
        if (in.interpolated) {
            int w = 0, h = 0;
            InterpolatedSize(self.geometry.roiWidth, self.geometry.roiHeight, block.zoom, w, h);
            ResamplePicture(picture, w, h, resampled);
            in.picture = &resampled;
        } else {
            in.picture = &picture;
        }
    }

    DibBuffer out;
    // A previous content to show what a renderer leaves untouched.
    if (cfg.contains("fill")) {
        int w = self.geometry.roiWidth, h = self.geometry.roiHeight;
        // w and h go in as the ROI size and come back as the size at the zoom, the same size the
        // picture is resampled to above.
        if (in.interpolated)
            InterpolatedSize(w, h, block.zoom, w, h);
        out.Resize(w, h);
        // The byte is the setting modulo 256: -1 fills with 255, 300 with 44. Resize comes first
        // so that the fill covers the whole image.
        out.Fill(std::uint8_t(cfg["fill"].toInt()));
    }
    ImageRenderStats st;
    ImageRenderWork work;
    // Tested before any output, so the DIB file and the JSON line are written only after a
    // successful render.
    if (!RenderImage(in, out, st, work))
        Fail("nothing rendered");
    WriteAll(outPath, out.Data(), out.SizeBytes());
    QJsonArray hist;
    for (std::int32_t h : st.histogram) hist.append(h);
    QJsonObject res;
    res["width"] = out.Width();
    res["height"] = out.Height();
    // QJsonValue has a constructor for qint64, so the cast leaves no doubt about which conversion
    // is used.
    res["stride"] = qint64(out.Stride());
    res["colored"] = st.colored;
    res["colored2"] = st.colored2;
    res["counted"] = st.counted;
    res["text"] = QString::fromStdString(st.pixelCountText);
    res["histogram"] = hist;
    toolio::PrintJson(res);
    return 0;
}

// Writes 5 bytes a pixel, so the record of ROI pixel (x, y) starts at byte 5 * (y * roiWidth + x):
// with roiWidth 10, pixel (3, 2) starts at 115.
int Sample(const QJsonObject& cfg, const QString& outPath)
{
    const Measurement m = ReadMeasurement(cfg["self"].toObject());
    const double dx = cfg["dx"].toDouble(), dy = cfg["dy"].toDouble();
    const double angle = cfg["angle"].toDouble();
    // "scaleX" alone chooses the scaled sampler. A "scaleY" without it has no effect, and a
    // missing "scaleY" counts as 1.
    const bool scaled = cfg.contains("scaleX");
    const double sx = cfg["scaleX"].toDouble(1), sy = cfg["scaleY"].toDouble(1);
    const RmGeometry& g = m.geometry;
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t(g.roiWidth) * g.roiHeight * 5);
    for (int y = 0; y < g.roiHeight; ++y) {
        for (int x = 0; x < g.roiWidth; ++x) {
            // Starts as false for every pixel, so no result is carried over from the pixel before.
            bool valid = false;
            const int v =
                scaled ? SampleBilinearRotatedScaled(m.frame.data(), dx, dy, angle, sx, sy, x, y, g,
                                                     valid)
                       : SampleBilinearRotated(m.frame.data(), dx, dy, angle, x, y, g, valid);
            // Shifting the unsigned value puts the low byte first on any machine: -2 is 0xFFFFFFFE
            // and is written as FE FF FF FF.
            const auto u = std::uint32_t(v);
            for (int b = 0; b < 4; ++b) out.push_back(std::uint8_t(u >> (8 * b)));
            out.push_back(valid ? 1 : 0);
        }
    }
    WriteAll(outPath, out.data(), out.size());
    return 0;
}

// There is no validity byte here, so a pixel takes 4 bytes. The rows are read straight from the
// plane: "frame" has to be given and the ROI has to lie inside the full frame.
int Smooth(const QJsonObject& cfg, const QString& outPath)
{
    const Measurement m = ReadMeasurement(cfg["self"].toObject());
    const RmGeometry& g = m.geometry;
    std::vector<std::uint8_t> out;
    for (int y = 0; y < g.roiHeight; ++y) {
        // The plane holds the full frame, so an ROI row starts at (roiY + y) * width + roiX: width
        // 100, roiX 5, roiY 10 and y 2 give index 1205.
        const std::int16_t* row = m.frame.data() + std::ptrdiff_t(g.roiY + y) * g.width + g.roiX;
        for (int x = 0; x < g.roiWidth; ++x) {
            // The 3x3 kernel needs a neighbour on every side. A 4 x 4 ROI has 2 x 2 inner pixels;
            // with a width or height below 3 none is inner and the ROI is copied.
            const bool inner = x > 0 && y > 0 && x < g.roiWidth - 1 && y < g.roiHeight - 1;
            // The neighbours come from the frame and the result goes to out, so smoothed pixels
            // never feed into later ones.
            const int v =
                inner ? SmoothDirectional3x3At(row - g.width, row, row + g.width, x) : row[x];
            const auto u = std::uint32_t(v);
            for (int b = 0; b < 4; ++b) out.push_back(std::uint8_t(u >> (8 * b)));
        }
    }
    WriteAll(outPath, out.data(), out.size());
    return 0;
}

}  // namespace

static int Run(int argc, char** argv)
{
    toolio::toolName = "rendertool";
    if (argc != 4) {
        std::fprintf(stderr, "usage: rendertool render|sample|smooth <settings.json> <out>\n");
        return 2;
    }
    // Read before the command is looked at, so even an unknown command needs a settings file.
    const QJsonObject settings = toolio::ReadSettings(QString::fromLocal8Bit(argv[2]));
    const std::string cmd = argv[1];
    const QString out = QString::fromLocal8Bit(argv[3]);
    if (cmd == "render")
        return Render(settings, out);
    if (cmd == "sample")
        return Sample(settings, out);
    if (cmd == "smooth")
        return Smooth(settings, out);
    Fail("unknown command " + cmd);
}

int main(int argc, char** argv)
{
    return platform::RunGuardedMain("rendertool", [&] { return Run(argc, argv); });
}
