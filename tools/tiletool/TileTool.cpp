// tiletool: the tile panel's cores on raw planes, driven by a JSON settings
// file.
//
//   tiletool tile <settings.json> <out.dib>
//       One tile of frame 0 ("kind": "single", "dual" or "overlay"; "scale"
//       0 for the ROI size, else the enlarged tile); writes the DIB bytes
//       (bottom-up rows aligned to 4 bytes) and prints {"width", "height"}.
//   tiletool matrix <settings.json> <out.bin>
//       The 3D view matrix of sx, sy, tx, ty, tz, a, b, c, d, e: 9 float32.
//   tiletool wave <settings.json> <out.bin>
//       The Multi wave values of the cell point x, y (int32 each; "partner"
//       true for the partner's wave).
//
// Planes are raw little-endian int16 files of full frames; "frames" holds
// frameCount frames; the colour table is 768 bytes blue, green, red; a
// picture is a raw DIB (width, height in the JSON).
#include "data/ColorTable.h"
#include "canvas/DibBuffer.h"
#include "data/RmRecords.h"
#include "platform/GuardedMain.h"
#include "tilepanel/CTovrelleDoc.h"
#include "tilepanel/Tile3D.h"
#include "tilepanel/TileRender.h"

#include "../common/ToolIo.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstring>
#include <string>
#include <vector>

