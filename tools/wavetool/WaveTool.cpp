// wavetool: the wave computation on raw frames, driven by a JSON description.
//
//   wavetool wave <settings.json> <out.bin>
//       One wave (a point, or a region with "region": {"shape", "points"}):
//       CRmWave::Compute; writes the values (float64 per frame) followed by
//       the merged values when the wave has them, and prints a JSON line
//       with the averaged pixels, background value, radius and point.
//   wavetool all <settings.json> <out.bin>
//       CRmWave::Compute of one wave per ROI pixel (row by row from the
//       top): float64 values per frame, followed by the averaged pixels
//       (int32 per pixel).
//   wavetool batch <settings.json> <out.bin>
//       CRmWave::ComputeAllPixels: the same values computed together.
//   wavetool count <settings.json> <out.bin>
//       A pixel-count wave: CountOverThreshold; values then merged values.
//   wavetool grow <settings.json> <out.bin>
//       SetThresholdRegion(frame) on a point wave: writes the mask
//       (roiW x roiH bytes) and prints the result, the region pixels and the
//       values' length.
//
// Frames are raw little-endian int16 files of frameCount full frames
// (width x height each); the background one full frame. A "partner" object
// (geometry, frames, background) becomes the merge partner.
#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "data/RmRecords.h"
#include "platform/MessageReport.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const std::string& text)
{
    std::fprintf(stderr, "wavetool: %s\n", text.c_str());
    std::exit(2);
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        Fail("cannot read " + path.toStdString());
    return f.readAll();
}

void WriteAll(const QString& path, const void* data, std::size_t size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        f.write(static_cast<const char*>(data), qint64(size)) != qint64(size))
        Fail("cannot write " + path.toStdString());
}

std::vector<std::int16_t> ReadWords(const QString& path, std::size_t n)
{
    const QByteArray bytes = ReadAll(path);
    if (std::size_t(bytes.size()) < n * 2)
        Fail("file too short: " + path.toStdString());
    std::vector<std::int16_t> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto lo = std::uint8_t(bytes[qsizetype(2 * i)]);
        const auto hi = std::uint8_t(bytes[qsizetype(2 * i + 1)]);
        out[i] = std::int16_t(std::uint16_t(lo | (hi << 8)));
    }
    return out;
}

RmGeometry ReadGeometry(const QJsonObject& o)
{
    RmGeometry g;
    g.width = std::int16_t(o["width"].toInt());
    g.height = std::int16_t(o["height"].toInt());
    g.roiX = std::int16_t(o["roiX"].toInt());
    g.roiY = std::int16_t(o["roiY"].toInt());
    g.roiWidth = std::int16_t(o["roiWidth"].toInt(g.width));
    g.roiHeight = std::int16_t(o["roiHeight"].toInt(g.height));
    g.frameCount = std::uint16_t(o["frameCount"].toInt(1));
    g.valueScale = std::int16_t(o["valueScale"].toInt(1));
    g.averaging = float(o["averaging"].toDouble(1.0));
    g.samplingTime = float(o["samplingTime"].toDouble(1.0));
    return g;
}

RmInfoBlock ReadBlock(const QJsonObject& o)
{
    RmInfoBlock b;
    b.displayBase = o["displayBase"].toInt(128);
    b.imageGain = o["imageGain"].toInt(50);
    b.imageOffset = o["imageOffset"].toInt(0);
    b.threshold = o["threshold"].toInt(20);
    b.inverse = std::uint8_t(o["inverse"].toInt(0));
    b.eliminateNeg = std::uint8_t(o["eliminateNeg"].toInt(0));
    b.waveGain = o["waveGain"].toInt(50);
    b.waveFilterTime = o["waveFilterTime"].toInt(1);
    b.spatialRadius = o["spatialRadius"].toInt(0);
    b.circle = std::uint8_t(o["circle"].toInt(0));
    b.softCubic = std::uint8_t(o["softCubic"].toInt(0));
    b.real = o["real"].toInt(0);
    b.fmax = std::int16_t(o["fmax"].toInt(0));
    b.divFlags = std::int16_t(o["divFlags"].toInt(0));
    b.divValue = float(o["divValue"].toDouble(0.25));
    b.mergeOn = std::uint8_t(o["mergeOn"].toInt(0));
    const QJsonObject m = o["mergeParams"].toObject();
    b.mergeParams.xShift = m["xShift"].toDouble(0);
    b.mergeParams.yShift = m["yShift"].toDouble(0);
    b.mergeParams.zoomX = m["zoomX"].toDouble(1);
    b.mergeParams.rotation = m["rotation"].toDouble(0);
    b.mergeParams.gain = m["gain"].toDouble(1);
    b.mergeParams.zoomY = m["zoomY"].toDouble(1);
    return b;
}

struct Planes {
    RmGeometry geometry;
    std::vector<std::int16_t> frames, background;
};

Planes ReadPlanes(const QJsonObject& o)
{
    Planes p;
    p.geometry = ReadGeometry(o["geometry"].toObject());
    const std::size_t words = std::size_t(p.geometry.width) * std::size_t(p.geometry.height);
    p.frames = ReadWords(o["frames"].toString(), words * p.geometry.frameCount);
    if (o.contains("background"))
        p.background = ReadWords(o["background"].toString(), words);
    else
        p.background.assign(words, 0);
    return p;
}

