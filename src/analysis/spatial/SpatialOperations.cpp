/*
 * Implements three command operations on a measurement or picture and registers them by name. Each
 * handler checks its parameters, runs the calculation, writes its files and leaves numbers in
 * ctx.results. Bad parameters throw UsageError, while a file that cannot be opened or written is
 * reported and returns Failed. A path enters ctx.filesWritten only after its write has succeeded.
 * The arithmetic is in the statistics, region wave and cell counting code; here inputs are limited
 * to what that code accepts and results are turned into JSON.
 */
#include "analysis/spatial/SpatialOperations.h"

#include "analysis/spatial/CellCount.h"
#include "analysis/spatial/RoiWaves.h"
#include "analysis/spatial/StatisticCore.h"
#include "canvas/CRmImg.h"
#include "kernels/PixelWave.h"
#include "canvas/DibBuffer.h"
#include "data/CRmData.h"
#include "platform/AtomicFile.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "processing/CalcOperation.h"

#include <QImage>
#include <QJsonArray>

#include <algorithm>
#include <cstring>

using processing::OperationContext;
using processing::OperationStatus;
using processing::ParamInfo;
using processing::UsageError;

namespace {

bool Flag(const OperationContext& ctx, const std::string& name)
{
    // Values other than 0 and 1 are refused, so a mistyped switch does not silently count as on.
    const int v = ctx.params.Int(name);
    if (v != 0 && v != 1)
        throw UsageError(name + ": 0 or 1");
    return v == 1;
}

// The statistics display block: the measurement's with the chart's own
// gain and the chart switches, the threshold and the display flags cleared.
RmInfoBlock StatisticBlock(const CRmData& d)
{
    // A copy, so clearing the fields leaves the measurement's own display settings as they were.
    RmInfoBlock b = d.m_info;
    b.xScale = 0;
    b.frameLine = 0;
    b.yScale = 0;
    b.pointerLine = 0;
    b.threshold = 0;
    b.divFlags = 0;
    return b;
}

OperationStatus StatisticCsv(OperationContext& ctx)
{
    CRmData& d = *ctx.data;
    const RmGeometry& g = d.m_geometry;
    const int F = d.GetFrameCount();
    if (F <= 0 || !d.m_frames)
        throw UsageError("statistic-csv: the measurement has no frames");
    // Both ends are held on existing frames with e not before s, so at least one row is written.
    // With 100 frames, a start of 120 and an end of 50, both become 99.
    const int s = std::min<int>(d.m_info.startFrame, F - 1);
    const int e = std::clamp<int>(d.m_info.endFrame, s, F - 1);
    // Given pairs replace the defaults from wave 1 on: two pairs set waves 1 and 2, and the other
    // six keep their default points.
    auto points = StatisticDefaultPoints(g.roiWidth, g.roiHeight);
    if (ctx.params.Given("points")) {
        const auto v = ctx.params.IntList("points");
        // The limit of 16 numbers also keeps i / 2 inside the eight-element array.
        if (v.empty() || v.size() % 2 || v.size() > 16)
            throw UsageError("points: one to eight x,y pairs");
        for (std::size_t i = 0; i + 1 < v.size(); i += 2)
            points[i / 2] = QPoint(v[i], v[i + 1]);
    }
    const int N = ctx.params.Int("n");
    if (N < 1 || N > 50)
        throw UsageError("n: 1 to 50");
    const int k = ctx.params.Int("k");
    if (k != 1 && k != 2)
        throw UsageError("k: 1 or 2");
    const int mode = ctx.params.Int("mode");
    if (mode != 1 && mode != 2)
        throw UsageError("mode: 1 (dF/F) or 2 (dF)");
    // The lines themselves are left out of the sigma range. For s = 0 and e = 99 they are 5 and
    // 97, so sigma comes from frames 6 to 96.
    int a = s + 5, b = e - 2;
    if (ctx.params.Given("lines")) {
        // Given lines are not limited here, because ComputeStatisticCentre cuts the range to s..e.
        const auto l = ctx.params.IntList("lines", 2);
        a = l[0];
        b = l[1];
    }
    StatisticCsvInput in;
    in.samplingTime = g.samplingTime;
    in.averaging = g.averaging;
    in.s = s;
    in.e = e;
    in.t0Frame = d.m_info.t0Frame;
    in.mode = mode;
    in.k = k;
    in.options.original = Flag(ctx, "original");
    in.options.centre = Flag(ctx, "centre-line");
    in.options.sigma = Flag(ctx, "sigma-line");
    const auto waves = ctx.params.IntList("waves");
    // Starts with none selected, so only listed waves are written; naming one twice has no further
    // effect.
    in.options.waves.fill(false);
    for (int w : waves) {
        // Checked before w - 1 is used as an index.
        if (w < 1 || w > kStatisticWaves)
            throw UsageError("waves: numbers 1 to 8");
        in.options.waves[std::size_t(w - 1)] = true;
    }
    const RmInfoBlock block = StatisticBlock(d);
    QJsonArray sigmas, pts;
    // All eight waves are computed, even those not selected for the CSV, so the points and sigma
    // results have eight entries in wave order.
    for (int w = 0; w < kStatisticWaves; ++w) {
        // Points outside the region are held inside it before the wave is made.
        const QPoint p = ClampIntoRegion(points[std::size_t(w)], g.roiWidth, g.roiHeight);
        auto& cw = in.waves[std::size_t(w)];
        // The clamped point is stored, so the CSV and the results name the pixel that was really
        // read.
        cw.point = p;
        cw.background =
            d.m_background ? d.m_background[std::ptrdiff_t(g.roiY + p.y()) * g.width + g.roiX + p.x()]
                           : 0;
        cw.values = pixelwave::PointWave(d.m_frames, d.m_background, g,
                                         pixelwave::PixelWaveSettings::From(block, g), p);
        // Brings the wave to exactly F values, filling with zeros, so that the frames s..e can be
        // indexed.
        cw.values.resize(std::size_t(F), 0.0);
        ComputeStatisticCentre(cw.values, s, e, N, d.m_info.zero == 1, a, b, cw.centre, cw.sigma);
        // A missing sigma becomes a JSON null and keeps the later entries in their places.
        sigmas.append(cw.sigma ? QJsonValue(*cw.sigma) : QJsonValue());
        pts.append(QJsonArray{p.x(), p.y()});
    }
    const std::string path = ctx.OutputPath("csv", "-Stastistic.csv");
    if (!text::WriteLines(path, StatisticCsvLines(in), text::LineEnd::CrLf)) {
        msg::Report("Error[DLG 0582]: File open error! " + path);
        return OperationStatus::Failed;
    }
    ctx.filesWritten.push_back(path);
    ctx.results["points"] = pts;
    ctx.results["sigma"] = sigmas;
    ctx.results["startLine"] = a;
    ctx.results["endLine"] = b;
    return OperationStatus::Done;
}

// Reads the outline, computes the listed regions, writes the average file and then the per-pixel
// file, and last compares region 1 with another if asked. If the second file fails, the first is
// already listed as written.
OperationStatus RoiWavesOp(OperationContext& ctx)
{
    CRmData& d = *ctx.data;
    const RmGeometry& g = d.m_geometry;
    const auto lines = text::ReadHeaderLines(ctx.params.Text("outline"));
    if (!lines) {
        msg::Report("Error[DLG 0605]: File can not open! " + ctx.params.Text("outline"));
        return OperationStatus::Failed;
    }
    // A value stored in the measurement is pulled into 1..10, while one given by the user is
    // refused when outside it.
    int tcnst = ctx.params.Given("tcnst") ? ctx.params.Int("tcnst")
                                          : std::clamp<int>(d.m_info.waveFilterTime, 1, 10);
    if (tcnst < 1 || tcnst > 10)
        throw UsageError("tcnst: 1 to 10");
    const std::string kind = ctx.params.Text("output");
    if (kind != "diff" && kind != "intensity")
        throw UsageError("output: diff or intensity");
    std::array<RoiOutline, kRoiCount> rois;
    // Kinds cycle through 0 to 3 by default; ReadRoiOutline overwrites the kind of each region it
    // reads.
    for (int i = 0; i < kRoiCount; ++i)
        rois[std::size_t(i)].kind = std::int16_t(i % 4);
    const auto loaded = ReadRoiOutline(*lines, g.roiWidth, g.roiHeight, rois);
    // Indexed by region number minus 1. A region that was not loaded keeps an empty pixel set,
    // which both CSV builders skip.
    std::vector<RoiData> data(kRoiCount);
    for (int r : loaded) {
        RoiData& rd = data[std::size_t(r)];
        // An index can be listed twice when the file repeats a region number; each pass starts
        // from an empty record.
        rd = RoiData{};
        // A shape that cannot be built has already been reported and leaves its region empty; the
        // others go on.
        if (auto px = RoiPixelSet(rois[std::size_t(r)], g.roiWidth, g.roiHeight)) {
            rd.pixels = std::move(*px);
            // Uses rd.pixels because px has been moved from.
            ComputeRoiWave(d, rd.pixels, rd.sum, rd.backAverage);
        }
    }
    const RoiFileInfo info = RoiFileInfoOf(d, tcnst, kind == "diff");
    const std::string avg = ctx.OutputPath("csv", "-wave.csv");
    if (!text::WriteLines(avg, RoiAverageCsvLines(info, data), text::LineEnd::CrLf)) {
        msg::Report("Error[DLG 0603:: File can not open! " + avg);
        return OperationStatus::Failed;
    }
    ctx.filesWritten.push_back(avg);
    const std::string each = ctx.OutputPath("each", "-waveEach.csv");
    if (!text::WriteLines(each, RoiEachCsvLines(info, d, data), text::LineEnd::CrLf)) {
        msg::Report("Error[DLG 0604:: File can not open! " + each);
        return OperationStatus::Failed;
    }
    ctx.filesWritten.push_back(each);
    QJsonArray counts, backs;
    // Covers all 64 regions, so position i belongs to region i + 1 and unloaded ones show 0.
    for (const RoiData& r : data) {
        counts.append(int(r.pixels.size()));
        backs.append(int(r.backAverage));
    }
    ctx.results["pixelCounts"] = counts;
    ctx.results["backAverages"] = backs;
    if (ctx.params.Given("compare")) {
        const int k = ctx.params.Int("compare");
        // Region 1 is the fixed partner, so the other one starts at 2. The check also guards the
        // index k - 1.
        if (k < 2 || k > kRoiCount)
            throw UsageError("compare: region 2 to 64");
        const auto range = ctx.params.IntList("range", 2);
        const RoiData& r1 = data[0];
        const RoiData& rk = data[std::size_t(k - 1)];
        const int S = std::min<int>(d.m_info.startFrame, std::max(d.GetFrameCount() - 1, 0));
        // Without frames E is -1, and TcnstFilter then returns without writing.
        const int E = std::min<int>(d.m_info.endFrame, d.GetFrameCount() - 1);
        auto fmt = [](const std::optional<double>& v) { return v ? QJsonValue(*v) : QJsonValue(); };
        // When either region is empty the three keys are left out altogether; a null value means
        // that the figure could not be computed.
        if (!r1.pixels.empty() && !rk.pixels.empty()) {
            // TcnstFilter writes only frames S..E, so a comparison range that reaches beyond them
            // meets zeros.
            std::vector<double> f1(r1.sum.size(), 0.0), fk(rk.sum.size(), 0.0);
            // Smoothing starts at S here but at frame 0 in the average CSV, so the two can differ
            // in the frames after S.
            TcnstFilter(r1.sum, S, E, tcnst, f1);
            TcnstFilter(rk.sum, S, E, tcnst, fk);
            const int n1 = int(r1.pixels.size()), nk = int(rk.pixels.size());
            ctx.results["r"] = fmt(RoiCorrelation(f1, n1, fk, nk, range[0], range[1]));
            // The overlap is not symmetric: ov1 is the shared part of region 1's wave, ovk that of
            // region k's.
            ctx.results["ov1"] = fmt(RoiOverlap(f1, n1, fk, nk, range[0], range[1]));
            ctx.results["ovk"] = fmt(RoiOverlap(fk, nk, f1, n1, range[0], range[1]));
        }
    }
    return OperationStatus::Done;
}

// Counts regions in a picture file or in the measurement's image. Both branches fill rgb, w and h
// with three bytes per pixel, and from there on the work is the same.
OperationStatus CellCountOp(OperationContext& ctx)
{
    std::vector<std::uint8_t> rgb;
    int w = 0, h = 0;
    if (ctx.params.Given("picture")) {
        QImage image;
        if (!image.load(QString::fromStdString(ctx.params.Text("picture"))))
            throw UsageError("picture: cannot read " + ctx.params.Text("picture"));
        const DibBuffer dib = DibBuffer::FromQImage(image);
        w = dib.Width();
        h = dib.Height();
        rgb.resize(std::size_t(w) * std::size_t(h) * 3);
        // Copied row by row so that rgb is packed whatever the spacing of the source rows: a width
        // of 5 takes exactly 15 bytes per row.
        for (int y = 0; y < h; ++y)
            std::memcpy(rgb.data() + std::size_t(y) * std::size_t(w) * 3, dib.Row(y),
                        std::size_t(w) * 3);
    } else {
        // Tested only in this branch, since a given picture needs no measurement.
        if (!ctx.data)
            throw UsageError("cell-count: give a measurement or picture=");
        // Creates the main image only when there is none yet; this changes the measurement object.
        if (!ctx.data->GetMainImage())
            ctx.data->AddImage();
        if (!ReadCellCountPicture(*ctx.data, rgb, w, h))
            throw UsageError("cell-count: the measurement has no image");
    }
    CellCounter c;
    // rgb is given away here, so the size results below are read from the counter.
    c.SetPicture(std::move(rgb), w, h);
    c.Binarize(ctx.params.Int("threshold"));
    // Labelling needs the binarised picture, and the size limits are read only after it.
    const int count = c.Label();
    std::uint32_t lower = std::uint32_t(c.Lower()), upper = std::uint32_t(c.Upper());
    // A given range replaces both limits together.
    if (ctx.params.Given("range")) {
        const auto r = ctx.params.IntList("range", 2);
        lower = std::uint32_t(r[0]);
        upper = std::uint32_t(r[1]);
    }
    const int inRange = c.PaintRange(lower, upper, Flag(ctx, "overwrite"));
    QJsonArray regions, hist;
    // Each region becomes seed x, seed y, size and label, in that order.
    for (const CellRegion& r : c.Regions())
        regions.append(QJsonArray{r.seedX, r.seedY, r.size, r.label});
    for (std::int32_t v : c.IntensityHistogram())
        hist.append(v);
    ctx.results["width"] = c.Width();
    ctx.results["height"] = c.Height();
    ctx.results["count"] = count;
    ctx.results["inRange"] = inRange;
    ctx.results["largest"] = c.LargestSize();
    ctx.results["regions"] = regions;
    ctx.results["intensityHistogram"] = hist;
    if (ctx.params.Given("labels")) {
        // The label map as little-endian int32, rows as counted.
        const std::string path = ctx.params.Text("labels");
        std::string bytes;
        // Shifting out single bytes fixes the order on any host: label 258 becomes 2, 1, 0, 0. The
        // unsigned cast keeps the shift well defined for negative values.
        for (std::int32_t v : c.LabelMap())
            for (int i = 0; i < 4; ++i)
                bytes.push_back(char((std::uint32_t(v) >> (8 * i)) & 0xFF));
        platform::AtomicFile f(path);
        // The tests stop at the first failure, so Commit is reached only after the whole map has
        // been written.
        if (!f.Ok() || !f.Write(bytes.data(), bytes.size()) || !f.Commit()) {
            msg::Report("cell-count: cannot write " + path);
            return OperationStatus::Failed;
        }
        ctx.filesWritten.push_back(path);
    }
    return OperationStatus::Done;
}

}  // namespace

