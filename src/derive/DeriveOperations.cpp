/*
 * Registers the derivations as named operations that run on text parameters. A typical handler
 * reads and checks its parameters, builds a base name and hands a creator to Derive, which runs
 * the derivation sequence, reports the size and timing of the result and leaves it in the context
 * as the replacement of the current measurement. The two-data operations first load their second
 * measurement from a path. A request that cannot run ends as Refused or as a UsageError, a failed
 * load or creator as Failed. Two operations make no replacement: back-uniformity reports numbers,
 * and averaging sums files into a new file.
 */
#include "derive/DeriveOperations.h"

#include "data/CRmData.h"
#include "derive/Averaging.h"
#include "derive/BackUniformity.h"
#include "derive/Creators.h"
#include "derive/Derivation.h"
#include "derive/Extraction.h"
#include "derive/PixelReplace.h"
#include "derive/TwoData.h"
#include "platform/TextFile.h"
#include "processing/CalcOperation.h"

#include <sstream>

using processing::Operation;
using processing::OperationContext;
using processing::OperationStatus;
using processing::ParamInfo;
using processing::UsageError;

namespace derive {
namespace {

// Runs the sequence on a source (the current measurement unless given); the
// result replaces the current one.
OperationStatus Derive(OperationContext& ctx, const std::string& base, const Creator& creator,
                       const CRmData* source = nullptr)
{
    // The `{}` is an empty data list, so the name counter finds no names of other measurements in
    // it to avoid.
    auto made = RunDerivation(source ? *source : *ctx.data, base, {}, creator);
    if (!made)
        return OperationStatus::Failed;
    // The results are read before the move into `ctx.replacement` below, which leaves `made` null.
    ctx.results["name"] = QString::fromStdString(made->GetName());
    ctx.results["width"] = made->m_geometry.width;
    ctx.results["height"] = made->m_geometry.height;
    ctx.results["frames"] = made->GetFrameCount();
    ctx.results["sampling_time"] = double(made->m_geometry.samplingTime);
    ctx.results["averaging"] = double(made->m_geometry.averaging);
    ctx.replacement = std::move(made);
    return OperationStatus::Done;
}

// Leaves both trailing flags false. A parameter made here with an empty default, such as `end` or
// `fmax`, has no number to fall back on, so its handler asks Given before reading it.
ParamInfo P(const char* name, const char* def, const char* meaning)
{
    return ParamInfo{name, def, meaning, false, false};
}

// The flags true, true go with handlers that read `ctx.data` and leave a replacement. The two
// operations built without this helper differ there: back-uniformity passes true, false because it
// only reads the current measurement, and averaging false, false because it uses neither.
Operation Derivation(const char* name, const char* summary, std::vector<ParamInfo> params,
                     std::function<OperationStatus(OperationContext&)> run)
{
    return Operation{name, summary, std::move(params), true, true, 0, std::move(run)};
}

// One handler serves the three step modes. It captures `mode` by value because the registry keeps
// the handler after this call has returned.
void AddStep(processing::OperationRegistry& r, const char* name, std::int32_t mode)
{
    std::vector<ParamInfo> params = {
        P("start", "0", "first frame"),
        P("end", "", "last frame (default: the last frame)"),
        P("step", "2", "source frames per output frame"),
    };
    // The extra parameter is declared only for the mode that uses it, and the handler below asks
    // for it under the same condition. The two conditions have to change together, or a mode would
    // read a parameter it never declared.
    if (mode == EXTRACT_MODE_TOGETHER)
        params.push_back(P("average-kept", "0", "1: the averaging number stays"));
    if (mode == EXTRACT_MODE_MAXMIN)
        params.push_back(P("maximum", "1", "1: maximum, 0: minimum"));
    r.Add(Derivation(name, "a new measurement by step", params, [mode](OperationContext& ctx) {
        CRmData& src = *ctx.data;
        const std::int32_t s = ctx.params.Int("start"), k = ctx.params.Int("step");
        // Frames count from 0, so a source of 100 frames gets 99 as its default end.
        const std::int32_t e =
            ctx.params.Given("end") ? ctx.params.Int("end") : src.GetFrameCount() - 1;
        // The check comes before the name and the creator, so a step of 0 or an end beyond the
        // source is turned away before anything is allocated.
        if (!CheckStepRequest(src, s, e, k))
            return OperationStatus::Refused;
        // One variable carries the extra parameter of either mode, the kept averaging number or
        // the choice of maximum. Extraction has none and passes 0, which only StepBaseName
        // receives.
        const std::int32_t flag = mode == EXTRACT_MODE_TOGETHER ? ctx.params.Int("average-kept")
                                  : mode == EXTRACT_MODE_MAXMIN ? ctx.params.Int("maximum")
                                                                : 0;
        // The creator can capture by reference because Derive runs it before returning and does
        // not keep it.
        return Derive(ctx, StepBaseName(src.GetName(), mode, k, flag),
                      [&](CRmData& m, const CRmData& so) {
                          switch (mode) {
                              case EXTRACT_MODE_TOGETHER:
                                  return CreateTogetherByStep(m, so, s, e, k, flag);
                              case EXTRACT_MODE_EXTRACT:
                                  return CreateExtractByStep(m, so, s, e, k);
                              default:
                                  return CreateMaxMinByStep(m, so, s, e, k, flag);
                          }
                      });
    }));
}

// The second measurement of a two-data operation, loaded as IN is.
std::unique_ptr<CRmData> LoadSecond(const std::string& path)
{
    auto d = std::make_unique<CRmData>(path);
    // The frame-store name is in the record before Load runs; set afterwards, it would come too
    // late for anything Load creates under it.
    d->m_info.mappingName = OperationContext::NewMappingName(d->m_title);
    // A load that reports no error but leaves no frames is a failure too, since the creators need
    // the frames of both measurements. The caller turns the null into Failed.
    if (d->Load(0) < 0 || !d->m_frames)
        return nullptr;
    return d;
}

// The merge settings of a two-data operation (X, Y, R as the merge window
// holds them; the creators apply shift x = -X, shift y = +Y, rotation = -R).
std::vector<ParamInfo> TwoDataParams(bool aligned, bool gain = true)
{
    // The path of the second measurement has no default, so it is spelled out with the first flag
    // true instead of going through P.
    std::vector<ParamInfo> p = {ParamInfo{"data2", "", "the second measurement", true, false}};
    if (gain)
        p.push_back(P("gain", "1", "gain G (a negative gain subtracts)"));
    // These five are the settings that MergeSettings reads without asking whether they were given,
    // so it may be called only for an operation that declared them here.
    if (aligned) {
        p.push_back(P("x", "0", "x shift X of the merge settings, pixels"));
        p.push_back(P("y", "0", "y shift Y, pixels"));
        p.push_back(P("rotation", "0", "rotation R, degrees"));
        p.push_back(P("zoom-x", "1", "zoom x"));
        p.push_back(P("zoom-y", "1", "zoom y"));
    }
    return p;
}

RmMergeParams MergeSettings(const OperationContext& ctx)
{
    RmMergeParams m;
    m.xShift = ctx.params.Double("x");
    m.yShift = ctx.params.Double("y");
    m.rotation = ctx.params.Double("rotation");
    m.zoomX = ctx.params.Double("zoom-x");
    m.zoomY = ctx.params.Double("zoom-y");
    // The gain alone has a fallback, because fitted-data takes the alignment settings but declares
    // no gain.
    m.gain = ctx.params.Given("gain") ? ctx.params.Double("gain") : 1.0;
    return m;
}

// The value chosen at registration decides three things in AddTwoData: which parameters are
// declared, which creator runs, and which of the two measurements serves as the source.
enum class TwoOp { AddSub, Division, Division2, DivisionPercent, MergeFitted, Fitted };

void AddTwoData(processing::OperationRegistry& r, const char* name, const char* summary,
                TwoOp op)
{
    // The creators of Division2 and DivisionPercent take no alignment, so for them the shift,
    // rotation and zoom are neither declared nor read.
    const bool aligned = op == TwoOp::AddSub || op == TwoOp::Division ||
                         op == TwoOp::MergeFitted || op == TwoOp::Fitted;
    r.Add(Derivation(name, summary, TwoDataParams(aligned, op != TwoOp::Fitted),
                     [op, aligned](OperationContext& ctx) {
        // `second` belongs to this handler and lives until it returns, so the references `d1` and
        // `d2` hold for the whole derivation. It is released afterwards, whatever the outcome.
        auto second = LoadSecond(ctx.params.Text("data2"));
        if (!second)
            return OperationStatus::Failed;
        const CRmData& d1 = *ctx.data;
        const CRmData& d2 = *second;
        // The gain is not asked for with Fitted, which does not declare it; the 1 put in its place
        // reaches no creator.
        const float gain = op == TwoOp::Fitted ? 1.0f : ctx.params.Float("gain");
        RmMergeParams m;
        // Without alignment settings the zoom is set to 1, so that the alignment built below is
        // not made from a zoom left at some other value.
        m.zoomX = m.zoomY = 1;
        if (aligned)
            m = MergeSettings(ctx);
        const TwoDataAlignment a = TwoDataAlignment::FromMerge(m);
        const std::string n1 = d1.GetName(), n2 = d2.GetName();
        QJsonObject dual;
        // Fills `dual` from the new measurement, so the caller sees the values the creator stored
        // and not the ones that were typed. It has to run inside the creator step, because Derive
        // afterwards moves the measurement into the context.
        auto report = [&](const CRmData& made) {
            dual["mode"] = made.m_dualMode;
            dual["x_shift"] = made.m_dualAdjX;
            dual["y_shift"] = made.m_dualAdjY;
            dual["rotation"] = made.m_dualRotation;
            dual["gain"] = made.m_dualGain;
        };
        // Adapts a creator that takes only the new measurement to the two-argument form of the
        // sequence. The second argument is ignored because the creators already hold `d1` and
        // `d2`. A null `source` makes Derive use the current measurement, data 1.
        auto run = [&](const std::string& base, auto creator, const CRmData* source) {
            const OperationStatus st = Derive(
                ctx, base,
                [&](CRmData& made, const CRmData&) {
                    const std::int32_t rc = creator(made);
                    if (rc == 1)
                        report(made);
                    return rc;
                },
                source);
            // The dual values are published only after success, so a failed operation leaves no
            // "dual" entry from this run.
            if (st == OperationStatus::Done)
                ctx.results["dual"] = dual;
            return st;
        };
        switch (op) {
            case TwoOp::AddSub:
                // The sign in the name follows the gain: with names A and B, a gain of -0.5 gives
                // "A-B", while 1 and also 0 give "A+B".
                return run(n1 + (gain < 0 ? "-" : "+") + n2,
                           [&](CRmData& m2) { return CreateAddSubData(m2, gain, d1, d2, a); },
                           nullptr);
            case TwoOp::Division:
                return run(n1 + "(div)" + n2,
                           [&](CRmData& m2) { return CreateDivisionData(m2, gain, d1, d2, a); },
                           nullptr);
            // All three divisions use the same base name, so the name does not tell which of them
            // made a result.
            case TwoOp::Division2:
                return run(n1 + "(div)" + n2,
                           [&](CRmData& m2) { return CreateDivision2Data(m2, gain, d1, d2); },
                           nullptr);
            case TwoOp::DivisionPercent:
                return run(n1 + "(div)" + n2, [&](CRmData& m2) {
                    return CreateDivisionPercentData(m2, gain, d1, d2);
                }, nullptr);
            case TwoOp::MergeFitted:
                // Data 2 is the one being moved, so it is passed as the source: its records and
                // extension are copied and its name leads. The result still replaces data 1 as the
                // current measurement.
                return run(n2 + "_MergeFitting",
                           [&](CRmData& m2) { return CreateMergeFittedData(m2, gain, d2, a); },
                           &d2);
            // This creator takes the merge settings themselves, not the alignment `a` derived from
            // them.
            case TwoOp::Fitted:
                return run(n2 + "_dualFitting",
                           [&](CRmData& m2) { return CreateFittedData(m2, d2, m); }, &d2);
        }
        // Each enumerator returns inside the switch, so this is reached only by a value outside
        // the enum.
        return OperationStatus::Failed;
    }));
}

// Cuts at commas and drops empty pieces, so "a.gsd,,b.gsd," gives two entries. Spaces are kept as
// part of a path, and a path that contains a comma cannot be given.
std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> out;
    std::stringstream s(text);
    std::string word;
    while (std::getline(s, word, ','))
        if (!word.empty())
            out.push_back(word);
    return out;
}

}  // namespace

