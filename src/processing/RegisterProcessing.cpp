#include "processing/HistoryReplay.h"
#include "processing/ProcessingSteps.h"
#include "processing/StepRegistration.h"

namespace processing {

void RegisterProcessing()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // One line per group of steps.
    RegisterTemporalSteps();
    RegisterEraseStep();
    RegisterRemovalSteps();
    RegisterFilterSteps();

    InstallCanvasReplay();
}

}  // namespace processing
