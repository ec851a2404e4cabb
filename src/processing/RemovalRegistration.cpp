// The Remove group's steps in the step registry, and the rmcalc operations
// that set a measurement's drift or vibration settings before they run them.
#include "data/CRmData.h"
#include "data/RmRecords.h"
#include "platform/RawFile.h"
#include "platform/MessageReport.h"
#include "platform/NumericCast.h"
#include "platform/TextFile.h"
#include "processing/CalcOperation.h"
#include "processing/PolynomialFit.h"
#include "processing/ProcessingSteps.h"
#include "processing/RemovalSteps.h"
#include "processing/StepRegistration.h"

#include <QJsonArray>

#include <algorithm>
#include <array>
#include <iterator>

namespace processing {

namespace {

// Judges the degree from the entry but the window from the measurement, so a new baseline frame
// has to be stored in the measurement before this runs.
std::string DriftCheck(const CRmData& d, const RmHistoryEntry& e)
{
    const int degree = TruncF(e.param1);
    if (degree < 1 || degree > 6)
        return "Error[CALC 0437]: Drift Remove needs a degree of 1 to 6!";
    return DriftWindowRefusal(d, d.m_baselineFrame);
}

// Checks the values of the text one by one: for 20, -150.5, 1.2, 0, 300 the time constant is 20, K
// is -150.5, D is 1.2, fitting is 0 and the mean is 300, which passes without a look at the
// window. K may have either sign, as only 0 is refused.
std::string Drift2Check(const CRmData& d, const RmHistoryEntry& e)
{
    std::vector<double> v;
    if (ScanHistoryText(e.text, "%d, %f, %f, %d, %d", v) != 5)
        return "Error[CALC 0438]: Drift Remove2 Parameter Error!";
    const int tau = int(v[0]), fitting = int(v[3]), mean = int(v[4]);
    if (tau < 1)
        return "Error[CALC 0439]: Drift Remove2 needs a time constant of at least 1 frame!";
    if (v[1] == 0)
        return "Error[CALC 0440]: Drift Remove2 needs a plateau K other than 0!";
    if (v[2] <= 0)
        return "Error[CALC 0441]: Drift Remove2 needs an exponent D above 0!";
    if (!fitting && mean == 0)
        return "Error[CALC 0442]: the mean reference background is 0; the background ratio cannot "
               "be used!";
    if (fitting && d.m_baselineFrame < 0)
        return DriftWindowRefusal(d, d.m_baselineFrame);
    if (fitting)
        return DriftWindowRefusal(d, 1);
    return "";
}

// The format has to yield exactly three numbers, as in 20,80,10 for start 20, end 80 and half
// width 10; whether these windows suit the measurement is left to BleachingRefusal.
std::string BleachingCheck(const CRmData& d, const RmHistoryEntry& e)
{
    std::vector<double> v;
    if (ScanHistoryText(e.text, "%d,%d,%d", v) != 3)
        return "Error[RM 0360]: Bleach Remove Parameter Error! ";
    return BleachingRefusal(d, int(v[0]), int(v[1]), int(v[2]));
}

std::string PixelRatioCheck(const CRmData& d, const RmHistoryEntry& e)
{
    std::vector<double> v;
    // All three numbers must be there, as in (12,40),3, although the radius takes no part in the
    // PixelRatioRefusal test.
    if (ScanHistoryText(e.text, "(%d,%d),%d", v) != 3)
        return "Error[RM 0294]: PixelRatio Remove Parameter Error!";
    return PixelRatioRefusal(d, int(v[0]), int(v[1]));
}

// The file's bytes, to one byte past the size its rule takes (so that a
// longer file is told from one of that size without reading it whole).
std::vector<std::uint8_t> ReadFileBytes(const std::string& path, std::size_t size)
{
    // For 100 frames of int32 the size is 400 and at most 401 bytes are asked for; a longer file
    // then fails the caller's comparison with 400.
    auto bytes = RawFile::ReadHead(path, size + 1);
    if (!bytes)
        throw UsageError("cannot read " + path);
    return std::move(*bytes);
}

// "a,b,c" as numbers (C locale); "" is the empty list.
std::vector<double> DoubleList(const std::string& list, const char* name)
{
    std::vector<double> out;
    std::size_t at = 0;
    // An empty list skips the loop. With 1,2, the last comma sets at to 4, the list's length, so
    // one more, empty piece goes to the parser instead of being dropped.
    while (!list.empty() && at <= list.size()) {
        const auto comma = list.find(',', at);
        const auto v = text::ParseDoubleC(list.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (!v)
            throw UsageError(std::string(name) + " must be numbers separated by commas");
        out.push_back(*v);
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return out;
}

// The window start parameter: the measurement's own unless given.
ParamInfo BaselineSpec()
{
    return {"baseline", "", "first frame of the ten-frame window, 0 = off (default: the measurement's)"};
}

// Runs `entry` with the measurement's drift settings changed by `set`; the
// settings go back when the step did not run.
template <class Set>
OperationStatus RunWithSettings(OperationContext& ctx, const RmHistoryEntry& entry, Set set)
{
    CRmData& d = *ctx.data;
    // Copied before the baseline and set change them, so that a refused or failed run can restore
    // these values. After a run that is Done the new values stay with the measurement.
    const auto coefficients = d.m_driftCoefficients;
    const auto baseline = d.m_baselineFrame;
    const auto length = d.m_vibrationLength;
    const auto wave = d.m_vibrationWave;
    if (ctx.params.Given("baseline"))
        d.m_baselineFrame = ctx.params.Int("baseline");
    set(d);
    const StepResult r = RunStep(d, entry);
    if (r != StepResult::Done) {
        d.m_driftCoefficients = coefficients;
        d.m_baselineFrame = baseline;
        d.m_vibrationLength = length;
        d.m_vibrationWave = wave;
    }
    return StatusOf(r);
}

}  // namespace

// Registers the six removal steps. The empty names are filled in by RegisterStep from the type,
// and the flag limits them to the canvas-load replay, leaving them out of the three Apply All
// replays. The drift and vibration steps have no makeEntry, since they also use settings kept in
// the measurement, such as the baseline or the wave, that their entries do not carry;
// RegisterRemovalOperations adds operations under those names instead.
void RegisterRemovalSteps()
{
    RegisterStep({HIST_DRIFT_REMOVE, "", {}, kReplayCanvasLoad, {}, DriftCheck,
                  [](CRmData& d, const RmHistoryEntry& e, const RunContext&) {
                      return RemoveDriftStored(d, TruncF(e.param1));
                  },
                  {}});
    RegisterStep({HIST_DRIFT_REMOVE_EXP, "", {}, kReplayCanvasLoad, {},
                  [](const CRmData& d, const RmHistoryEntry&) { return DriftWindowRefusal(d, d.m_baselineFrame); },
                  [](CRmData& d, const RmHistoryEntry& e, const RunContext&) {
                      return RemoveDriftExp(d, double(e.param1), double(e.param2));
                  },
                  {}});
    RegisterStep({HIST_DRIFT_REMOVE2, "", {}, kReplayCanvasLoad, {}, Drift2Check,
                  [](CRmData& d, const RmHistoryEntry& e, const RunContext&) {
                      return RemoveDrift2FromText(d, e.text);
                  },
                  {}});
    // The entry is ignored throughout: the wave and its length come from the measurement, so they
    // must be set there before the step runs.
    RegisterStep({HIST_VIBRATION_REMOVE, "", {}, kReplayCanvasLoad, {},
                  [](const CRmData& d, const RmHistoryEntry&) { return VibrationRefusal(d); },
                  [](CRmData& d, const RmHistoryEntry&, const RunContext&) { return RemoveVibrationStored(d); },
                  {}});
    // The text holds the numbers this step needs, so the plain rmcalc operation can build the
    // entry. It goes in as typed; malformed text is caught by BleachingCheck and ends as a refusal
    // rather than a usage error.
    RegisterStep({HIST_BLEACHING_REMOVE, "", {{"text", "", "start,end,half-width as the history stores them", true}},
                  kReplayCanvasLoad,
                  [](const ParamValues& p, const CRmData&) {
                      return StepEntry(HIST_BLEACHING_REMOVE, 0, 0, p.Text("text"));
                  },
                  BleachingCheck,
                  [](CRmData& d, const RmHistoryEntry& e, const RunContext&) {
                      return RemoveBleachingFromText(d, e.text);
                  },
                  {}});
    RegisterStep({HIST_PIXEL_RATIO_REMOVE, "",
                  {{"text", "", "\"(x, y), radius\" of the reference pixel, as the history stores it", true}},
                  kReplayCanvasLoad,
                  [](const ParamValues& p, const CRmData&) {
                      return StepEntry(HIST_PIXEL_RATIO_REMOVE, 0, 0, p.Text("text"));
                  },
                  PixelRatioCheck,
                  [](CRmData& d, const RmHistoryEntry& e, const RunContext&) {
                      return RemovePixelRatioFromText(d, e.text);
                  },
                  {}});
}

// Adds the polynomial fit and the operations for the steps registered without makeEntry. The
// latter put their settings into the measurement first and then run the step. A bad number list or
// a file of the wrong length throws before the measurement is changed.
void RegisterRemovalOperations(OperationRegistry& registry)
{
    registry.Add({"polyfit",
                  "least-squares polynomial through (0, y0), (1, y1), ...: coefficients, highest power first",
                  {{"degree", "", "degree, at least 1", true}, {"y", "", "y0,y1,... (empty: no points)"}},
                  false, false, 0,
                  [](OperationContext& ctx) {
                      const int degree = ctx.params.Int("degree");
                      if (degree < 1)
                          throw UsageError("degree must be at least 1");
                      const std::vector<double> y = DoubleList(ctx.params.Text("y"), "y");
                      std::vector<double> x(y.size());
                      // The index serves as x, so y of 1,3,5 with degree 1 yields the coefficients
                      // 2 and 1, for 2x + 1.
                      for (std::size_t i = 0; i < x.size(); ++i) x[i] = double(i);
                      const auto c = FitPolynomial(degree, int(y.size()), x.data(), y.data());
                      if (!c) {
                          // A fit that cannot be made leaves an explicit null, so the key is
                          // present in either case.
                          ctx.results["coefficients"] = QJsonValue();
                          return OperationStatus::Failed;
                      }
                      QJsonArray out;
                      // Written as text with 17 significant digits, which are enough to restore
                      // each double exactly.
                      for (double v : *c) out.append(QString::fromStdString(text::FormatC("%.17g", v)));
                      ctx.results["coefficients"] = out;
                      return OperationStatus::Done;
                  }});
    registry.Add(
        {"drift-remove",
         "polynomial drift removal: the stored coefficients (display units) or a raw line per frame",
         {{"degree", "", "degree of the drift polynomial, 1 to 6", true},
          {"coeffs", "", "c0,c1,... highest power first, display units (kept as the measurement's set)"},
          {"line", "", "file of one raw int32 per frame, subtracted as the dialog's run does"},
          BaselineSpec()},
         true, true, HIST_DRIFT_REMOVE,
         [](OperationContext& ctx) {
             const int degree = ctx.params.Int("degree");
             // Filled with zeros, so a list of 3 numbers leaves the other 7 coefficients at 0 when
             // it replaces the measurement's set.
             std::array<double, 10> coefficients{};
             const bool given = ctx.params.Given("coeffs");
             if (given) {
                 const std::vector<double> list = DoubleList(ctx.params.Text("coeffs"), "coeffs");
                 if (list.size() > coefficients.size())
                     throw UsageError("coeffs holds at most ten numbers");
                 std::copy(list.begin(), list.end(), coefficients.begin());
             }
             const RmHistoryEntry entry = StepEntry(HIST_DRIFT_REMOVE, float(degree));
             if (!ctx.params.Given("line"))
                 return RunWithSettings(ctx, entry, [&](CRmData& d) {
                     if (given)
                         d.m_driftCoefficients = coefficients;
                 });
             // The dialog's run: check, change the settings, subtract the
             // line, record.
             CRmData& d = *ctx.data;
             const int n = d.GetFrameCount();
             // max keeps a negative frame count from turning into a huge unsigned read size.
             const auto bytes =
                 ReadFileBytes(ctx.params.Text("line"), std::size_t(std::max(0, n)) * 4);
             if (bytes.size() != std::size_t(n) * 4)
                 throw UsageError("line must hold one int32 per frame");
             std::vector<std::int32_t> line(static_cast<std::size_t>(n), 0);
             for (int f = 0; f < n; ++f) {
                 const std::uint8_t* b = bytes.data() + 4 * std::size_t(f);
                 // Least significant byte first, whatever the host's order: 10 27 00 00 hex is
                 // 10000 and FF FF FF FF is -1. The casts to uint32 keep the shift by 24 out of
                 // the sign bit of int.
                 line[std::size_t(f)] = std::int32_t(std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 |
                                                     std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24);
             }
             const auto baseline = d.m_baselineFrame;
             if (ctx.params.Given("baseline"))
                 d.m_baselineFrame = ctx.params.Int("baseline");
             // This path bypasses RunStep, so it checks, reports a refusal and records the entry
             // by itself. DriftCheck reads the baseline just stored, which is why that is put back
             // on refusal.
             const std::string refusal = DriftCheck(d, entry);
             if (!refusal.empty()) {
                 d.m_baselineFrame = baseline;
                 msg::Report(refusal);
                 return OperationStatus::Refused;
             }
             const auto previous = d.m_driftDegree;
             // Stored before the line is applied and put back with the baseline if that fails; the
             // coefficients change only after success and need no undoing.
             d.m_driftDegree = degree;
             if (!ApplyDriftLine(d, line)) {
                 d.m_driftDegree = previous;
                 d.m_baselineFrame = baseline;
                 return OperationStatus::Failed;
             }
             if (given)
                 d.m_driftCoefficients = coefficients;
             d.m_driftMethod = 0;
             // Comes last, so that a failed run leaves no entry; the values are those RunStep
             // would record.
             d.AddHistory(entry.type, entry.param1, entry.param2, entry.text);
             return OperationStatus::Done;
         }});
    registry.Add({"drift-remove-exp",
                  "exponential drift removal (1 - 1/e^(kA)) by the window mean or background x ratio",
                  {{"rate", "", "rate A per frame", true}, {"ratio", "", "background ratio", true}, BaselineSpec()},
                  true, true, HIST_DRIFT_REMOVE_EXP,
                  [](OperationContext& ctx) {
                      return RunWithSettings(
                          ctx, StepEntry(HIST_DRIFT_REMOVE_EXP, ctx.params.Float("rate"), ctx.params.Float("ratio")),
                          [](CRmData& d) { d.m_driftMethod = 1; });
                  }});
    registry.Add({"drift-remove2",
                  "drift removal by K (1 - 1/e^(t/tau))^D",
                  {{"text", "", "\"tau,K,D, fitting, mean background\" as the history stores it", true},
                   BaselineSpec()},
                  true, true, HIST_DRIFT_REMOVE2,
                  [](OperationContext& ctx) {
                      return RunWithSettings(ctx, StepEntry(HIST_DRIFT_REMOVE2, 0, 0, ctx.params.Text("text")),
                                             [](CRmData&) {});
                  }});
    registry.Add({"vibration-remove",
                  "fits and subtracts a raw vibration wave at every region pixel; the wave is kept",
                  {{"wave", "", "file of one int16 per frame (raw units)", true}},
                  true, true, HIST_VIBRATION_REMOVE,
                  [](OperationContext& ctx) {
                      const int n = ctx.data->GetFrameCount();
                      const auto bytes =
                          ReadFileBytes(ctx.params.Text("wave"), std::size_t(std::max(0, n)) * 2);
                      if (bytes.size() != std::size_t(n) * 2)
                          throw UsageError("wave must hold one int16 per frame");
                      return RunWithSettings(ctx, StepEntry(HIST_VIBRATION_REMOVE), [&](CRmData& d) {
                          // A series longer than the wave buffer keeps just the values that fit;
                          // entries past the new length retain what they held.
                          d.m_vibrationLength = std::min(n, int(d.m_vibrationWave.size()));
                          // Pairs are read low byte first, so 2C 01 hex is 300 and FF FF is -1.
                          // This runs inside RunWithSettings, which restores the old wave if the
                          // step is refused.
                          for (int i = 0; i < d.m_vibrationLength; ++i)
                              d.m_vibrationWave[std::size_t(i)] = std::int16_t(
                                  std::uint16_t(bytes[2 * std::size_t(i)] | bytes[2 * std::size_t(i) + 1] << 8));
                      });
                  }});
}

}  // namespace processing
