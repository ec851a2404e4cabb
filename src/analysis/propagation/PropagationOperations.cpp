/*
 * Runs the propagation analyses on a loaded measurement as named operations with text parameters,
 * without a window. Range checks throw UsageError before any computing starts; then the tables are
 * computed, summary values go into ctx.results and the output files are written. Block lays the
 * frame range and threshold options over the file's display settings, and WriteCsv writes the
 * tables. A path enters ctx.filesWritten only after its file was written; a failed write is
 * reported and ends the operation as Failed, with the results already stored.
 */
#include "analysis/propagation/PropagationOperations.h"

#include "analysis/propagation/ConductionVelocity.h"
#include "analysis/propagation/RiseTimes.h"
#include "analysis/propagation/SlopeMaps.h"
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
using processing::ParamInfo;
using processing::UsageError;

namespace {

// The measurement's display block with the frame range and threshold given
// on the command line.
RmInfoBlock Block(const OperationContext& ctx)
{
    // A copy, so the options change this run's settings and leave the measurement's own block as
    // loaded.
    RmInfoBlock b = ctx.data->m_info;
    const auto frame = [&](const char* name) {
        const std::int32_t v = ctx.params.Int(name);
        // Checked before the narrowing below, which would otherwise wrap silently: 65536 would
        // become frame 0.
        if (v < 0 || v > 65535)
            throw UsageError(std::string(name) + ": 0 to 65535");
        return std::uint16_t(v);
    };
    // An option that was not given keeps the file's value, so the empty defaults of these
    // parameters are never read as numbers.
    if (ctx.params.Given("start"))
        b.startFrame = frame("start");
    if (ctx.params.Given("end"))
        b.endFrame = frame("end");
    if (ctx.params.Given("threshold"))
        b.threshold = ctx.params.Int("threshold");
    return b;
}

// Writes the lines with CR LF ends and records the path. On failure it reports error, path and
// after joined in that order, so after can close a bracket opened in error, and the path is not
// recorded.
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

// Shared by the registrations below. Their names must stay the ones Block reads.
const ParamInfo kStart{"start", "", "first frame (default: the file's start frame)"};
const ParamInfo kEnd{"end", "", "last frame (default: the file's end frame)"};
const ParamInfo kThreshold{"threshold", "", "display threshold (default: the file's)"};

OperationStatus ConductionVelocityOp(OperationContext& ctx)
{
    const CRmData& d = *ctx.data;
    // Carries the options into the search for activation frames. The threshold reaches the vector
    // step separately, through p.
    const RmInfoBlock block = Block(ctx);
    CvParams p;
    p.mode = ctx.params.Int("mode");
    if (p.mode != 0 && p.mode != 1)
        throw UsageError("mode: 0 (peak) or 1 (50 % of min-max)");
    p.limit = ctx.params.Int("limit");
    p.threshold = block.threshold;
    CvTables t;
    // Must come first: it fills the peak and half-amplitude frames from which ComputeVectors
    // chooses by p.mode.
    FindActivationFrames(d.m_frames, d.m_geometry, block, t);
    // The vector step gets the file's own settings, not block, so the start and end options act
    // only on the activation search above.
    RmInfoBlock live = d.m_info;
    ComputeVectors(d.m_frames, d.m_geometry, live, p, t);
    int activated = 0;
    // Each comparison adds 0 or 1; -1 marks a pixel without activation. Frame 0 is a valid
    // activation and is counted.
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
    // Unlike in the conduction velocity operation, live includes the frame range and threshold
    // options here.
    RmInfoBlock live = Block(ctx);
    // Split off after the options are applied, so the two blocks differ in the wave gain alone,
    // and only when that option is given.
    RmInfoBlock display = live;
    if (ctx.params.Given("wave-gain"))
        display.waveGain = ctx.params.Int("wave-gain");
    TimeConstTables t;
    t.Allocate(d.m_geometry.roiWidth, d.m_geometry.roiHeight);
    ComputeTimeConstants(d.m_frames, d.m_background, d.m_geometry, display, live, t);
    // Offsets 1 to 3 select tables 0 to 2. All three are computed, but the results, CSV and
    // picture use just this one.
    const auto n = std::size_t(offset - 1);
    ctx.results["max"] = t.max[n];
    ctx.results["min"] = t.min[n];
    int valued = 0;
    // Only tables' positive entries count as having a time constant; 0 and negative values do not.
    for (double v : t.tau[n]) valued += v > 0;
    ctx.results["pixelsWithValue"] = valued;
    // The CSV comes before the optional picture, so when the picture fails the CSV is already on
    // disk and listed in filesWritten.
    if (!WriteCsv(ctx, ctx.OutputPath("csv", "-TimeConstMap.csv"),
                  TimeConstMapCsvLines(t.tau[n], t.W, t.H), "ERROR: cannot create file! (", ") "))
        return OperationStatus::Failed;
    if (ctx.params.Given("picture")) {
        MapPalette palette;
        LoadMapColorTable(palette, MapColorRow::SharedMap, ctx.params.Text("colors"), d.m_palette);
        DibBuffer image;
        // Takes live rather than display, so the wave-gain option affects the computed values but
        // not the settings the picture is drawn with.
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

// The picture is the product here, not an option: it is always written, and there is no CSV.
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
    // One call both draws into picture and returns the isochrones that are reported below.
    const auto isochrones =
        ComputeTimingMap(d.m_frames, d.m_background, d.m_geometry, block, lines, palette, picture);
    QJsonArray frames, colors;
    // Isochrones that were not drawn are skipped in both arrays together, so entry i of the frames
    // belongs to entry i of the colour indices.
    for (const auto& iso : isochrones)
        if (iso.drawn) {
            frames.append(iso.frame);
            colors.append(iso.colorIndex);
        }
    ctx.results["isochroneFrames"] = frames;
    ctx.results["colorIndices"] = colors;
    ctx.results["scale"] = double(TimingScale(d.m_geometry.roiWidth, d.m_geometry.roiHeight));
    // Uses the frame range from block, so the text follows the start and end options.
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

OperationStatus SlopeMapsOp(OperationContext& ctx)
{
    const CRmData& d = *ctx.data;
    const RmGeometry& g = d.m_geometry;
    // Read and checked here because this operation limits the threshold to 0 to 128, which Block
    // does not. The checked value is passed on its own to the computation and the CSV.
    const int threshold = ctx.params.Int("threshold");
    if (threshold < 0 || threshold > 128)
        throw UsageError("threshold: 0 to 128");
    const int zoom = ctx.params.Int("zoom");
    if (zoom < 1 || zoom > 4)
        throw UsageError("zoom: 1 to 4");
    const std::string map = ctx.params.Text("map");
    // Checked even when no picture is asked for, so a misspelt map name fails at once instead of
    // being ignored.
    if (map != "speed" && map != "time" && map != "rise")
        throw UsageError("map: speed, time or rise");
    const RmInfoBlock info = Block(ctx);
    SlopeMaps m;
    // The maps must have the ROI's size before they are filled. The ranges further down are then
    // read from the filled maps.
    m.Allocate(g.roiWidth, g.roiHeight);
    ComputeSlopeMaps(d.m_frames, d.m_background, g, info, threshold, m);
    const SlopeRanges r = FindSlopeRanges(m, g.frameCount);
    int valued = 0;
    // A pixel counts when it has a frame of largest slope; -1 means none, and frame 0 counts.
    for (auto t : m.timeAtMax) valued += t != -1;
    ctx.results["pixelsWithValue"] = valued;
    ctx.results["speedMax"] = r.speedMax;
    ctx.results["speedMin"] = r.speedMin;
    ctx.results["timeMax"] = r.timeMax;
    ctx.results["timeMin"] = r.timeMin;
    ctx.results["riseMax"] = r.riseMax;
    ctx.results["riseMin"] = r.riseMin;
    // The CSV gets the whole set of maps; the map option selects only what the picture shows.
    if (!WriteCsv(ctx, ctx.OutputPath("csv", "-SlopeMap.csv"),
                  SlopeCsvLines(m, d.GetName(), info.startFrame, info.endFrame, g.samplingTime,
                                threshold),
                  "Error: file cannnot create ! "))
        return OperationStatus::Failed;
    if (ctx.params.Given("picture")) {
        MapPalette palette;
        LoadMapColorTable(palette, MapColorRow::SharedMap, ctx.params.Text("colors"), d.m_palette);
        // Holds pointers, not copies: the palette, the geometry and the measurement must outlive
        // the render call.
        SlopeRenderInput in;
        in.background = d.m_background;
        in.geometry = &g;
        // The measurement's own block, not info, so the start, end and threshold options do not
        // reach the renderer this way.
        in.info = &d.m_info;
        in.palette = &palette.palette;
        in.zoom = zoom;
        in.colour = ctx.params.Int("color") != 0;
        in.contour = ctx.params.Int("contour") != 0;
        DibBuffer image;
        std::vector<std::int32_t> level;
        // Each map goes with its own range. The last branch can only be rise, since other names
        // were refused above.
        if (map == "speed")
            RenderSlopeSpeedMap(m.maxSpeed, m.W, m.H, r.speedMax, r.speedMin, in, image, level);
        else if (map == "time")
            RenderSlopeFrameMap(m.timeAtMax, m.W, m.H, r.timeMax, r.timeMin, in, image, level);
        else
            RenderSlopeFrameMap(m.riseTime, m.W, m.H, r.riseMax, r.riseMin, in, image, level);
        const std::string path = ctx.params.Text("picture");
        if (!image.WriteBmp(path)) {
            msg::Report("Error[DLG(Slope) 0630]: Save image failed:\n" + path);
            return OperationStatus::Failed;
        }
        ctx.filesWritten.push_back(path);
    }
    return OperationStatus::Done;
}

OperationStatus RiseTimesOp(OperationContext& ctx)
{
    const CRmData& d = *ctx.data;
    const RmGeometry& g = d.m_geometry;
    const int percent = ctx.params.Int("percent");
    if (percent < 1 || percent > 100)
        throw UsageError("percent: 1 to 100");
    const int zoom = ctx.params.Int("zoom");
    if (zoom < 1 || zoom > 4)
        throw UsageError("zoom: 1 to 4");
    const std::string map = ctx.params.Text("map");
    if (map != "mean" && map != "sd")
        throw UsageError("map: mean or sd");
    const RmInfoBlock info = Block(ctx);
    RiseTimeState st;
    // Also needs the frame count, unlike the slope maps. The state then passes through the mask,
    // the rise times and the limits, each step working on what the earlier ones left.
    st.Allocate(g.roiWidth, g.roiHeight, g.frameCount);
    // Made before the rise times are computed, from the same state. The mask uses info as it is,
    // whereas the next step gets the copy made by RiseDisplayCopy.
    MakeRisePixelMask(d.m_frames, g, info, st);
    ComputeRiseTimes(d.m_frames, d.m_background, g, RiseDisplayCopy(info), percent, st);
    // Automatic limits are set only when at least one pixel is valid and histBins is still 0;
    // otherwise the limits stay as the steps before left them.
    if (st.validCount > 0 && st.histBins == 0)
        AutoRiseLimits(st);
    ctx.results["validPixels"] = st.validCount;
    ctx.results["smallest"] = st.smallest;
    ctx.results["largest"] = st.largest;
    ctx.results["averageBeats"] = st.averageBeats;
    ctx.results["meanUpper"] = st.meanUpper;
    ctx.results["meanLower"] = st.meanLower;
    ctx.results["sdUpper"] = st.sdUpper;
    ctx.results["sdLower"] = st.sdLower;
    if (!WriteCsv(ctx, ctx.OutputPath("csv", "-TRiseMap.csv"),
                  RiseTimeCsvLines(st, d.GetName(), g.samplingTime, info.startFrame,
                                   info.endFrame),
                  "Error[DLG(APD2) 0644]: file open error! "))
        return OperationStatus::Failed;
    if (ctx.params.Given("picture")) {
        MapPalette palette;
        LoadMapColorTable(palette, MapColorRow::SharedMap, ctx.params.Text("colors"), d.m_palette);
        const bool mean = map == "mean";
        // Starts from the limits of the chosen map. A given upper or lower replaces one end on its
        // own and affects the picture only: the results above keep the automatic values.
        double upper = mean ? st.meanUpper : st.sdUpper;
        double lower = mean ? st.meanLower : st.sdLower;
        if (ctx.params.Given("upper"))
            upper = ctx.params.Double("upper");
        if (ctx.params.Given("lower"))
            lower = ctx.params.Double("lower");
        RiseRenderInput in;
        in.background = d.m_background;
        in.geometry = &g;
        in.info = &d.m_info;
        in.palette = &palette.palette;
        // Points into the state's mask, so st must not be resized or allocated again before the
        // picture is rendered.
        in.valid = st.valid.data();
        in.zoom = zoom;
        in.colour = ctx.params.Int("color") != 0;
        in.contour = ctx.params.Int("contour") != 0;
        DibBuffer image;
        std::vector<std::int32_t> level;
        // The map chosen here must match the one the limits were taken from; both follow from
        // mean.
        RenderRiseMap(mean ? st.mean : st.sd, st.W, st.H, upper, lower, in, image, level);
        const std::string path = ctx.params.Text("picture");
        if (!image.WriteBmp(path)) {
            msg::Report("Error[DLG(APD) 0643]: Save image failed:\n" + path);
            return OperationStatus::Failed;
        }
        ctx.filesWritten.push_back(path);
    }
    return OperationStatus::Done;
}

}  // namespace

// Adds the five operations to the registry. The parameter names are the strings the functions
// above look up, so a rename has to be made in both places. The texts give the permitted ranges,
// but the checks themselves are in the functions, and a changed limit needs both edited.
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
    // The offset default of 2 selects the second table, peak + 2 frames.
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
    // Has its own threshold entry instead of kThreshold, because its default is 0 rather than the
    // file's value and its range ends at 128.
    registry.Add({"slope-maps",
                  "largest slope, its frame and the 10-90 % rise of every ROI pixel (slope "
                  "CSV, optional BMP picture of one map)",
                  {{"threshold", "0", "window threshold 0 to 128"},
                   kStart,
                   kEnd,
                   {"map", "speed", "picture of: speed, time or rise"},
                   {"zoom", "1", "picture zoom 1 to 4"},
                   {"color", "1", "1: palette colours, 0: inverted grey"},
                   {"contour", "1", "1: contour lines"},
                   {"colors", "", "map colour-table file (default: the measurement's table)"},
                   {"csv", "", "slope map CSV", false, true},
                   {"picture", "", "map picture (BMP)", false, true}},
                  true,
                  false,
                  0,
                  SlopeMapsOp});
    // The upper and lower entries have empty defaults, which is why RiseTimesOp asks whether they
    // were given before reading them as numbers.
    registry.Add({"rise-times",
                  "multi-beat 10-90 % rise times of every valid ROI pixel (rise-time CSV, "
                  "optional BMP picture of the mean or SD map)",
                  {{"percent", "50", "beat threshold, percent of the steepest upstroke"},
                   kThreshold,
                   kStart,
                   kEnd,
                   {"map", "mean", "picture of: mean or sd"},
                   {"upper", "", "upper colour limit in frames (default: automatic)"},
                   {"lower", "", "lower colour limit in frames (default: automatic)"},
                   {"zoom", "1", "picture zoom 1 to 4"},
                   {"color", "1", "1: palette colours, 0: inverted grey"},
                   {"contour", "1", "1: contour lines"},
                   {"colors", "", "map colour-table file (default: the measurement's table)"},
                   {"csv", "", "rise-time CSV", false, true},
                   {"picture", "", "map picture (BMP)", false, true}},
                  true,
                  false,
                  0,
                  RiseTimesOp});
}
