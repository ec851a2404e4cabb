// rmcalc's operations of the processing library.
#include "data/CRmData.h"
#include "data/RmRecords.h"
#include "processing/CalcOperation.h"
#include "processing/HistoryCommands.h"
#include "processing/HistoryFile.h"
#include "processing/HistoryReplay.h"
#include "processing/ProcessingSteps.h"
#include "processing/StepRegistration.h"

#include <QJsonArray>

namespace processing {

namespace {

// Wraps a registered step as an rmcalc operation: a run builds the history entry from the
// parameters and leaves checking, applying and recording to RunStep. The step must have makeEntry
// set, as the lambda calls it untested.
Operation StepOperation(const ProcessingStep& step)
{
    Operation op;
    op.name = step.name;
    op.summary = "history step " + std::to_string(step.type) + ", run as the Calculation page does";
    op.params = step.params;
    op.changesData = true;
    op.historyType = step.type;
    const std::int32_t type = step.type;
    // Only the type is captured; each run looks the step up again, so no registry pointer is kept.
    op.run = [type](OperationContext& ctx) {
        const ProcessingStep* s = FindStep(type);
        const RmHistoryEntry entry = s->makeEntry(ctx.params, *ctx.data);
        return StatusOf(RunStep(*ctx.data, entry));
    };
    return op;
}

QJsonObject ReportJson(const ReplayReport& r)
{
    return QJsonObject{{"applied", r.applied},
                       {"skipped", r.skipped},
                       {"refused", r.refused},
                       {"failed", r.failed}};
}

}  // namespace

void RegisterProcessingOperations(OperationRegistry& registry)
{
    // The step registry has to be filled before AllSteps is walked; a repeated call returns at
    // once.
    RegisterProcessing();
    // A step without makeEntry gets no operation here, which leaves its name free for a separate
    // one, as with the drift removals.
    for (const ProcessingStep* step : AllSteps())
        if (step->makeEntry)
            registry.Add(StepOperation(*step));

    registry.Add({"undo", "the page's Undo (refused while it is disabled)", {}, true, true, 0,
                  [](OperationContext& ctx) {
                      if (!CanUndo(*ctx.data)) {
                          ctx.results["disabled"] = true;
                          return OperationStatus::Refused;
                      }
                      UndoLastStep(*ctx.data);
                      return OperationStatus::Done;
                  }});
    registry.Add({"all-clear", "the page's All Clear (refused while it is disabled)", {}, true, true, 0,
                  [](OperationContext& ctx) {
                      if (!CanAllClear(*ctx.data)) {
                          ctx.results["disabled"] = true;
                          return OperationStatus::Refused;
                      }
                      // All Clear can still fail once it is enabled, so its result picks the
                      // status; Undo counts as Done as soon as it was allowed.
                      return AllClear(*ctx.data) ? OperationStatus::Done : OperationStatus::Failed;
                  }});
    registry.Add(
        {"hst",
         "replays a .hst history file",
         {{"file", "", "the .hst file", true},
          {"mode", "apply-all",
           "apply-all (History File group), reference (Reference group) or canvas-load"}},
         true,
         true,
         0,
         [](OperationContext& ctx) {
             const std::string mode = ctx.params.Text("mode");
             // Checked before the file is read, so a misspelt mode ends in a usage error with the
             // measurement untouched.
             if (mode != "apply-all" && mode != "reference" && mode != "canvas-load")
                 throw UsageError("mode must be apply-all, reference or canvas-load");
             const auto entries = ReadHistoryFile(ctx.params.Text("file"));
             if (!entries) {
                 ctx.results["error"] = QString::fromStdString("cannot read " + ctx.params.Text("file"));
                 return OperationStatus::Failed;
             }
             ReplayReport r;
             if (mode == "canvas-load") {
                 // As the canvas reader does: the entries join the history,
                 // then they are replayed in order.
                 const std::size_t first = ctx.data->m_history.size();
                 // first was taken before this loop: with 4 entries in the history it is 4, the
                 // index of the first appended copy.
                 for (const RmHistoryEntry& e : *entries)
                     ctx.data->m_history.push_back(std::make_unique<RmHistoryEntry>(e));
                 r = ReplayCanvasHistory(*ctx.data, first);
             } else {
                 // These run kinds let RunStep append each successful step itself, so nothing is
                 // pushed to the history beforehand.
                 r = ApplyHistory(*ctx.data, *entries,
                                  mode == "reference" ? RunKind::ApplyAllReference
                                                      : RunKind::ApplyAllHistoryFile,
                                  nullptr);
             }
             ctx.results = ReportJson(r);
             // A failure outweighs a refusal: 3 applied, 1 refused and 1 failed gives Failed, 3
             // applied and 1 refused gives Refused. Skipped entries leave the status alone.
             if (r.failed)
                 return OperationStatus::Failed;
             return r.refused ? OperationStatus::Refused : OperationStatus::Done;
         }});
    registry.Add(
        {"erased-partially",
         "Data Erase Mode: erases a block at each region pixel, then leaves the mode",
         {{"points", "", "region pixels X,Y;X,Y;...", true},
          {"zoom", "", "image zoom that sets the block side (default: the measurement's)"}},
         true,
         true,
         HIST_ERASED_PARTIALLY,
         [](OperationContext& ctx) {
             CRmData& d = *ctx.data;
             const std::string list = ctx.params.Text("points");
             std::vector<QPoint> points;
             std::size_t at = 0;
             // For 3,4;5,6 the first piece is 3,4, at becomes 4, and the piece 5,6 ends the loop
             // as no semicolon follows. The <= lets a closing semicolon produce an empty last
             // piece instead of being ignored.
             while (at <= list.size()) {
                 const auto semi = list.find(';', at);
                 ParamValues one = ParamValues::Parse({}, {{"p", "", ""}});
                 one.Set("p", list.substr(at, semi == std::string::npos ? std::string::npos : semi - at));
                 const auto xy = one.IntList("p", 2);
                 points.emplace_back(xy[0], xy[1]);
                 if (semi == std::string::npos)
                     break;
                 at = semi + 1;
             }
             // The points are parsed by now, so malformed ones stop the operation before the
             // measurement changes. The zoom is overridden for the erasing alone and put back
             // before the mode is left.
             const std::int32_t zoom = d.m_info.zoom;
             if (ctx.params.Given("zoom"))
                 d.m_info.zoom = ctx.params.Int("zoom");
             EnterEraseMode(d);
             int erased = 0;
             for (const QPoint& p : points) erased += d.EraseBlock(p);
             d.m_info.zoom = zoom;
             LeaveEraseMode(d);
             ctx.results["erasedPixels"] = erased;
             return OperationStatus::Done;
         }});
}

}  // namespace processing
