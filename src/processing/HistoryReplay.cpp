#include "processing/HistoryReplay.h"

#include "data/CRmData.h"
#include "data/HistoryReplayHook.h"
#include "data/RmRecords.h"
#include "platform/MessageReport.h"

namespace processing {

unsigned ReplayFlagOf(RunKind kind)
{
    switch (kind) {
        case RunKind::CanvasLoad: return kReplayCanvasLoad;
        case RunKind::ApplyAllCalculation: return kReplayApplyAllCalculation;
        case RunKind::ApplyAllReference: return kReplayApplyAllReference;
        case RunKind::ApplyAllHistoryFile: return kReplayApplyAllHistoryFile;
        case RunKind::Step: break;
    }
    return 0;
}

bool ReplayApplies(RunKind kind, std::int32_t type)
{
    const ProcessingStep* step = FindStep(type);
    return step && (step->replay & ReplayFlagOf(kind)) != 0;
}

ReplayReport ReplayCanvasHistory(CRmData& data, std::size_t first)
{
    ReplayReport report;
    for (std::size_t i = first; i < data.m_history.size();) {
        const RmHistoryEntry entry = *data.m_history[i];
        if (!ReplayApplies(RunKind::CanvasLoad, entry.type)) {
            ++report.skipped;
            ++i;
            continue;
        }
        // The entries after this one are not applied yet: the step sees the
        // history up to and including its own entry, as when it was recorded.
        std::vector<std::unique_ptr<RmHistoryEntry>> later;
        for (std::size_t j = i + 1; j < data.m_history.size(); ++j)
            later.push_back(std::move(data.m_history[j]));
        data.m_history.resize(i + 1);
        const StepResult r = RunStep(data, entry, RunContext{RunKind::CanvasLoad, nullptr});
        if (r == StepResult::Done) {
            ++report.applied;
        } else {
            // The entry stays (the next save writes it again, and the next
            // reading may apply it, its second file back, say); Undo would
            // take back the step before it, so there is none until a later
            // step runs.
            (r == StepResult::Refused ? report.refused : report.failed)++;
            data.m_undoValid = 0;
        }
        ++i;
        for (auto& e : later) data.m_history.push_back(std::move(e));
    }
    return report;
}

ReplayReport ApplyHistory(CRmData& target, const std::vector<RmHistoryEntry>& entries,
                          RunKind kind, const CRmData* source)
{
    ReplayReport report;
    for (const RmHistoryEntry& e : entries) {
        if (!ReplayApplies(kind, e.type)) {
            ++report.skipped;
            continue;
        }
        switch (RunStep(target, e, RunContext{kind, source})) {
            case StepResult::Done: ++report.applied; break;
            case StepResult::Refused: ++report.refused; break;
            case StepResult::Failed: ++report.failed; break;
        }
    }
    return report;
}

void InstallCanvasReplay()
{
    SetHistoryReplay([](CRmData& data) { ReplayCanvasHistory(data); });
    // The canvas block leaves the merge entries out; every other entry must
    // be one the canvas reader replays.
    SetHistoryRestores([](const CRmData& data) {
        for (const auto& e : data.m_history) {
            if (!e || e->type == HIST_ADD_MERGE || e->type == HIST_DIV_MERGE ||
                !ReplayApplies(RunKind::CanvasLoad, e->type))
                return false;
        }
        return true;
    });
}

}  // namespace processing