// Ties each operation name to its handler and parameter list. The names must match the strings the
// handlers ask for, and some defaults matter as well: StatisticCsv reads n, k and mode without
// asking whether they were given.
void RegisterSpatialOperations(processing::OperationRegistry& registry)
{
    // The default named for lines is computed in StatisticCsv, so the text and that code have to
    // change together.
    registry.Add({"statistic-csv",
                  "centre lines and sigma bands of eight pixel waves (statistics CSV)",
                  {{"points", "", "x,y of waves 1.. (default: the eight default points)"},
                   {"n", "10", "centre half-width in frames, 1 to 50"},
                   {"k", "2", "sigma multiplier, 1 or 2"},
                   {"lines", "", "start,end time lines (default: start+5, end-2)"},
                   {"mode", "1", "1 dF/F, 2 dF"},
                   {"original", "1", "original cells"},
                   {"centre-line", "1", "centre-line cells"},
                   {"sigma-line", "1", "sigma cells"},
                   {"waves", "1,2,3,4,5,6,7,8", "waves written"},
                   {"csv", "", "statistics CSV", false, true}},
                  true, false, 0, StatisticCsv});
    // tcnst has no fixed default because it comes from the measurement. range belongs to compare:
    // the handler reads it whenever compare is given.
    registry.Add({"roi-waves",
                  "region pixel sets and waves of an outline file: average and per-pixel wave CSVs",
                  {{"outline", "", "outline file (-ROI_pt.csv)", true},
                   {"tcnst", "", "filter constant 1 to 10 (default: the wave low-pass value)"},
                   {"output", "diff", "diff or intensity"},
                   {"compare", "", "region compared with region 1 (2 to 64)"},
                   {"range", "", "start,end frames of the comparison"},
                   {"csv", "", "average wave CSV", false, true},
                   {"each", "", "per-pixel wave CSV", false, true}},
                  true, false, 0, RoiWavesOp});
    // The first flag after the parameters is false only here; this handler can work without a
    // measurement and tests ctx.data itself.
    registry.Add({"cell-count",
                  "binarise, label 8-connected dark regions and count them (picture or the "
                  "measurement's image)",
                  {{"picture", "", "24-bit BMP or PNG (default: the measurement's image)"},
                   {"threshold", "127", "binarising threshold"},
                   {"range", "", "lower,upper size limits (default: 0, largest)"},
                   {"overwrite", "0", "1: paint on the source picture"},
                   {"labels", "", "label map, int32 per pixel", false, true}},
                  false, false, 0, CellCountOp});
}
