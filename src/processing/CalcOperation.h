// The operations of the command-line tool rmcalc.
//
// rmcalc [OPTIONS] IN OUT STEP [NAME=VALUE ...] [then STEP [NAME=VALUE ...]]...
//
// Each STEP names one Operation of the registry. Every processing step of the
// step registry (ProcessingSteps.h) is an operation of its name, run as the
// Calculation page runs it; other folders add their own operations (maps,
// exports, derivations) with one registration function each, which rmcalc
// calls (tools/rmcalc/Operations.cpp). See docs/ARCHITECTURE.md, "How to add
// an rmcalc operation".
//
// Widget-free; QJsonObject carries an operation's results.
#pragma once

#include "processing/Params.h"

#include <QJsonObject>

#include <stdexcept>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CRmData;
class CTarqoDoc;

namespace processing {

enum class OperationStatus {
    Done,     // exit 0 unless another step says otherwise
    Refused,  // the check refused (a message was shown); later steps still run
    Failed,   // the operation ran and failed (its message was shown)
};

// Thrown by OperationContext::OutputPath for a file no write may replace
// (its message was shown): the step is refused and writes nothing.
struct OutputRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct OperationContext {
    // The current measurement (IN, or what an earlier step made); null for
    // an operation run with "- -".
    CRmData* data = nullptr;
    // The canvas document that owns `data` (rmcalc's, in which `data` is not
    // yet placed: an operation that draws the canvas places it); null when
    // the caller keeps no document.
    CTarqoDoc* canvas = nullptr;
    ParamValues params;
    // IN as given ("-" when none).
    std::string inputPath;
    // A measurement the operation made that takes the place of `data` for
    // the following steps and OUT (derivations). Give it a mapping name
    // from NewMappingName.
    std::unique_ptr<CRmData> replacement;
    // What the operation reports; printed under the step's "results".
    QJsonObject results;
    // Every file the operation wrote, in order.
    std::vector<std::string> filesWritten;

    // The path of an output file: the value of its NAME=PATH parameter when
    // given, else IN up to the extension of its file name followed by
    // `suffix` (such as "-Act.csv"). UsageError when neither exists;
    // OutputRefused, after the message "Error[VIEW 0188]: ...", when that
    // file is one an open measurement or the run's input was read from
    // (recordings::Refused: IN and the files the steps read are registered
    // by rmcalc, the measurements by its canvas).
    std::string OutputPath(const std::string& name, const std::string& suffix) const;
    // A shared-memory name no measurement uses: `base` with "(n)" added when
    // taken (rmcalc scopes its section names to its process, so another
    // process's names never meet these).
    static std::string NewMappingName(const std::string& base);
};

struct Operation {
    std::string name;  // lower case with "-" (a step: its history type's name)
    std::string summary;
    std::vector<ParamInfo> params;  // output files are params with output = true
    bool needsData = true;          // false: runs with IN and OUT given as "-"
    bool changesData = false;       // true: OUT receives the changed measurement
    std::int32_t historyType = 0;   // the step's history type, 0 for others
    std::function<OperationStatus(OperationContext&)> run;
};

class OperationRegistry {
public:
    // A second operation of the same name is a programming error (std::logic_error).
    void Add(Operation op);
    const Operation* Find(const std::string& name) const;
    // Every operation, by name.
    std::vector<const Operation*> All() const;

private:
    std::vector<std::unique_ptr<Operation>> m_ops;
};

// The operations of the processing library: one per registered processing
// step, and "undo", "all-clear", "hst" and "erased-partially".
void RegisterProcessingOperations(OperationRegistry& registry);
// The reference steps with another measurement and the page's new
// measurements (log-scale, move-ave, mbr, mbr-ave).
void RegisterFilterOperations(OperationRegistry& registry);

}  // namespace processing
