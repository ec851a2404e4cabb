#include "analysis/propagation/PropagationOperations.h"

#include "analysis/propagation/ConductionVelocity.h"
#include "analysis/propagation/TimeConstants.h"
#include "analysis/propagation/TimingMap.h"
#include "canvas/ColorTableFile.h"
#include "canvas/DibBuffer.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "processing/CalcOperation.h"

#include <QJsonArray>

#include <cmath>

using processing::OperationContext;
using processing::OperationStatus;
using processing::ParamSpec;
using processing::UsageError;

namespace {

// The measurement's display block with the frame range and threshold given
// on the command line.
RmInfoBlock Block(const OperationContext& ctx)
{
    RmInfoBlock b = ctx.data->m_info;
    const auto frame = [&](const char* name) {
        const std::int32_t v = ctx.params.Int(name);
        if (v < 0 || v > 65535)
            throw UsageError(std::string(name) + ": 0 to 65535");
        return std::uint16_t(v);
    };
    if (ctx.params.Given("start"))
        b.startFrame = frame("start");
    if (ctx.params.Given("end"))
        b.endFrame = frame("end");
    if (ctx.params.Given("threshold"))
        b.threshold = ctx.params.Int("threshold");
    return b;
}

bool WriteCsv(OperationContext& ctx, const std::string& path, const std::vector<std::string>& lines,
              const std::string& error, const std::string& after = "")
{
    if (!text::WriteLines(path, lines, text::LineEnd::CrLf)) {
        msg::Report(error + path + after);
        return false;
    }
    ctx.filesWritten.push_back(path);
    return true;
}

const ParamSpec kStart{"start", "", "first frame (default: the file's start frame)"};
const ParamSpec kEnd{"end", "", "last frame (default: the file's end frame)"};
const ParamSpec kThreshold{"threshold", "", "display threshold (default: the file's)"};

OperationStatus ConductionVelocityOp(OperationContext& ctx)
{
    const CRmData& d = *ctx.data;
    const RmInfoBlock block = Block(ctx);
    CvParams p;
    p.mode = ctx.params.Int("mode");
    if (p.mode != 0 && p.mode != 1)
        throw UsageError("mode: 0 (peak) or 1 (50 % of min-max)");
    p.limit = ctx.params.Int("limit");
    p.threshold = block.threshold;
    CvTables t;
    FindActivationFrames(d.m_frames, d.m_geometry, block, t);
    RmInfoBlock live = d.m_info;
    ComputeVectors(d.m_frames, d.m_geometry, live, p, t);
    int activated = 0;
    for (auto a : t.activation) activated += a != -1;
    ctx.results["maxSpeed"] = t.maxSpeed;
    ctx.results["activatedPixels"] = activated;
    return WriteCsv(ctx, ctx.OutputPath("csv", "-ConductionVelocity.csv"),
                    ConductionVelocityCsvLines(t, d.m_geometry.samplingTime),
                    "Error[DLG 580]: File can not create!\n ")
               ? OperationStatus::Done
               : OperationStatus::Failed;
}

OperationStatus TimeConstantsOp(OperationContext& ctx)
{
    const CRmData& d = *ctx.data;
    const int offset = ctx.params.Int("offset");
    if (offset < 1 || offset > 3)
        throw UsageError("offset: 1 to 3");
    const int zoom = ctx.params.Int("zoom");
    if (zoom < 1 || zoom > 4)
        throw UsageError("zoom: 1 to 4");
    RmInfoBlock live = Block(ctx);
    RmInfoBlock display = live;
    if (ctx.params.Given("wave-gain"))
        display.waveGain = ctx.params.Int("wave-gain");
    TimeConstTables t;
    t.Allocate(d.m_geometry.roiWidth, d.m_geometry.roiHeight);
    ComputeTimeConstants(d.m_frames, d.m_background, d.m_geometry, display, live, t);
    const auto n = std::size_t(offset - 1);
    ctx.results["max"] = t.max[n];
    ctx.results["min"] = t.min[n];
    int valued = 0;
    for (double v : t.tau[n]) valued += v > 0;
    ctx.results["pixelsWithValue"] = valued;
    if (!WriteCsv(ctx, ctx.OutputPath("csv", "-TimeConstMap.csv"),
                  TimeConstMapCsvLines(t.tau[n], t.W, t.H), "ERROR: cannot create file! (", ") "))
        return OperationStatus::Failed;
    if (ctx.params.Given("picture")) {
        MapPalette palette;
        LoadMapColorTable(palette, MapColorRow::SharedMap, ctx.params.Text("colors"), d.m_palette);
        DibBuffer image;
        RenderTimeConstMap(t.tau[n], t.max[n], t.min[n], d.m_background, d.m_geometry, live, zoom,
                           ctx.params.Int("color") != 0, palette.palette, image);
        const std::string path = ctx.params.Text("picture");
        if (!image.WriteBmp(path)) {
            msg::Report("Error[DLG(TimeConst) 0630]: Save image failed:\n" + path);
            return OperationStatus::Failed;
        }
        ctx.filesWritten.push_back(path);
    }
    return OperationStatus::Done;
}

OperationStatus TimingMapOp(OperationContext& ctx)
{
    const CRmData& d = *ctx.data;
    const int lines = ctx.params.Int("lines");
    if (lines < 5 || lines > 30)
        throw UsageError("lines: 5 to 30");
    const RmInfoBlock block = Block(ctx);
    MapPalette palette;
    LoadTimingPalette(palette, ctx.params.Text("colors"));
    DibBuffer picture;
    const auto isochrones =
        ComputeTimingMap(d.m_frames, d.m_background, d.m_geometry, block, lines, palette, picture);
    QJsonArray frames, colors;
    for (const auto& iso : isochrones)
        if (iso.drawn) {
            frames.append(iso.frame);
            colors.append(iso.colorIndex);
        }
    ctx.results["isochroneFrames"] = frames;
    ctx.results["colorIndices"] = colors;
    ctx.results["scale"] = double(TimingScale(d.m_geometry.roiWidth, d.m_geometry.roiHeight));
    ctx.results["interval"] = QString::fromStdString(
        TimingIntervalText(block.startFrame, block.endFrame, lines, d.m_geometry.samplingTime));
    const std::string path = ctx.OutputPath("bmp", "-TimeMap.bmp");
    if (!picture.WriteBmp(path)) {
        msg::Report("Error[DLG 0588]: File Open Error" + path);
        return OperationStatus::Failed;
    }
    ctx.filesWritten.push_back(path);
    return OperationStatus::Done;
}

}  // namespace