namespace {

using toolio::Fail;

RmInfoBlock ReadBlock(const QJsonObject& o)
{
    RmInfoBlock b = toolio::ReadCommonBlock(o);
    b.monitorOffset = o["monitorOffset"].toInt(0);
    b.monitorGain = std::int16_t(o["monitorGain"].toInt(50));
    b.pseudoColor = std::uint8_t(o["pseudoColor"].toInt(1));
    b.filterMode = std::int16_t(o["filterMode"].toInt(2));
    b.imageSource = std::int16_t(o["imageSource"].toInt(0));
    b.interpolation = o["interpolation"].toInt(0);
    b.unsignedDisplay = std::int16_t(o["unsignedDisplay"].toInt(0));
    b.mergeBackgroundOnly = std::uint8_t(o["mergeBackgroundOnly"].toInt(0));
    b.waveGain = o["waveGain"].toInt(32);
    b.waveFilterTime = o["waveFilterTime"].toInt(1);
    b.spatialRadius = o["spatialRadius"].toInt(0);
    b.circle = std::uint8_t(o["circle"].toInt(0));
    b.softCubic = std::uint8_t(o["softCubic"].toInt(0));
    b.zero = std::uint8_t(o["zero"].toInt(0));
    b.startFrame = std::uint16_t(o["startFrame"].toInt(0));
    b.endFrame = std::uint16_t(o["endFrame"].toInt(0));
    return b;
}

struct Measurement {
    RmGeometry geometry;
    RmInfoBlock info;
    std::vector<std::int16_t> frames, background;
};

Measurement ReadMeasurement(const QJsonObject& o)
{
    Measurement m;
    m.geometry = toolio::ReadGeometry(o["geometry"].toObject());
    if (!TileGeometryUsable(m.geometry))
        Fail("unusable geometry");
    m.info = ReadBlock(o["info"].toObject());
    const std::size_t words = std::size_t(m.geometry.width) * std::size_t(m.geometry.height);
    m.frames = toolio::ReadWords(o["frames"].toString(), words * m.geometry.frameCount,
                                 "frames too short");
    m.background = toolio::ReadWords(o["background"].toString(), words, "background too short");
    return m;
}

int Tile(const QJsonObject& s, const QString& out)
{
    const Measurement self = ReadMeasurement(s["self"].toObject());
    Measurement partner;
    const std::string kind = s["kind"].toString("single").toStdString();
    if (kind == "dual")
        partner = ReadMeasurement(s["partner"].toObject());
    const QByteArray tableBytes = toolio::ReadAll(s["table"].toString(), ColorTable::kSize);
    if (tableBytes.size() < qsizetype(ColorTable::kSize))
        Fail("colour table too short");
    ColorTable table;
    std::memcpy(table.bytes.data(), tableBytes.constData(), ColorTable::kSize);
    DibBuffer picture;
    if (s.contains("picture")) {
        const QJsonObject p = s["picture"].toObject();
        const QByteArray bytes = toolio::ReadAll(p["file"].toString(),
                                                 DibBuffer::StrideFor(p["width"].toInt()) *
                                                     std::size_t(std::max(0, p["height"].toInt())));
        if (!picture.Assign(p["width"].toInt(), p["height"].toInt(),
                            reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                            std::size_t(bytes.size())))
            Fail("picture too short");
    }
    tile::TileInput in;
    in.self = {self.frames.data(), self.background.data(), &self.geometry};
    in.partner = {partner.frames.data(), partner.background.data(), &partner.geometry};
    in.info = &self.info;
    in.table = &table;
    in.picture = &picture;
    const double scale = s["scale"].toDouble(0);
    DibBuffer tileOut;
    tile::TileWork work;
    if (kind == "dual")
        scale > 0 ? tile::RenderDualFrameScaled(in, 0, scale, tileOut, work)
                  : tile::RenderDualFrame(in, 0, tileOut);
    else if (kind == "overlay")
        scale > 0 ? tile::RenderOverlayFrameScaled(in, 0, scale, tileOut, work)
                  : tile::RenderOverlayFrame(in, 0, tileOut);
    else if (kind == "single")
        scale > 0 ? tile::RenderFrameScaled(in, 0, scale, tileOut, work)
                  : tile::RenderFrame(in, 0, tileOut);
    else
        Fail("unknown kind " + kind);
    toolio::WriteAll(out, tileOut.Data(), tileOut.SizeBytes());
    QJsonObject r;
    r["width"] = tileOut.Width();
    r["height"] = tileOut.Height();
    toolio::PrintJson(r);
    return 0;
}

int Matrix(const QJsonObject& s, const QString& out)
{
    auto f = [&](const char* k) { return float(s[k].toDouble(0)); };
    const std::array<float, 9> m = BuildViewMatrix(f("sx"), f("sy"), f("tx"), f("ty"), f("tz"),
                                                   f("a"), f("b"), f("c"), f("d"), f("e"));
    toolio::WriteAll(out, m.data(), sizeof(float) * 9);
    QJsonArray a;
    for (float v : m) a.append(double(v));
    QJsonObject r;
    r["matrix"] = a;
    toolio::PrintJson(r);
    return 0;
}

int Wave(const QJsonObject& s, const QString& out)
{
    const Measurement self = ReadMeasurement(s["self"].toObject());
    CTovrelleDoc doc;
    doc.m_info1 = self.info;
    doc.m_geometry1 = self.geometry;
    doc.m_frameView1 = self.frames.data();
    doc.m_backView1 = self.background.data();
    Measurement partner;
    const bool withPartner = s["partner"].toBool(false);
    if (withPartner) {
        partner = ReadMeasurement(s["partnerMeasurement"].toObject());
        doc.m_geometry2 = partner.geometry;
        doc.m_frameView2 = partner.frames.data();
        doc.m_backView2 = partner.background.data();
        doc.m_info1Partner = 1;
    }
    const std::vector<int> v = BlockWaveValues(doc, s["x"].toInt(), s["y"].toInt(), withPartner);
    std::vector<std::int32_t> words(v.begin(), v.end());
    toolio::WriteAll(out, words.data(), words.size() * 4);
    QJsonObject r;
    r["count"] = int(words.size());
    toolio::PrintJson(r);
    // The views point into this function's vectors: let go before they do.
    doc.m_frameView1 = doc.m_backView1 = doc.m_frameView2 = doc.m_backView2 = nullptr;
    return 0;
}

}  // namespace

static int Run(int argc, char** argv)
{
    toolio::toolName = "tiletool";
    if (argc != 4)
        Fail("usage: tiletool tile|matrix|wave <settings.json> <out>");
    const std::string command = argv[1];
    const QJsonObject s = toolio::ReadSettings(QString::fromLocal8Bit(argv[2]));
    const QString out = QString::fromLocal8Bit(argv[3]);
    if (command == "tile")
        return Tile(s, out);
    if (command == "matrix")
        return Matrix(s, out);
    if (command == "wave")
        return Wave(s, out);
    Fail("unknown command " + command);
}

int main(int argc, char** argv)
{
    return platform::RunGuardedMain("tiletool", [&] { return Run(argc, argv); });
}
