/*
 * Keeps the processing steps in one map from history type to step and runs history entries against
 * it. Steps are registered first; RunStep then looks up the entry's type, has CheckEntry judge the
 * entry, applies the step and records it in the measurement's history. An entry whose type has no
 * step is refused, so registration must come before a run or replay.
 */
#include "processing/ProcessingSteps.h"

#include "data/CRmData.h"
#include "data/RmRecords.h"
#include "platform/MessageReport.h"

#include <algorithm>
#include <map>
#include <memory>
#include <stdexcept>

namespace processing {

namespace {

std::map<std::int32_t, std::unique_ptr<ProcessingStep>>& Registry()
{
    // Built on first use; unique_ptr keeps each step at a fixed address, so pointers from FindStep
    // stay valid while further steps are added.
    static std::map<std::int32_t, std::unique_ptr<ProcessingStep>> steps;
    return steps;
}

// Indexed by history type, hence the blank entry for 0; the order must follow the HIST_ constants.
constexpr const char* kTypeNames[] = {
    "",
    "DF_FMAX",
    "ADD",
    "SPATIAL",
    "CUBIC",
    "REF_AVERAGE",
    "REF_SELECTED_FRAME",
    "DIVISION",
    "ERASED_PARTIALLY",
    "DRIFT_REMOVE",
    "VIBRATION_REMOVE",
    "HIGH_PASS",
    "LOW_PASS",
    "FPN_REMOVE",
    "ADD_MERGE",
    "DIV_MERGE",
    "FRAMES_DELETE",
    "PIXEL_RATIO_REMOVE",
    "BLEACHING_REMOVE",
    "REF_MIN",
    "REF_MAX",
    "DERIV",
    "USER_FUNC",
    "MEDIAN",
    "DRIFT_REMOVE_EXP",
    "DRIFT_REMOVE2",
    "DIVISION_PERCENT",
    "DIVISION2",
    "DF_FSP",
    "INVERSE",
};

}  // namespace

std::string StepNameOfType(std::int32_t type)
{
    if (type < 1 || type > HIST_INVERSE)
        return std::string();
    std::string n = kTypeNames[type];
    // The cast matters because tolower is undefined for negative char values.
    for (char& c : n)
        c = c == '_' ? '-' : char(std::tolower(static_cast<unsigned char>(c)));
    return n;
}

void RegisterStep(ProcessingStep step)
{
    if (step.type <= 0 || !step.apply)
        throw std::logic_error("a processing step needs a history type and an operation");
    if (step.name.empty())
        step.name = StepNameOfType(step.type);
    if (Registry().count(step.type) || FindStepByName(step.name))
        throw std::logic_error("processing step registered twice: " + step.name);
    const std::int32_t type = step.type;
    Registry()[type] = std::make_unique<ProcessingStep>(std::move(step));
}

const ProcessingStep* FindStep(std::int32_t type)
{
    const auto it = Registry().find(type);
    return it == Registry().end() ? nullptr : it->second.get();
}

const ProcessingStep* FindStepByName(std::string_view name)
{
    // Only the name asked for is normalised, so a step must be registered with its name already in
    // that form to be found.
    const std::string n = NormalisedName(std::string(name));
    for (const auto& [type, step] : Registry())
        if (step->name == n)
            return step.get();
    return nullptr;
}

std::vector<const ProcessingStep*> AllSteps()
{
    std::vector<const ProcessingStep*> out;
    for (const auto& [type, step] : Registry()) out.push_back(step.get());
    return out;
}

std::string CheckEntry(const CRmData& data, const RmHistoryEntry& entry)
{
    // The length test comes first and also holds for types that have no step.
    if (entry.text.size() > 255)
        return "Error[CALC 0429]: History text too long (at most 255 characters)!";
    const ProcessingStep* step = FindStep(entry.type);
    if (step && step->check)
        return step->check(data, entry);
    return std::string();
}

StepResult RunStep(CRmData& data, const RmHistoryEntry& entry, const RunContext& context)
{
    const ProcessingStep* step = FindStep(entry.type);
    if (!step || !data.HasFrameStore())
        return StepResult::Refused;
    const std::string refusal = CheckEntry(data, entry);
    if (!refusal.empty()) {
        msg::Report(refusal);
        return StepResult::Refused;
    }
    // A result other than 1 is a failure, and the entry is then not recorded.
    if (step->apply(data, entry, context) != 1)
        return StepResult::Failed;
    if (context.kind != RunKind::CanvasLoad)
        data.AddHistory(entry.type, entry.param1, entry.param2, entry.text);
    return StepResult::Done;
}

}  // namespace processing
