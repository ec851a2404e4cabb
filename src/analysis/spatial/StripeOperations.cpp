/*
 * Provides two command operations over stripes: one samples a space-time map, the other takes a
 * profile at one frame with its FWHM. Both get their path from PathOf, check parameters by
 * throwing UsageError, fill ctx.results and then write their files, adding each to
 * ctx.filesWritten once it has been written. Errors while working are returned as a status instead
 * of thrown. RegisterStripeOperations declares the parameters, whose names must match the keys the
 * operations ask for.
 */
#include "analysis/spatial/StripeOperations.h"

#include "analysis/spatial/StripeMap.h"
#include "analysis/spatial/StripeProfile.h"
#include "analysis/spatial/StripeSetup.h"
#include "data/CRmData.h"
#include "platform/AtomicFile.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "processing/CalcOperation.h"

#include <QJsonArray>

#include <algorithm>
#include <memory>
#include <optional>

using processing::OperationContext;
using processing::OperationStatus;
using processing::UsageError;

namespace {

// The stripe's path: kind= and points= when given, else stripe= of the
// measurement's main image (after setup= when given).
std::optional<StripePath> PathOf(OperationContext& ctx, int& stripe)
{
    CRmData& d = *ctx.data;
    // StripePathOf returns an empty path without a main image, so one is added before the stripe
    // is read.
    if (!d.GetMainImage())
        d.AddImage();
    // Checked even when points= replaces the stripe, because the map operation still uses the
    // number in its CSV name and as an array index for the saved setup.
    stripe = ctx.params.Int("stripe");
    if (stripe < 1 || stripe > kStripeCount)
        throw UsageError("stripe: 1 to 6");
    if (ctx.params.Given("setup")) {
        const std::string path = ctx.params.Text("setup");
        const auto setup = LoadStripeMapSetup(path);
        // An empty optional stands for a setup that could not be loaded; both operations turn it
        // into Failed. An applied setup changes the measurement itself, so it has to come before
        // StripePathOf reads the stripe.
        if (!setup)
            return std::nullopt;
        ApplyStripeSetup(d, *setup);
    }
    if (ctx.params.Given("points")) {
        const int kind = ctx.params.Int("kind");
        const auto v = ctx.params.IntList("points");
        // The list holds two numbers per point: 2, 21 and 61 points make 4, 42 and 122. An unknown
        // kind gives 0 and is refused whatever the list holds.
        const std::size_t want = kind == 1 ? 4 : (kind == 3 ? 42 : (kind == 2 ? 122 : 0));
        if (want == 0 || v.size() != want)
            throw UsageError("points: 2, 21 or 61 x,y pairs for kind 1, 3 or 2");
        std::vector<QPoint> pts;
        for (std::size_t i = 0; i < v.size(); i += 2) pts.emplace_back(v[i], v[i + 1]);
        // The limit also bounds the path: a piece is at most about 92,680 pixels long, so the sum
        // over 60 pieces stays far inside an int.
        for (const QPoint p : pts)
            if (!StripePointWithinLimit(p))
                throw UsageError("points: each coordinate within -32767 to 32767");
        return MakeStripePath(kind, std::move(pts));
    }
    // The parameter counts stripes from 1, the image from 0.
    return StripePathOf(d, stripe - 1);
}

// Missing parameters fall back to the display range, and that fallback passes the same check. With
// 100 frames, an inclusive range may end at 99 and an exclusive one at 100; a measurement without
// frames is refused in inclusive mode.
void FrameRange(OperationContext& ctx, int& S, int& E, bool inclusive)
{
    const CRmData& d = *ctx.data;
    const int F = d.GetFrameCount();
    S = ctx.params.Given("start") ? ctx.params.Int("start") : d.m_info.startFrame;
    E = ctx.params.Given("end") ? ctx.params.Int("end") : d.m_info.endFrame;
    if (S < 0 || E < S || E > F - (inclusive ? 1 : 0))
        throw UsageError("start, end: 0 <= start <= end <= " + std::to_string(F - (inclusive ? 1 : 0)));
}

QJsonArray PointsJson(const std::vector<QPoint>& pts)
{
    QJsonArray a;
    for (const QPoint& p : pts) a.append(QJsonArray{p.x(), p.y()});
    return a;
}

// Written as a negated comparison so that NaN is refused too.
float UmPerPixel(const OperationContext& ctx)
{
    const double um = ctx.params.Double("um");
    if (!(um > 0) || um > 1e6)
        throw UsageError("um: a positive number");
    return float(um);
}

OperationStatus StripeMapOp(OperationContext& ctx)
{
    CRmData& d = *ctx.data;
    if (!d.m_frames)
        throw UsageError("stripe-map: the measurement has no frames");
    int stripe = 1;
    const auto refusedOrPath = PathOf(ctx, stripe);
    if (!refusedOrPath)
        return OperationStatus::Failed;
    const StripePath& path = *refusedOrPath;
    // The inclusive check is needed because the CSV reads frame E itself. With start equal to end,
    // the map has no rows while the CSV still has one.
    int S = 0, E = 0;
    // The map covers S .. E - 1, the CSV S .. E.
    FrameRange(ctx, S, E, true);
    const float um = UmPerPixel(ctx);
    StripeMapSamples s;
    // SampleStripeMap has already shown its message, so only the status is passed on.
    if (!SampleStripeMap(d.m_frames, d.m_background, d.m_geometry, d.m_info, path, S, E, s))
        return OperationStatus::Failed;
    ctx.results["length"] = s.length;
    ctx.results["rows"] = s.rows;
    ctx.results["points"] = PointsJson(path.points);
    ctx.results["listPoints"] = PointsJson(StripeListPoints(path));
    QJsonArray markers;
    for (int m = 0; m < 3; ++m) {
        // The last default marker sits at L, past the last sample, and StripeMarkerPoint answers
        // it with the end point of the path.
        const QPoint p = StripeMarkerPoint(path, StripeDefaultMarker(m, s.length));
        markers.append(QJsonArray{p.x(), p.y()});
    }
    ctx.results["markers"] = markers;
    if (ctx.params.Given("samples")) {
        // Background profile, then the rows: int16 little endian.
        const std::string out = ctx.params.Text("samples");
        std::vector<std::uint8_t> bytes;
        // Bytes are split by hand, so the layout does not depend on the host: -2 is 0xFFFE and is
        // written as FE FF. The file holds 2 x (rows + 1) x length bytes, for example 6600 for 10
        // rows of 300.
        auto put = [&](std::int16_t v) {
            bytes.push_back(std::uint8_t(std::uint16_t(v) & 0xFF));
            bytes.push_back(std::uint8_t(std::uint16_t(v) >> 8));
        };
        for (auto v : s.back) put(v);
        for (auto v : s.map) put(v);
        platform::AtomicFile f(out);
        // Commit comes last and its result counts as well, so the file is listed only after all
        // three steps succeeded.
        if (!f.Ok() || !f.Write(bytes.data(), bytes.size()) || !f.Commit()) {
            msg::Report("stripe-map: cannot write " + out);
            return OperationStatus::Failed;
        }
        ctx.filesWritten.push_back(out);
    }
    if (ctx.params.Given("save-setup")) {
        const std::string out = ctx.params.Text("save-setup");
        // Only the chosen stripe receives um=; the other entries keep their default view settings.
        // The capture reads the stripes of the measurement, so a path given by points= is not what
        // gets saved.
        std::array<StripeMapViewSettings, kStripeCount> maps{};
        maps[std::size_t(stripe - 1)].umPerPixel = um;
        if (!WriteStripeMapSetup(out, CaptureStripeSetup(d, stripe - 1, maps))) {
            msg::Report(StripeSetupErrorText(out));
            return OperationStatus::Failed;
        }
        ctx.filesWritten.push_back(out);
    }
    const std::string csv = ctx.OutputPath("csv", text::FormatC("-stripe%d.csv", stripe));
    // A failure here leaves files written earlier in place, and they remain in ctx.filesWritten.
    if (!text::WriteLines(csv, StripeCsvLines(d, path, S, E, um), text::LineEnd::CrLf)) {
        msg::Report("Error[DLG 0587]: File can not open! " + csv);
        return OperationStatus::Failed;
    }
    ctx.filesWritten.push_back(csv);
    return OperationStatus::Done;
}

OperationStatus StripeProfileOp(OperationContext& ctx)
{
    CRmData& d = *ctx.data;
    if (!d.m_frames)
        throw UsageError("stripe-profile: the measurement has no frames");
    int stripe = 1;
    const auto refusedOrPath = PathOf(ctx, stripe);
    if (!refusedOrPath)
        return OperationStatus::Failed;
    const StripePath& path = *refusedOrPath;
    const int F = d.GetFrameCount();
    // The cursor used as default goes through the same range check as a given frame.
    const int frame = ctx.params.Given("frame") ? ctx.params.Int("frame") : d.m_info.frameCursors[0];
    if (frame < 0 || frame >= F)
        throw UsageError("frame: 0 to " + std::to_string(F - 1));
    const int filter = ctx.params.Int("filter");
    if (filter < 0 || filter >= kStripeFilters)
        throw UsageError("filter: 0 to 6");
    const float um = UmPerPixel(ctx);
    const bool fwhmOn = ctx.params.Int("fwhm") != 0;
    const bool invert = d.m_info.inverse != 0;

    StripeProfileCsv in;
    // The pixel list is built once from the path and the ROI size, and both measurements are read
    // through it, so their values correspond entry by entry.
    in.pixels = CollectStripePixels(path.kind, path.points, d.m_geometry.roiWidth,
                                    d.m_geometry.roiHeight);
    in.frame = frame;
    in.pathLength = double(path.length);
    in.umPerPixel = um;
    in.filter = filter;
    in.fwhmOn = fwhmOn;
    in.first = StripeCsvSideOf(d);
    ComputeStripeProfile(d, in.pixels, filter, frame, false, in.first.profile);
    // Both start at -1, which is what the results show if the call leaves them unset.
    int left = -1, right = -1;
    // Computed whatever fwhm= says, so the results carry the number in either case; the switch
    // only travels on in the CSV input.
    in.fwhm = ComputeStripeFwhm(in.first.profile.values, invert, in.pixels, um, &left, &right);

    // Declared outside the branch so that the second measurement stays alive until the CSV files
    // have been written.
    std::unique_ptr<CRmData> second;
    if (ctx.params.Given("second")) {
        second = std::make_unique<CRmData>(ctx.params.Text("second"));
        second->m_info.mappingName = OperationContext::NewMappingName(second->m_title);
        if (second->Load(0) < 0)
            return OperationStatus::Failed;
        // The pixels were collected for the first ROI, so a different size would make the
        // positions meaningless for the second. This ends as Refused, unlike a failed load.
        if (second->m_geometry.roiWidth != d.m_geometry.roiWidth ||
            second->m_geometry.roiHeight != d.m_geometry.roiHeight) {
            msg::Report("Error[DLG 0577]: Please Select same size data!");
            return OperationStatus::Refused;
        }
        // The second measurement shows the same frame, held to its own count.
        const int f2 = std::min(frame, second->GetFrameCount() - 1);
        // Frame 80 with a second measurement of 50 frames gives f2 = 49. The cursor is set before
        // the CSV side is taken from the measurement.
        second->m_info.frameCursors[0] = f2;
        in.second = StripeCsvSideOf(*second);
        ComputeStripeProfile(*second, in.pixels, filter, f2, true, in.second->profile);
    }

    QJsonArray values, backs, values2;
    for (double v : in.first.profile.values) values.append(v);
    for (double v : in.first.profile.back) backs.append(v);
    ctx.results["pixels"] = PointsJson(in.pixels);
    ctx.results["values"] = values;
    ctx.results["back"] = backs;
    // values2 is present only when a second measurement was given, so readers of the results must
    // test for it.
    if (in.second) {
        for (double v : in.second->profile.values) values2.append(v);
        ctx.results["values2"] = values2;
    }
    ctx.results["fwhm"] = in.fwhm;
    ctx.results["left"] = left;
    ctx.results["right"] = right;
    ctx.results["length"] = path.length;

    const std::string csv =
        ctx.OutputPath("csv", text::FormatC("-StripeWave%dfrm.csv", frame));
    if (!WriteCrLfText(csv, StripeProfileCsvText(in))) {
        msg::Report("Error[DLG 0587]: File can not open! " + csv);
        return OperationStatus::Failed;
    }
    ctx.filesWritten.push_back(csv);
    // start= and end= matter to this operation only here; without all= they are neither read nor
    // checked.
    if (ctx.params.Int("all") != 0) {
        int S = 0, E = 0;
        FrameRange(ctx, S, E, true);
        // Drops the second side before the input is reused, so the all-frames text is built from
        // the first measurement alone.
        in.second.reset();
        const std::string all =
            ctx.OutputPath("all-csv", text::FormatC("-StripeWave%d-%dfrm_FWHM.csv", S, E));
        if (!WriteCrLfText(all, StripeFwhmCsvText(d, in, S, E, invert))) {
            msg::Report("Error[DLG 0587]: File can not open! " + all);
            return OperationStatus::Failed;
        }
        ctx.filesWritten.push_back(all);
    }
    return OperationStatus::Done;
}

}  // namespace

