// The automatic reference subtraction of Sarnex recordings: whether a
// measurement that reaches the canvas has a reference frame subtracted, and
// how the step is recorded in its processing history.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace view {

struct AutoReferenceStep {
    enum class Kind {
        None,           // nothing is subtracted
        SelectedFrame,  // CRmData::SubtractReferenceFrames(startFrame, frameCount)
        Average,        // CRmData::SubtractReferenceAverage(frameCount)
    };
    Kind kind = Kind::None;
    std::int32_t startFrame = 0;  // the first reference frame, counted from 0
    std::int32_t frameCount = 0;  // the number of reference frames
    // The history entry that records the step.
    std::int32_t historyType = 0;  // 6 HIST_REF_SELECTED_FRAME, 5 HIST_REF_AVERAGE
    float param1 = 0.0f;
    float param2 = 0.0f;
    std::string text;  // SelectedFrame: empty (CRmData::AddHistory); Average: " " (AddHistoryText)
};

// The decision for a measurement with that file extension (lower case with
// the dot), sample-mode flag (0 for the Sarnex modes NORMAL, CDS, FPN, SFPN and
// WCDS) and FPN flag, with the view's automatic-reference switch (1 = on):
// a ".rsh" recording of one of those modes with the switch on subtracts frame 1
// in the FPN mode (history type 6, parameters 1 and 1) and frame 0 otherwise
// (history type 5, parameter 1, text " "); everything else is left alone.
AutoReferenceStep DecideAutoReference(std::string_view extension, std::int32_t sampleModeFlag,
                                      std::int32_t fpnMode, std::int32_t autoReference);

}  // namespace view