void RegisterDeriveOperations(processing::OperationRegistry& r)
{
    AddStep(r, "together-by-step", EXTRACT_MODE_TOGETHER);
    AddStep(r, "extract-by-step", EXTRACT_MODE_EXTRACT);
    AddStep(r, "maxmin-by-step", EXTRACT_MODE_MAXMIN);

    r.Add(Derivation(
        "threshold-by-sd", "samples inside a noise band become 0",
        {P("mode", "1", "1 each point (mean +- k SD of start..end), 0 all point (+- union %)"),
         P("start", "10", "first baseline frame"), P("end", "20", "last baseline frame"),
         P("k", "2", "SD multiple, 1 to 9"),
         P("union", "0.1", "percentage of all point (read in single precision)")},
        [](OperationContext& ctx) {
            // Any value but 0 selects mode 1, so the name and the creator below see only 0 or 1.
            const std::int32_t mode = ctx.params.Int("mode") ? 1 : 0;
            const std::int32_t k = ctx.params.Int("k");
            // The limit holds in both modes: a k of 0 is a usage error even with mode 0, whose
            // creator does not take k.
            if (k < 1 || k > 9)
                throw UsageError("k: 1 to 9");
            const float unionValue = ctx.params.Float("union");
            const std::int32_t s = ctx.params.Int("start"), e = ctx.params.Int("end");
            return Derive(ctx, ThresBySdBaseName(ctx.data->GetName(), mode, k, unionValue),
                          [&](CRmData& m, const CRmData& so) {
                              // Mode 1 works from the baseline frames and k, mode 0 from the union
                              // percentage alone, so the parameters of the other mode have no
                              // effect on the samples.
                              return mode == 1 ? CreateThresholdByEachSdData(m, so, s, e, k)
                                               : CreateThresholdByAllData(m, so, unionValue);
                          });
        }));
    r.Add(Derivation("extract-by-intensity",
                     "samples below an intensity threshold become -background",
                     {ParamInfo{"threshold", "", "absolute-intensity threshold", true, false}},
                     [](OperationContext& ctx) {
                         const std::int32_t t = ctx.params.Int("threshold");
                         // Zero is accepted; only a negative threshold is an error.
                         if (t < 0)
                             throw UsageError("threshold: an unsigned number");
                         // The threshold becomes part of the name: 500 on a measurement A gives
                         // the base "A-ExtractIntensity-500".
                         return Derive(ctx,
                                       ctx.data->GetName() +
                                           text::FormatC("-ExtractIntensity-%d", t),
                                       [t](CRmData& m, const CRmData& so) {
                                           return CreateExtractIntensityData(m, so, t);
                                       });
                     }));
    r.Add(Derivation(
        "extract-roi", "pixels outside a region become 0 (dff=1: also rescaled to Fmax)",
        {P("shape", "1", "0 polygon, 1 rectangle, 2 circle"),
         P("rect", "10,10,60,60", "x1,y1,x2,y2 in ROI pixels"),
         P("circle", "50,50,20", "centre x, centre y, radius"),
         P("polygon", "", "polygon file (one x,y line per vertex)"),
         P("dff", "0", "1: dF/Fmax form"), P("fmax", "", "Fmax of the dF/Fmax form, 1 to 32767"),
         P("threshold", "25", "threshold percent of the dF/Fmax form")},
        [](OperationContext& ctx) {
            RegionShape shape;
            shape.kind = ctx.params.Int("shape");
            // Rectangle and circle are both read whatever the shape, with their defaults standing
            // in for what was not given. The second argument matches the number of elements
            // indexed below.
            const auto rect = ctx.params.IntList("rect", 4);
            shape.x1 = rect[0];
            shape.y1 = rect[1];
            shape.x2 = rect[2];
            shape.y2 = rect[3];
            const auto circle = ctx.params.IntList("circle", 3);
            shape.cx = circle[0];
            shape.cy = circle[1];
            shape.radius = circle[2];
            if (shape.kind == RegionShape::Polygon) {
                // There is no default polygon, so a missing path is a usage error, while a file
                // that cannot be read ends as Failed.
                if (!ctx.params.Given("polygon"))
                    throw UsageError("polygon: the polygon file");
                PolygonRead read = ReadPolygonFile(ctx.params.Text("polygon"));
                if (!read.ok)
                    return OperationStatus::Failed;
                shape.vertices = std::move(read.vertices);
            }
            const RmGeometry& g = ctx.data->m_geometry;
            // The mask is made for the ROI's width and height, so the shape's coordinates count
            // from the ROI's corner and not from that of the full image. Without a mask the
            // request is refused before any measurement is made.
            const auto region = RegionMask(shape, g.roiWidth, g.roiHeight);
            if (!region)
                return OperationStatus::Refused;
            const bool dff = ctx.params.Int("dff") != 0;
            // The plain form returns here, so `fmax` and `threshold` are neither required nor
            // checked unless dff is set.
            if (!dff)
                return Derive(ctx, ctx.data->GetName() + "-ExtractROI",
                              [&](CRmData& m, const CRmData& so) {
                                  return CreateExtractRoiData(m, so, *region);
                              });
            if (!ctx.params.Given("fmax"))
                throw UsageError("fmax: 1 to 32767");
            // Fmax stays in 64 bits until IsUsableRoiFmax has accepted it; narrowing it first
            // could turn a number that is too large into one that passes.
            const std::int64_t fmax = ctx.params.Int("fmax");
            const std::int32_t percent = ctx.params.Int("threshold");
            if (!IsUsableRoiFmax(fmax) || percent < 0)
                throw UsageError("fmax: 1 to 32767, threshold: an unsigned number");
            return Derive(ctx, ctx.data->GetName() + "-ExtractROI2",
                          [&](CRmData& m, const CRmData& so) {
                              return CreateExtractRoiDffData(m, so, *region, percent,
                                                             std::int32_t(fmax));
                          });
        }));

    AddTwoData(r, "add-sub-data", "data 1 plus gain x data 2 (aligned) as a new measurement",
               TwoOp::AddSub);
    AddTwoData(r, "division-data", "intensity ratio against the background ratio, per mille",
               TwoOp::Division);
    AddTwoData(r, "division2-data", "ratio frames over a ratio background", TwoOp::Division2);
    AddTwoData(r, "division-percent-data", "ratio of percentage changes x 100",
               TwoOp::DivisionPercent);
    AddTwoData(r, "merge-fitted-data", "data 2 moved into data 1's place by the merge settings",
               TwoOp::MergeFitted);
    AddTwoData(r, "fitted-data", "data 2 moved by an alignment record (dual camera)",
               TwoOp::Fitted);

    r.Add(Derivation("reverse", "mirror or turn the ROI by 180 degrees",
                     {P("choice", "0", "0 horizontal, 1 vertical, 2 rotation of 180 degrees")},
                     [](OperationContext& ctx) {
                         const std::int32_t c = ctx.params.Int("choice");
                         // The range matches the REVERSE_ constants and is tested before the value
                         // picks a name or a direction.
                         if (c < 0 || c > 2)
                             throw UsageError("choice: 0, 1 or 2");
                         return Derive(ctx, ReverseBaseName(ctx.data->GetName(), c),
                                       [c](CRmData& m, const CRmData& s) {
                                           return CreateReversedData(m, s, c);
                                       });
                     }));
    r.Add(Derivation("rotate", "turn the ROI by 90 degrees", {P("right", "1", "1 right, 0 left")},
                     [](OperationContext& ctx) {
                         // Any value but 0 means right, so name and creator agree on 1 even when 5
                         // was typed.
                         const std::int32_t right = ctx.params.Int("right") ? 1 : 0;
                         return Derive(ctx, RotateBaseName(ctx.data->GetName(), right),
                                       [right](CRmData& m, const CRmData& s) {
                                           return CreateRotatedData(m, s, right);
                                       });
                     }));
    r.Add(Derivation("binning-2x2", "sum 2 x 2 pixel blocks of the ROI", {},
                     [](OperationContext& ctx) {
                         // CreateBinning2x2 needs nothing beyond the two measurements, so it
                         // serves as the creator directly.
                         return Derive(ctx, ctx.data->GetName() + "_Binning", CreateBinning2x2);
                     }));
    r.Add(Derivation(
        "replace-frames", "replace frames by the line between their neighbours",
        {ParamInfo{"start", "", "first replaced frame", true, false},
         P("count", "1", "frames replaced (1 to 5; 0 or not a number: 1, 6 or more: 5)")},
        [](OperationContext& ctx) {
            CRmData& src = *ctx.data;
            const std::int32_t s = ctx.params.Int("start");
            // The count is read as text so that FrameReplaceCount can also settle input that is
            // not a number. Start 10 with count 3 gives frames 10 to 12, filled from the line
            // between frames 9 and 13; a count of 8 is taken as 5 and ends at 14.
            const std::int32_t e = s + FrameReplaceCount(ctx.params.Text("count")) - 1;
            // A neighbour is needed on either side, so in a source of 100 frames the replaced ones
            // must lie within 1 to 98.
            if (!CheckFrameReplaceRange(src, s, e))
                return OperationStatus::Refused;
            return Derive(ctx, src.GetName() + text::FormatC("_DelFrm%d-%d", s, e),
                          [s, e](CRmData& m, const CRmData& so) {
                              return CreateFrameReplacedData(m, so, s, e);
                          });
        }));
    r.Add(Derivation(
        "change-size-time", "a new measurement of another image size, frame count or sampling",
        {P("width", "", "new width (default: keep the ROI size)"), P("height", "", "new height"),
         P("mode", "0", "0 scaling, 1 inscription, 2 circumscribing"),
         P("frames", "", "new frame count"), P("sampling", "", "new sampling time in ms")},
        [](OperationContext& ctx) {
            RmResizeSettings rec;
            const bool size = ctx.params.Given("width") || ctx.params.Given("height");
            // Giving either width or height sets `sizeMode` to 0 and then both are read, so they
            // belong together. With neither, 1 keeps the ROI size and the two fields are not set
            // here.
            rec.sizeMode = size ? 0 : 1;
            if (size) {
                // A width of 40000 does not fit the 16-bit field and would wrap to -25536;
                // TypedSize makes it 0 instead, which the check below refuses.
                rec.width = TypedSize(ctx.params.Int("width"));
                rec.height = TypedSize(ctx.params.Int("height"));
            }
            rec.method = std::int16_t(ctx.params.Int("mode"));
            // The record has one `timeMode`, so it can follow a frame count or a sampling time but
            // not both.
            if (ctx.params.Given("frames") && ctx.params.Given("sampling"))
                throw UsageError("frames and sampling: one of them");
            rec.timeMode = FRAME_MODE_AS_LOADED;
            if (ctx.params.Given("frames")) {
                rec.timeMode = FRAME_MODE_COUNT;
                // A count of 70000 would wrap to 4464 in the 16-bit field; it becomes 0 here and
                // is refused below.
                rec.frameCount = TypedFrameCount(ctx.params.Int("frames"));
            } else if (ctx.params.Given("sampling")) {
                rec.timeMode = FRAME_MODE_SAMPLING;
                rec.samplingTime = ctx.params.Float("sampling");
            } else {
                // Keep the frames as they are.
                rec.timeMode = FRAME_MODE_COUNT;
                rec.frameCount = std::uint16_t(ctx.data->GetFrameCount());
            }
            // Numbers read as 0 above are caught here, before a measurement exists, and so is mode
            // 3, replicate, which cannot fill a new one.
            if (!CheckSizeChangeRequest(rec))
                return OperationStatus::Refused;
            return Derive(ctx, ctx.data->GetName() + "_modify",
                          [rec](CRmData& m, const CRmData& s) {
                              // The creator takes its settings from the new measurement, and
                              // NewDerivedData does not copy this record, so it has to be stored
                              // before the call.
                              m.m_resizeSettings = rec;
                              return CreateSizeChangedData(m, s);
                          });
        }));
    r.Add(Derivation(
        "replace-pixels", "replace ROI pixels by their neighbours, one after the other",
        {ParamInfo{"points", "", "x,y,x,y,... ROI pixels in order", true, false},
         P("median", "0", "1: median of the neighbours, 0: average")},
        [](OperationContext& ctx) {
            const auto v = ctx.params.IntList("points");
            // An odd count would leave the last x without its y, and an empty list would produce a
            // mere copy.
            if (v.empty() || v.size() % 2)
                throw UsageError("points: x,y pairs expected");
            const bool average = ctx.params.Int("median") == 0;
            return Derive(ctx, ctx.data->GetName() + "_Replaced",
                          [&](CRmData& m, const CRmData& s) {
                              // The pixels are replaced in the new measurement's own frames, so
                              // the full copy must exist first. If it fails, the 0 makes Derive
                              // report Failed.
                              if (CreateCopyData(m, s) != 1)
                                  return 0;
                              // Each curve is computed from `m`, which already holds the earlier
                              // replacements, and not from the source. With "5,5,6,5" the pixel
                              // 6,5 is worked out after 5,5 has changed, so another order of
                              // points can give another result.
                              for (std::size_t i = 0; i + 1 < v.size(); i += 2)
                                  ReplacePixel(m, v[i], v[i + 1],
                                               ComputeReplacementCurve(m, v[i], v[i + 1], average));
                              return 1;
                          });
        }));
    r.Add(Operation{"back-uniformity",
                    "mean, population SD and largest deviation of one background row and column",
                    {P("row", "", "ROI row (default: the ROI centre)"),
                     P("column", "", "ROI column (default: the ROI centre)")},
                    true,
                    false,
                    0,
                    [](OperationContext& ctx) {
                        const RmGeometry& g = ctx.data->m_geometry;
                        // The centre is found by integer division: a ROI 60 rows high gives row
                        // 30, one of 5 rows gives row 2.
                        const std::int32_t y =
                            ctx.params.Given("row") ? ctx.params.Int("row") : g.roiHeight / 2;
                        const std::int32_t x =
                            ctx.params.Given("column") ? ctx.params.Int("column") : g.roiWidth / 2;
                        // Positions count from 0, so 60 rows allow 0 to 59. An empty ROI fails
                        // here as well, because its default position 0 is not below its size 0.
                        if (y < 0 || y >= g.roiHeight || x < 0 || x >= g.roiWidth)
                            throw UsageError("row, column: inside the region of interest");
                        // Stores the position along with the statistics, so the caller can tell
                        // which row or column the default picked.
                        auto put = [&](const char* key, std::int32_t at, const ProfileStats& s) {
                            QJsonObject o;
                            o["at"] = at;
                            o["mean"] = s.mean;
                            o["sd"] = s.sd;
                            o["largest_deviation"] = s.largestDev;
                            o["text"] = QString::fromStdString(
                                text::FormatC("Ave=%.1f,SD=%.1f", s.mean, s.sd));
                            ctx.results[key] = o;
                        };
                        put("row", y, BackRowStats(*ctx.data, y));
                        put("column", x, BackColumnStats(*ctx.data, x));
                        // No replacement is set, so this operation hands back only the results.
                        return OperationStatus::Done;
                    }});
    r.Add(Operation{"averaging",
                    "sum recordings of one size into a .gsd (averaging number summed, analog mean)",
                    {ParamInfo{"files", "", "input files, separated by commas", true, false},
                     P("kind", "3", "0 .rsh, 1 .dml, 2 .dmm, 3 .gsd"),
                     P("unticked", "", "list positions (from 0) left out"),
                     P("analog", "0", "1: average the analog channels"),
                     P("personal-mark", "0", "1: align on the personal-mark frames"),
                     ParamInfo{"gsd", "", "the averaged file", true, true}},
                    false,
                    false,
                    0,
                    [](OperationContext& ctx) {
                        std::vector<AveragingEntry> entries;
                        const std::int32_t kind = ctx.params.Int("kind");
                        for (const std::string& path : Split(ctx.params.Text("files"))) {
                            // The position passed on is the number of entries so far, so the first
                            // file gets 0. One file without an entry ends the whole operation, and
                            // no average is made from the rest.
                            auto e = MakeAveragingEntry(kind, path, std::int32_t(entries.size()));
                            if (!e)
                                return OperationStatus::Failed;
                            entries.push_back(std::move(*e));
                        }
                        // Entries are marked and not removed, so the remaining positions do not
                        // shift while the list is worked through. Positions outside the list are
                        // ignored: with three files, 3 or -1 changes nothing.
                        if (ctx.params.Given("unticked"))
                            for (std::int32_t i : ctx.params.IntList("unticked"))
                                if (i >= 0 && std::size_t(i) < entries.size())
                                    entries[std::size_t(i)].ticked = false;
                        const std::string out = ctx.params.Text("gsd");
                        const std::int32_t rc =
                            RunAveraging(entries, out, ctx.params.Int("analog") != 0,
                                         ctx.params.Int("personal-mark") != 0);
                        // The output is listed as written only when the averaging returned 1.
                        if (rc == 1) {
                            ctx.filesWritten.push_back(out);
                            return OperationStatus::Done;
                        }
                        // A result of 0 is a failure; any other value but 1 counts as a refusal.
                        return rc == 0 ? OperationStatus::Failed : OperationStatus::Refused;
                    }});
}

}  // namespace derive