void RegisterPropagationOperations(processing::OperationRegistry& registry)
{
    registry.Add({"conduction-velocity",
                  "activation frames and conduction velocity vectors of the ROI (CSV)",
                  {{"mode", "0", "0: peak frame, 1: first frame above 50 % of min-max"},
                   kThreshold,
                   {"limit", "100", "largest activation-frame difference of a neighbour pair"},
                   kStart,
                   kEnd,
                   {"csv", "", "conduction velocity CSV", false, true}},
                  true,
                  false,
                  0,
                  ConductionVelocityOp});
    registry.Add({"time-constants",
                  "decay time constants from the peak to peak + 1, 2, 3 frames (CSV of one "
                  "table, optional BMP map picture)",
                  {{"offset", "2", "reference frame peak + 1 to 3"},
                   kThreshold,
                   kStart,
                   kEnd,
                   {"wave-gain", "", "wave gain of the threshold test (default: the file's)"},
                   {"zoom", "1", "picture zoom 1 to 4"},
                   {"color", "1", "1: palette colours, 0: inverted grey"},
                   {"colors", "", "map colour-table file (default: the measurement's table)"},
                   {"csv", "", "time-constant table CSV", false, true},
                   {"picture", "", "map picture (BMP)", false, true}},
                  true,
                  false,
                  0,
                  TimeConstantsOp});
    registry.Add({"timing-map",
                  "isochrones of N + 1 frames between the start and end frame over the "
                  "background (the 400 x 400 timing BMP)",
                  {{"lines", "5", "N, 5 to 30"},
                   kThreshold,
                   kStart,
                   kEnd,
                   {"colors", "", "colour-table file, red, green, blue lines (default: red ramp)"},
                   {"bmp", "", "timing map picture", false, true}},
                  true,
                  false,
                  0,
                  TimingMapOp});
}
