// The steps of dF/F, inverse, the temporal filters and frame interpolation.
#include "data/CRmData.h"
#include "data/RmRecords.h"
#include "platform/NumericCast.h"
#include "processing/ProcessingSteps.h"
#include "processing/StepRegistration.h"
#include "processing/TemporalChecks.h"

namespace processing {

namespace {

// Start and end of Ref-Min/Ref-Max: the page starts with 0 and the last frame.
std::int32_t EndFrame(const ParamValues& p, const CRmData& d)
{
    // The literal "last" becomes the index n - 1. As the end is not included, 100 frames give end
    // 99 and the default range covers frames 0 to 98.
    return p.Text("end") == "last" ? d.GetFrameCount() - 1 : p.Int("end");
}

// The test on the entry's two numbers alone, needing no measurement: the message when the range is
// empty or reversed, "" otherwise.
std::string RangeCheck(const RmHistoryEntry& e, const char* message)
{
    // Compared after truncation because the run uses the truncated frames too: 5.2 and 5.9 both
    // become 5 and are refused, although the floats are in order.
    return TruncF(e.param1) >= TruncF(e.param2) ? message : "";
}

// Shared by the high-pass and low-pass steps. Both bounds are excluded, and a NaN ratio fails the
// first comparison, so it is refused as well.
std::string RatioCheck(const CRmData&, const RmHistoryEntry& e)
{
    return e.param1 > 0.0f && e.param1 < 1.0f ? "" : "Error[CALC 0424]:Low Pass Parameter Error!";
}

}  // namespace

// Each registration pairs a function that packs the text parameters into a history entry with a
// check and a run that see only that entry. The run must therefore decode param1 and param2
// exactly as the entry function stored them. Whole numbers travel as floats, which hold them
// exactly up to 16777216, and come back through TruncF.
void RegisterTemporalSteps()
{
    RegisterStep({HIST_DF_FMAX, "", {{"percent", "25", "pixels below this percent of the brightest background become 0"}},
                  kCalculationGroup,
                  [](const ParamValues& p, const CRmData&) { return StepEntry(HIST_DF_FMAX, p.Float("percent")); },
                  [](const CRmData&, const RmHistoryEntry& e) -> std::string {
                      // Only a negative percent is refused; 0 passes.
                      return e.param1 < 0 ? "Error[CALC 0400] : dF/F Parameter Error!" : "";
                  },
                  [](CRmData& d, const RmHistoryEntry& e, const RunContext&) {
                      // The result of the step is a fixed 1, so a bad parameter has to be caught
                      // by the check above and not here.
                      d.ComputeDfOverFmax(e.param1);
                      return 1;
                  },
                  {}});
    RegisterStep({HIST_DF_FSP, "",
                  {{"percent", "25", "pixels below this percent of Fsp become 0"},
                   {"fsp", "3000", "intensity used in place of the background maximum"}},
                  kCalculationGroup,
                  [](const ParamValues& p, const CRmData&) {
                      // The order matters: percent goes to param1 and fsp to param2, and both the
                      // check and the run read them back by that position.
                      return StepEntry(HIST_DF_FSP, p.Float("percent"), float(p.Int("fsp")));
                  },
                  [](const CRmData&, const RmHistoryEntry& e) -> std::string {
                      return e.param1 < 0 || e.param2 < 0 ? "Error[CALC 0400] : dF/F Parameter Error!" : "";
                  },
                  [](CRmData& d, const RmHistoryEntry& e, const RunContext&) {
                      d.ComputeDfOverFsp(e.param1, TruncF(e.param2));
                      return 1;
                  },
                  {}});
    // No parameters and no check, so the entry is just the type. The replay group holds canvas
    // loads only, which keeps both kinds of Apply All from running the inversion.
    RegisterStep({HIST_INVERSE, "", {}, kReplayCanvasLoad,
                  [](const ParamValues&, const CRmData&) { return StepEntry(HIST_INVERSE); }, {},
                  [](CRmData& d, const RmHistoryEntry&, const RunContext&) {
                      d.InvertFrames();
                      return 1;
                  },
                  {}});
    RegisterStep({HIST_HIGH_PASS, "", {{"ratio", "0.5", "filter ratio, 0 < ratio < 1"}}, kCalculationGroup,
                  [](const ParamValues& p, const CRmData&) { return StepEntry(HIST_HIGH_PASS, p.Float("ratio")); },
                  RatioCheck,
                  [](CRmData& d, const RmHistoryEntry& e, const RunContext&) {
                      // Unlike the dF/F steps, the filter's own return value is the step's result,
                      // so it can still report a refusal after the ratio check has passed.
                      return d.HighPassFilter(e.param1);
                  },
                  {}});
    RegisterStep({HIST_LOW_PASS, "", {{"ratio", "0.5", "filter ratio, 0 < ratio < 1"}}, kCalculationGroup,
                  [](const ParamValues& p, const CRmData&) { return StepEntry(HIST_LOW_PASS, p.Float("ratio")); },
                  RatioCheck,
                  [](CRmData& d, const RmHistoryEntry& e, const RunContext&) {
                      return d.LowPassFilter(e.param1);
                  },
                  {}});
    // One parameter list for Ref-Min and Ref-Max; a change to its names must be matched in
    // EndFrame and in both entry functions.
    const std::vector<ParamInfo> range = {
        {"start", "0", "first frame of the range"},
        {"end", "last", "end frame, not included (last: the last frame)"}};
    RegisterStep({HIST_REF_MIN, "", range, kReplayCanvasLoad | kReplayApplyAllReference,
                  [](const ParamValues& p, const CRmData& d) {
                      // "last" is resolved here, against the measurement at hand. The entry then
                      // holds a plain frame number, so a replay on a longer measurement keeps the
                      // old end frame and does not move to the new one.
                      return StepEntry(HIST_REF_MIN, float(p.Int("start")), float(EndFrame(p, d)));
                  },
                  [](const CRmData& d, const RmHistoryEntry& e) {
                      // The order check comes first and the frame check runs only when it passes.
                      // With 100 frames, start 120 and end 150 pass the first, but no frame
                      // satisfies 120 <= k < 100, so the second refuses.
                      const std::string page = RangeCheck(e, "Error[CALC 0425]: Start-End frame no error!");
                      return page.empty() ? RangeExtremeRefusal(d, TruncF(e.param1), TruncF(e.param2), false)
                                          : page;
                  },
                  [](CRmData& d, const RmHistoryEntry& e, const RunContext&) {
                      return d.SubtractRangeMin(TruncF(e.param1), TruncF(e.param2));
                  },
                  {}});
    RegisterStep({HIST_REF_MAX, "", range, kReplayCanvasLoad | kReplayApplyAllReference,
                  [](const ParamValues& p, const CRmData& d) {
                      return StepEntry(HIST_REF_MAX, float(p.Int("start")), float(EndFrame(p, d)));
                  },
                  [](const CRmData& d, const RmHistoryEntry& e) {
                      // The same two checks as for Ref-Min, with true selecting the maximum; the
                      // differing message text is the reason RangeCheck takes it as an argument.
                      const std::string page = RangeCheck(e, "Error[CALC 0426]:  Start-End frame no error!");
                      return page.empty() ? RangeExtremeRefusal(d, TruncF(e.param1), TruncF(e.param2), true)
                                          : page;
                  },
                  [](CRmData& d, const RmHistoryEntry& e, const RunContext&) {
                      return d.SubtractRangeMax(TruncF(e.param1), TruncF(e.param2));
                  },
                  {}});
    RegisterStep({HIST_DERIV, "", {{"half_width", "1", "1 (3 frames) or 3 (7 frames)"}}, kCalculationGroup,
                  [](const ParamValues& p, const CRmData&) { return StepEntry(HIST_DERIV, float(p.Int("half_width"))); },
                  [](const CRmData& d, const RmHistoryEntry& e) { return DerivRefusal(d, TruncF(e.param1)); },
                  [](CRmData& d, const RmHistoryEntry& e, const RunContext&) {
                      return d.Differentiate(TruncF(e.param1));
                  },
                  {}});
    // Both frames are marked true in the list and have no default. The check wants 1 <= start <=
    // end <= n - 2, which leaves at least one untouched frame on each side: with 10 frames the
    // replaced range lies within 1 to 8.
    RegisterStep({HIST_FRAMES_DELETE, "",
                  {{"start", "", "first replaced frame", true}, {"end", "", "last replaced frame", true}},
                  kReplayCanvasLoad,
                  [](const ParamValues& p, const CRmData&) {
                      return StepEntry(HIST_FRAMES_DELETE, float(p.Int("start")), float(p.Int("end")));
                  },
                  [](const CRmData& d, const RmHistoryEntry& e) {
                      return InterpolateRefusal(d, TruncF(e.param1), TruncF(e.param2));
                  },
                  [](CRmData& d, const RmHistoryEntry& e, const RunContext&) {
                      return d.InterpolateFrames(TruncF(e.param1), TruncF(e.param2));
                  },
                  {}});
    // No check is registered, so unsuitable block sizes reach RemoveFpn directly and its return
    // value decides the outcome of the step.
    RegisterStep({HIST_FPN_REMOVE, "",
                  {{"width", "", "block width", true}, {"height", "", "block height", true}},
                  kReplayCanvasLoad,
                  [](const ParamValues& p, const CRmData&) {
                      return StepEntry(HIST_FPN_REMOVE, float(p.Int("width")), float(p.Int("height")));
                  },
                  {},
                  [](CRmData& d, const RmHistoryEntry& e, const RunContext&) {
                      return d.RemoveFpn(TruncF(e.param1), TruncF(e.param2));
                  },
                  {}});
}

void RegisterEraseStep()
{
    // Recorded when Data Erase Mode ends with erased pixels (the page, and
    // rmcalc's operation of the same name); replayed from the stored map.
    RegisterStep({HIST_ERASED_PARTIALLY, "", {}, kReplayCanvasLoad, {}, {},
                  [](CRmData& d, const RmHistoryEntry&, const RunContext&) {
                      d.ApplyEraseMap();
                      return 1;
                  },
                  {}});
}

}  // namespace processing
