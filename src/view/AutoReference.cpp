/*
 * Chooses the reference frame and the matching history entry from four plain values; it only fills
 * in a record and leaves the subtraction to the caller.
 */
#include "view/AutoReference.h"

namespace view {

AutoReferenceStep DecideAutoReference(std::string_view extension, std::int32_t sampleModeFlag,
                                      std::int32_t fpnMode, std::int32_t autoReference)
{
    AutoReferenceStep step;
    // The extension must match exactly, so ".RSH" is left alone, and a switch value of 2 counts as
    // off.
    if (extension != ".rsh" || sampleModeFlag != 0 || autoReference != 1)
        return step;
    if (fpnMode != 0) {
        // The reference is the second frame alone.
        step.kind = AutoReferenceStep::Kind::SelectedFrame;
        step.startFrame = 1;
        step.frameCount = 1;
        step.historyType = 6;
        step.param1 = 1.0f;
        step.param2 = 1.0f;
        step.text.clear();
    } else {
        // The reference is the first frame alone.
        step.kind = AutoReferenceStep::Kind::Average;
        step.startFrame = 0;
        step.frameCount = 1;
        step.historyType = 5;
        step.param1 = 1.0f;
        step.param2 = 0.0f;
        step.text = std::string(1, ' ');
    }
    return step;
}

}  // namespace view
