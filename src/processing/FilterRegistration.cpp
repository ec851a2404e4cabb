// The filter, reference and two-data steps in the step registry, and the
// rmcalc operations of the reference steps with another measurement and of
// the new measurements of the Calculation page.
#include "data/CRmData.h"
#include "data/RmRecords.h"
#include "platform/MessageReport.h"
#include "platform/NumericCast.h"
#include "platform/TextFile.h"
#include "processing/CalcOperation.h"
#include "processing/FilterSteps.h"
#include "processing/NewDataSteps.h"
#include "processing/ProcessingSteps.h"
#include "processing/StepRegistration.h"
#include "processing/TwoDataSteps.h"
#include "processing/WaveChartInfo.h"
#include "processing/WaveSizeFix.h"

#include <QPoint>

namespace processing {

namespace {

// An entry of the measurement's own frames (" ", or empty from the view's
// automatic reference) rather than of another measurement.
bool OwnFrames(const std::string& text)
{
    return text.empty() || text[0] == ' ';
}

// Returns an empty text when the entry may run, else the message. An entry naming another
// measurement passes unchecked, because its count refers to that measurement's frames and not to
// those of d.
std::string RefAverageCheck(const CRmData& d, const RmHistoryEntry& e)
{
    if (!OwnFrames(e.text))
        return "";
    if (TruncF(e.param1) < 1)
        return "Error[CALC 0408]: Ref Avergae Parameter Error! (num >= 1) ";
    return TruncF(e.param1) > d.GetFrameCount() ? "Error[RM 0274]: Reference parameter Error!" : "";
}

std::string RefFramesCheck(const CRmData& d, const RmHistoryEntry& e)
{
    if (!OwnFrames(e.text))
        return "";
    // 64-bit values keep s + n from overflowing. Start 2 with count 8 uses frames 2 to 9 and so
    // needs at least 10 frames.
    const std::int64_t s = TruncF(e.param1), n = TruncF(e.param2);
    return s < 0 || n < 1 || s + n > d.GetFrameCount() ? "Error[RM 0275]: Reference parameter Error!" : "";
}

// A step whose reference came from another measurement: the map it added is
// added again - the source's stored map in "Apply All", else the
// measurement's own stored map (the canvas-load replay).
std::int32_t AddNamedReference(CRmData& d, const RunContext& ctx)
{
    // Takes a copy, so the map handed to ApplyReferenceMap does not alias a member of d, which
    // that call receives for changing. Map and flag must come from the same measurement, hence the
    // same test on both lines.
    const std::vector<std::int32_t> map = ctx.source ? ctx.source->m_referenceMap : d.m_referenceMap;
    const bool has = ctx.source ? ctx.source->m_hasReferenceMap != 0 : d.m_hasReferenceMap != 0;
    if (!has || ApplyReferenceMap(d, map) != 1) {
        msg::Report("Error[CALC 0430]: the reference map does not fit the data!");
        return 0;
    }
    return 1;
}

// Shared by the addition and both divisions; a type other than HIST_ADD gets the division
// messages. The constant is checked before the file name, so an entry lacking both reports the
// constant. Whether the file can be read is not tested here.
std::string SecondFileCheck(std::int32_t type, const RmHistoryEntry& e)
{
    const bool add = type == HIST_ADD;
    if (e.param1 == 0)
        return add ? "Error[CALC 0402] : Add or Sub Parameter Error!" : "Error[CALC 0419]:Division Parameter Error!";
    if (e.text.empty())
        return add ? "Error[CALC 0403]: Please Select Second Data!" : "Error[CALC 0420]: Please Select Second Data!";
    return "";
}

// Registers a filter whose only parameter is the kernel size. The size travels as the entry's
// param1: the first lambda stores it, the second checks it and the third passes it to run. The
// lambdas capture type and run by value because they outlive this call.
void RegisterKernelStep(std::int32_t type, const char* defaultSize, std::int32_t (*run)(CRmData&, float))
{
    RegisterStep({type, "", {{"kernel", defaultSize, "kernel size (3, 5, 7, 9; cubic: 3)"}}, kCalculationGroup,
                  [type](const ParamValues& p, const CRmData&) { return StepEntry(type, float(p.Int("kernel"))); },
                  [type](const CRmData&, const RmHistoryEntry& e) { return KernelSizeRefusal(type, e.param1); },
                  [run](CRmData& d, const RmHistoryEntry& e, const RunContext&) { return run(d, e.param1); }, {}});
}

// The reference measurement of an rmcalc reference step.
std::unique_ptr<CRmData> LoadReference(const OperationContext& ctx)
{
    // The caller owns the loaded measurement and must test for null before using it; both
    // reference operations report that case with their own message.
    return LoadTemporaryData(ctx.params.Text("ref"));
}

// A base name cut to 74 bytes without splitting a UTF-8 sequence.
std::string CutName(std::string name)
{
    if (name.size() <= 74)
        return name;
    std::size_t n = 74;
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
    return name.substr(0, n);
}

// A new measurement of the page made from the current one for rmcalc: it
// replaces the current one for the following steps and OUT.
OperationStatus NewData(OperationContext& ctx, const std::string& suffix, int frames,
                        const std::function<std::int32_t(CRmData&, const CRmData&)>& create,
                        const std::function<void(CRmData&)>& prepare = {})
{
    const CRmData& c = *ctx.data;
    const std::string name = CutName(c.GetName() + suffix);
    // The suffix is part of the name that was cut, so a long source name can lose some or all of
    // it. NewMappingName shortens further, to 50 bytes, and may add a number, so the mapping name
    // can differ from the measurement's.
    auto made = PrepareNewData(c, name, name + ".gsd", OperationContext::NewMappingName(name));
    // The count is stored in 16 bits, so frames must fit that range. It is set before prepare and
    // create run, so both see the new measurement with its final length.
    made->m_geometry.frameCount = std::uint16_t(frames);
    if (prepare)
        prepare(*made);
    // On failure the new measurement is destroyed here and ctx keeps neither a replacement nor
    // results, so following steps still have the current data.
    if (create(*made, c) != 1)
        return OperationStatus::Failed;
    ctx.results["name"] = QString::fromStdString(made->GetName());
    ctx.results["frames"] = made->GetFrameCount();
    // The results are read before the move, which leaves made empty. ctx.data is not touched: the
    // source stays in place, and the caller takes over the replacement.
    ctx.replacement = std::move(made);
    return OperationStatus::Done;
}

}  // namespace

// Gives the step registry the entry check and the run function of each filter, reference and
// two-file step. Most also get a function that builds the history entry from parameters; the two
// reference steps do not, since their entries are built in RegisterFilterOperations. Run functions
// return 1 for success.
void RegisterFilterSteps()
{
    // The spatial filter reports nothing itself: a frame whose work rows
    // cannot be had keeps its values.
    RegisterKernelStep(HIST_SPATIAL, "3", [](CRmData& d, float k) {
        d.SpatialFilter(k);
        return std::int32_t(1);
    });
    RegisterKernelStep(HIST_MEDIAN, "3", MedianFilter);
    RegisterKernelStep(HIST_CUBIC, "3", CubicFilter);
    // The coefficients stay one text from parameter to history entry to ApplyUserFunction, so a
    // replayed entry is handled just like a new one. UserFunctionRefusal checks that same text
    // before the run.
    RegisterStep({HIST_USER_FUNC, "",
                  {{"text", "1.00 1.00 1.00 1.00 1.00 1.00 1.00 7.00 ", "a b c d e g h k, as the history stores them"}},
                  kCalculationGroup,
                  [](const ParamValues& p, const CRmData&) { return StepEntry(HIST_USER_FUNC, 0, 0, p.Text("text")); },
                  [](const CRmData&, const RmHistoryEntry& e) { return UserFunctionRefusal(e.text); },
                  [](CRmData& d, const RmHistoryEntry& e, const RunContext&) { return ApplyUserFunction(d, e.text); },
                  {}});
    // The entry's text selects the path: own frames are averaged again from the data, while a
    // named reference adds the stored map, so the other measurement need not be loaded for a
    // replay.
    RegisterStep({HIST_REF_AVERAGE, "", {}, kReplayCanvasLoad | kReplayApplyAllReference, {}, RefAverageCheck,
                  [](CRmData& d, const RmHistoryEntry& e, const RunContext& ctx) {
                      return OwnFrames(e.text) ? SubtractReferenceAverage(d, TruncF(e.param1))
                                               : AddNamedReference(d, ctx);
                  },
                  {}});
    RegisterStep({HIST_REF_SELECTED_FRAME, "", {}, kReplayCanvasLoad | kReplayApplyAllReference, {}, RefFramesCheck,
                  [](CRmData& d, const RmHistoryEntry& e, const RunContext& ctx) {
                      // Here param1 is the first frame and param2 the number of frames, unlike the
                      // average step, where param1 is the count.
                      return OwnFrames(e.text)
                                 ? SubtractReferenceFrames(d, TruncF(e.param1), TruncF(e.param2))
                                 : AddNamedReference(d, ctx);
                  },
                  {}});
    const std::vector<ParamInfo> second = {{"constant", "1", "the constant of the step"},
                                           {"data2", "", "the second measurement's data file", true}};
    std::vector<ParamInfo> addParams = second;
    // Changes only the addition's copy; both divisions keep the default of 1.
    addParams[0].defaultValue = "-1";
    struct FileStep {
        std::int32_t type;
        std::vector<ParamInfo> params;
        std::int32_t (*run)(CRmData&, float, const std::string&);
    };
    for (const FileStep& f : {FileStep{HIST_ADD, addParams, AddFile}, FileStep{HIST_DIVISION, second, DivideByFile},
                              FileStep{HIST_DIVISION2, second, Divide2ByFile}}) {
        // Copied out of f because f refers to an element of the temporary list, which is gone
        // after the loop, while the registered lambdas live on.
        const std::int32_t type = f.type;
        const auto run = f.run;
        RegisterStep({type, "", f.params, kReplayCanvasLoad,
                      [type](const ParamValues& p, const CRmData&) {
                          return StepEntry(type, p.Float("constant"), 0, p.Text("data2"));
                      },
                      [type](const CRmData&, const RmHistoryEntry& e) { return SecondFileCheck(type, e); },
                      [run](CRmData& d, const RmHistoryEntry& e, const RunContext&) {
                          // The entry carries the constant in param1 and the second file in its
                          // text, as the builder above stored them, so a replay reads the file
                          // named in the history again.
                          return run(d, e.param1, e.text);
                      },
                      {}});
    }
}

// Adds the operations that need more than a history entry: a reference file, a new measurement or
// results to report. In each entry the two flags after the parameters are needsData and
// changesData, followed by the history type, which is 0 for operations that are not a step.
void RegisterFilterOperations(OperationRegistry& registry)
{
    // The steps are registered before the operations because the own-frames paths below hand their
    // entries to RunStep.
    RegisterProcessing();
    registry.Add(
        {"ref-average",
         "history step 5: subtracts the mean of the first frames, or adds the map from another measurement",
         {{"count", "20", "number of frames N"}, {"ref", "", "reference measurement file (default: own frames)"}},
         true, true, HIST_REF_AVERAGE,
         [](OperationContext& ctx) {
             CRmData& c = *ctx.data;
             const std::int32_t n = ctx.params.Int("count");
             if (n < 1) {
                 msg::Report("Error[CALC 0408]: Ref Avergae Parameter Error! (num >= 1) ");
                 return OperationStatus::Refused;
             }
             if (!ctx.params.Given("ref"))
                 return StatusOf(RunStep(c, StepEntry(HIST_REF_AVERAGE, float(n), 0, " ")));
             const auto r = LoadReference(ctx);
             if (!r) {
                 msg::Report("Error[CALC 0410]: Please Select Reference Data!");
                 return OperationStatus::Refused;
             }
             // The map is built from one measurement and added to the other, so both regions must
             // have the same width and height. Their positions are not compared.
             if (r->m_geometry.roiWidth != c.m_geometry.roiWidth || r->m_geometry.roiHeight != c.m_geometry.roiHeight) {
                 msg::Report("Error[CALC 0411]: Data Size Error : " + c.GetName() + " : " + r->GetName());
                 return OperationStatus::Refused;
             }
             if (r->GetFrameCount() < n) {
                 msg::Report("Error[RM 0274]: Reference parameter Error!");
                 return OperationStatus::Refused;
             }
             if (ApplyReferenceMap(c, BuildReferenceMap(c, *r, 0, n)) != 1)
                 return OperationStatus::Failed;
             // Recorded only after the map has been added, so a failure leaves no entry. The
             // reference's name as text, unless blank at its start, makes a replay take
             // AddNamedReference instead of averaging the data's own frames.
             c.AddHistoryText(HIST_REF_AVERAGE, float(n), r->GetName());
             return OperationStatus::Done;
         }});
    registry.Add(
        {"ref-selected-frame",
         "history step 6: subtracts the mean of frames start .. start+count-1, or adds the map from another "
         "measurement",
         {{"start", "2", "first reference frame"},
          {"count", "8", "number of frames N"},
          {"ref", "", "reference measurement file (default: own frames)"}},
         true, true, HIST_REF_SELECTED_FRAME,
         [](OperationContext& ctx) {
             CRmData& c = *ctx.data;
             const std::int32_t s = ctx.params.Int("start"), n = ctx.params.Int("count");
             // A count of 0 is refused without a message; a negative count goes on to the range
             // checks, which report it.
             if (n == 0)
                 return OperationStatus::Refused;
             auto frameRefusal = [](const char* code, int last) {
                 msg::Report(text::FormatC("Error[CALC %s]:frame No Error! \r\nPlease input %d <= frame No. <= %d",
                                           code, 0, last));
             };
             if (!ctx.params.Given("ref")) {
                 // The last start allowed is nine below the frame count whatever the count: 100
                 // frames allow 0 to 91. With fewer than 9 frames the upper limit is negative and
                 // no start passes. The count itself is checked later, by RefFramesCheck.
                 if (s < 0 || s > c.GetFrameCount() - 9) {
                     frameRefusal("0415", c.GetFrameCount() - 9);
                     return OperationStatus::Refused;
                 }
                 return StatusOf(RunStep(c, StepEntry(HIST_REF_SELECTED_FRAME, float(s), float(n), " ")));
             }
             const auto r = LoadReference(ctx);
             if (!r) {
                 msg::Report("Error[CALC 0414]: Please Select Reference Data!");
                 return OperationStatus::Refused;
             }
             // From here the limits come from the reference's frames, since the mean is taken
             // there; the current measurement may be shorter.
             if (s < 0 || s > r->GetFrameCount() - 9) {
                 frameRefusal("0416", r->GetFrameCount() - 9);
                 return OperationStatus::Refused;
             }
             if (r->m_geometry.roiWidth != c.m_geometry.roiWidth || r->m_geometry.roiHeight != c.m_geometry.roiHeight) {
                 msg::Report("Error[CALC 0417]: Data Size Error : " + c.GetName() + " : " + r->GetName());
                 return OperationStatus::Refused;
             }
             // The start limit above does not cover large counts: with 100 frames, start 91 passes
             // it, but count 10 would need 101 frames and is refused here. The sum is formed in 64
             // bits so that it cannot overflow.
             if (n < 0 || std::int64_t(s) + n > r->GetFrameCount()) {
                 msg::Report("Error[RM 0275]: Reference parameter Error!");
                 return OperationStatus::Refused;
             }
             if (ApplyReferenceMap(c, BuildReferenceMap(c, *r, s, n)) != 1)
                 return OperationStatus::Failed;
             c.AddHistory(HIST_REF_SELECTED_FRAME, float(s), float(n), r->GetName());
             return OperationStatus::Done;
         }});
    registry.Add({"log-scale", "new measurement: logarithm of the relative change (\"%s_LogScale\")",
                  {{"constant", "100", "the constant c (below 1: 1)"}}, true, true, 0, [](OperationContext& ctx) {
                      // A constant below 1 is raised to 1 instead of being refused, so 0 and -5
                      // both run as 1.
                      const int c = std::max(1, int(ctx.params.Int("constant")));
                      return NewData(ctx, "_LogScale", ctx.data->GetFrameCount(),
                                     [c](CRmData& m, const CRmData& s) { return CreateLogScaleData(m, s, c); });
                  }});
    registry.Add({"move-ave", "new measurement: sums of 24 frames every 6 frames (\"%s_MoveAve\")", {}, true, true, 0,
                  [](OperationContext& ctx) {
                      const CRmData& c = *ctx.data;
                      const int frames = MoveAveFrameCount(c.GetFrameCount());
                      // Tested before NewData so that a short measurement is refused with a
                      // message and no new measurement or mapping name is made.
                      if (frames == 0) {
                          msg::Report("Error[CALC 0431]: MoveAve needs at least 24 frames!");
                          return OperationStatus::Refused;
                      }
                      return NewData(
                          ctx, "_MoveAve", frames,
                          [](CRmData& m, const CRmData& s) { return CreateMoveAveData(m, s, 24, 6); },
                          [&c, frames](CRmData& m) { PrepareMoveAve(m, c, frames); });
                  }});
    registry.Add({"mbr", "new measurement: edge measure of the intensity image (\"%s_MBR\")", {}, true, true, 0,
                  [](OperationContext& ctx) {
                      // The result has as many frames as the source. Both functions are passed
                      // directly: PrepareMbr adjusts the new measurement before CreateMbrData
                      // fills it from the source.
                      return NewData(ctx, "_MBR", ctx.data->GetFrameCount(), CreateMbrData, PrepareMbr);
                  }});
    registry.Add({"mbr-ave", "new measurement: the mean frame (\"%s_Ave\")", {}, true, true, 0,
                  [](OperationContext& ctx) {
                      // One frame, whatever the length of the source, because the result is the
                      // mean over its frames.
                      return NewData(ctx, "_Ave", 1, CreateMbrAveData, PrepareMbrAve);
                  }});
    registry.Add(
        {"wave-size-fix",
         "scales every region pixel whose amplitude exceeds threshold % of the base pixel's to the base amplitude "
         "(no history entry)",
         {{"base", "", "base pixel X,Y (region coordinates; default: the region's centre)"},
          {"threshold", "25", "percent of the base amplitude, 0 < threshold < 100"},
          {"filter", "5", "moving average of 3 or 5 frames"}},
         true, true, 0,
         [](OperationContext& ctx) {
             // Works on the current measurement in place: no replacement is set and no history
             // entry is added, so the results below are this operation's own report of the change.
             CRmData& d = *ctx.data;
             const int filter = ctx.params.Int("filter");
             if (filter != 3 && filter != 5)
                 throw UsageError("filter must be 3 or 5");
             // Integer halves: a region of 101 x 80 pixels gives the base (50, 40).
             QPoint base(d.m_geometry.roiWidth / 2, d.m_geometry.roiHeight / 2);
             if (ctx.params.Given("base")) {
                 const auto xy = ctx.params.IntList("base", 2);
                 base = QPoint(xy[0], xy[1]);
             }
             const auto factor = ReadSizeFixThreshold(ctx.params.Text("threshold"));
             if (!factor)
                 return OperationStatus::Refused;
             // h is the number of neighbours on each side, so 2h + 1 frames are averaged. The base
             // wave and the scaling get the same h, which keeps their amplitudes comparable.
             const int h = filter == 3 ? 1 : 2;
             // The base wave must be read and smoothed before ApplyWaveSizeFix runs, because that
             // call rewrites the data the base amplitude is taken from.
             const std::vector<double> values = SizeFixBaseWave(d, base.x(), base.y(), PlainWaveChartInfo(d.m_info));
             const SmoothedWave s =
                 SmoothSizeFixWave(values.data(), int(values.size()), d.m_info.startFrame, d.m_info.endFrame, h);
             ctx.results["base_amplitude"] = s.amplitude;
             ctx.results["pixels_scaled"] = ApplyWaveSizeFix(d, s.amplitude, *factor, h);
             return OperationStatus::Done;
         }});
}

}  // namespace processing