// The common parameters are copied into a list for each operation and then extended, so an
// addition to one does not appear in the other. Parameters tested with Given have an empty
// default, except kind, which is read only together with points=.
void RegisterStripeOperations(processing::OperationRegistry& registry)
{
    const std::vector<processing::ParamInfo> path = {
        {"stripe", "1", "stripe 1 to 6 of the main image"},
        {"setup", "", "stripe setup file (-StripeMap.set) applied first"},
        {"kind", "1", "with points=: 1 line, 2 three Bezier curves, 3 one Bezier curve"},
        {"points", "", "the path points x,y,... (2, 61 or 21 points) instead of the stripe"},
        {"start", "", "start frame (default: the display range's)"},
        {"end", "", "end frame (default: the display range's)"},
        {"um", "1", "micrometres per pixel"}};
    auto mapParams = path;
    // The trailing false, true pair appears on the parameters that name output files, here and in
    // the profile list; inputs such as setup and second go without it.
    mapParams.push_back({"samples", "", "background profile and map rows, int16", false, true});
    mapParams.push_back({"save-setup", "", "stripe setup file of the stripes", false, true});
    mapParams.push_back({"csv", "", "stripe CSV (-stripe%d.csv)", false, true});
    registry.Add({"stripe-map",
                  "space-time samples of frames start..end-1 along a stripe and the stripe CSV",
                  mapParams, true, false, 0, StripeMapOp});
    auto profileParams = path;
    profileParams.push_back({"frame", "", "frame (default: the first frame cursor)"});
    profileParams.push_back({"filter", "0", "0 none, 1..5 (2r+1)^2, 6 4x4"});
    profileParams.push_back({"fwhm", "0", "1: the FWHM line"});
    profileParams.push_back({"second", "", "second measurement of the same ROI size"});
    profileParams.push_back({"all", "0", "1: also the all-frames FWHM CSV of start..end"});
    profileParams.push_back({"csv", "", "profile CSV (-StripeWave%dfrm.csv)", false, true});
    profileParams.push_back(
        {"all-csv", "", "all-frames CSV (-StripeWave%d-%dfrm_FWHM.csv)", false, true});
    registry.Add({"stripe-profile", "the profile along a stripe at one frame, FWHM and CSVs",
                  profileParams, true, false, 0, StripeProfileOp});
}
