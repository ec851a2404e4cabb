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
#include "platform/GuardedMain.h"
#include "platform/MessageReport.h"
#include "platform/ParallelWork.h"

#include "../common/ToolIo.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using toolio::Fail;
using toolio::WriteAll;

std::vector<std::int16_t> ReadWords(const QString& path, std::size_t n)
{
    return toolio::ReadWords(path, n, "file too short: " + path.toStdString());
}

RmInfoBlock ReadBlock(const QJsonObject& o)
{
    RmInfoBlock b = toolio::ReadCommonBlock(o);
    b.waveGain = o["waveGain"].toInt(50);
    b.waveFilterTime = o["waveFilterTime"].toInt(1);
    b.spatialRadius = o["spatialRadius"].toInt(0);
    b.circle = std::uint8_t(o["circle"].toInt(0));
    b.softCubic = std::uint8_t(o["softCubic"].toInt(0));
    b.fmax = std::int16_t(o["fmax"].toInt(0));
    b.divFlags = std::int16_t(o["divFlags"].toInt(0));
    b.divValue = float(o["divValue"].toDouble(0.25));
    return b;
}

struct Planes {
    RmGeometry geometry;
    std::vector<std::int16_t> frames, background;
};

Planes ReadPlanes(const QJsonObject& o)
{
    Planes p;
    p.geometry = toolio::ReadGeometry(o["geometry"].toObject());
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

}  // namespace

static int Run(int argc, char** argv)
{
    toolio::toolName = "wavetool";
    if (argc != 4)
        Fail("usage: wavetool wave|all|count|grow <settings.json> <out.bin>");
    msg::ScopedMessageCapture capture;
    const std::string command = argv[1];
    const QJsonObject s = toolio::ReadSettings(QString::fromLocal8Bit(argv[2]));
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
            toolio::PrintJson(info);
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
        toolio::WriteLittleEndianOrFail(outPath, out);
        toolio::PrintJson(info);
        return 0;
    }
    if (command == "all") {
        const int w = self.geometry.roiWidth, h = self.geometry.roiHeight;
        std::vector<double> values(std::size_t(w) * h * N);
        std::vector<std::int32_t> counts(std::size_t(w) * h);
#pragma omp parallel for schedule(dynamic, 16) if (platform::ParallelPays(std::int64_t(w) * h, N * platform::kNsPerSampleFiltered))
        for (int i = 0; i < w * h; ++i) {
            CRmWave wave(self.frames.data(), self.background.data(), QPoint(i % w, i / w), N, 0,
                         false, self.geometry);
            wave.Compute(block);
            std::copy(wave.GetValues().begin(), wave.GetValues().end(),
                      values.begin() + std::ptrdiff_t(i) * N);
            counts[std::size_t(i)] = wave.GetAveragedPixels();
        }
        // The values, then the averaged pixel counts, as one file.
        std::vector<char> bytes(values.size() * 8 + counts.size() * 4);
        std::memcpy(bytes.data(), values.data(), values.size() * 8);
        std::memcpy(bytes.data() + values.size() * 8, counts.data(), counts.size() * 4);
        WriteAll(outPath, bytes.data(), bytes.size());
        return 0;
    }
    if (command == "batch") {
        std::vector<double> values;
        CRmWave::ComputeAllPixels(self.frames.data(), self.background.data(), self.geometry, block,
                                  values);
        toolio::WriteLittleEndianOrFail(outPath, values);
        return 0;
    }
    if (command == "count") {
        CRmWave wave(self.frames.data(), self.background.data(), N, 0, merge, self.geometry);
        wave.CountOverThreshold(block);
        out = wave.GetValues();
        out.insert(out.end(), wave.GetMergeValues().begin(), wave.GetMergeValues().end());
        toolio::WriteLittleEndianOrFail(outPath, out);
        toolio::PrintJson(QJsonObject{{"mergeCount", int(wave.GetMergeValues().size())}});
        return 0;
    }
    Fail("unknown command " + command);
}

int main(int argc, char** argv)
{
    return platform::RunGuardedMain("wavetool", [&] { return Run(argc, argv); });
}