QJsonArray Points(const std::vector<QPoint>& pts)
{
    QJsonArray a;
    for (const QPoint& p : pts)
        a.append(QJsonArray{p.x(), p.y()});
    return a;
}

void Print(const QJsonObject& o)
{
    std::printf("%s\n", QJsonDocument(o).toJson(QJsonDocument::Compact).constData());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        Fail("usage: wavetool wave|all|count|grow <settings.json> <out.bin>");
    msg::ScopedMessageCapture capture;
    const std::string command = argv[1];
    const QJsonObject s = QJsonDocument::fromJson(ReadAll(QString::fromLocal8Bit(argv[2]))).object();
    const QString outPath = QString::fromLocal8Bit(argv[3]);

    Planes self = ReadPlanes(s);
    RmInfoBlock block = ReadBlock(s["block"].toObject());

    std::unique_ptr<CRmData> partner;
    Planes other;
    if (s.contains("partner")) {
        other = ReadPlanes(s["partner"].toObject());
        partner = std::make_unique<CRmData>();
        partner->m_geometry = other.geometry;
        partner->m_frames = other.frames.data();
        partner->m_background = other.background.data();
        block.mergePartner = partner.get();
    }
    const bool merge = block.mergeOn != 0 && partner;
    const int N = self.geometry.frameCount;
    std::vector<double> out;

    if (command == "wave" || command == "grow") {
        QPoint point(0, 0);
        if (s.contains("point")) {
            const QJsonArray p = s["point"].toArray();
            point = QPoint(p[0].toInt(), p[1].toInt());
        }
        CRmWave wave(self.frames.data(), self.background.data(), point, N, 0, merge,
                     self.geometry);
        wave.BindInfo(block);
        if (s.contains("region")) {
            const QJsonObject r = s["region"].toObject();
            std::vector<QPoint> pts;
            for (const auto& v : r["points"].toArray())
                pts.emplace_back(v.toArray()[0].toInt(), v.toArray()[1].toInt());
            wave.SetRegion(pts, r["shape"].toInt());
        }
        QJsonObject info;
        if (command == "grow") {
            wave.Compute(block);
            wave.SetThresholdRegion(s["frame"].toInt(0));
            const std::vector<std::uint8_t>& mask = wave.GetRegionMask();
            WriteAll(outPath, mask.data(), mask.size());
            info["regionPixels"] = Points(wave.GetRegionPixels());
            info["averagedPixels"] = wave.GetAveragedPixels();
            Print(info);
            return 0;
        }
        wave.Compute(block);
        out = wave.GetValues();
        out.insert(out.end(), wave.GetMergeValues().begin(), wave.GetMergeValues().end());
        info["averagedPixels"] = wave.GetAveragedPixels();
        info["backgroundValue"] = wave.GetBackgroundValue();
        info["radius"] = wave.GetRadius();
        info["point"] = QJsonArray{wave.GetPoint().x(), wave.GetPoint().y()};
        info["regionPixels"] = Points(wave.GetRegionPixels());
        info["mergeCount"] = int(wave.GetMergeValues().size());
        info["verticalScale"] = wave.GetVerticalScale(block);
        WriteAll(outPath, out.data(), out.size() * sizeof(double));
        Print(info);
        return 0;
    }
    if (command == "all") {
        const int w = self.geometry.roiWidth, h = self.geometry.roiHeight;
        std::vector<double> values(std::size_t(w) * h * N);
        std::vector<std::int32_t> counts(std::size_t(w) * h);
#pragma omp parallel for schedule(dynamic, 16)
        for (int i = 0; i < w * h; ++i) {
            CRmWave wave(self.frames.data(), self.background.data(), QPoint(i % w, i / w), N, 0,
                         false, self.geometry);
            wave.Compute(block);
            std::copy(wave.GetValues().begin(), wave.GetValues().end(),
                      values.begin() + std::ptrdiff_t(i) * N);
            counts[std::size_t(i)] = wave.GetAveragedPixels();
        }
        QFile f(outPath);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            Fail("cannot write");
        f.write(reinterpret_cast<const char*>(values.data()), qint64(values.size() * 8));
        f.write(reinterpret_cast<const char*>(counts.data()), qint64(counts.size() * 4));
        return 0;
    }
    if (command == "batch") {
        std::vector<double> values;
        CRmWave::ComputeAllPixels(self.frames.data(), self.background.data(), self.geometry, block,
                                  values);
        WriteAll(outPath, values.data(), values.size() * sizeof(double));
        return 0;
    }
    if (command == "count") {
        CRmWave wave(self.frames.data(), self.background.data(), N, 0, merge, self.geometry);
        wave.CountOverThreshold(block);
        out = wave.GetValues();
        out.insert(out.end(), wave.GetMergeValues().begin(), wave.GetMergeValues().end());
        WriteAll(outPath, out.data(), out.size() * sizeof(double));
        Print(QJsonObject{{"mergeCount", int(wave.GetMergeValues().size())}});
        return 0;
    }
    Fail("unknown command " + command);
}
