/*
 * Passes one window setup by reference through the folders' registration functions, one after
 * another in the order written, so that they all work on the same object.
 */
#include "falvora/gui/WindowFolders.h"

#include "falvora/gui/AcquisitionCreators.h"
#include "falvora/gui/CalcPageCreators.h"

#include "acquisition/gui/AcquisitionWindows.h"
#include "analysis/activation/gui/ActivationWindows.h"
#include "analysis/frequency/gui/FrequencyWindows.h"
#include "analysis/propagation/gui/PropagationWindows.h"
#include "analysis/spatial/gui/SpatialWindows.h"
#include "derive/gui/DeriveWindows.h"
#include "export/gui/ExportWindows.h"
#include "processing/gui/ProcessingWindows.h"

// One line per folder with windows.
void RegisterWindowFolders(WindowSetup& setup)
{
    RegisterActivationWindows(setup);
    RegisterPropagationWindows(setup);
    RegisterFrequencyWindows(setup);
    RegisterSpatialWindows(setup);
    RegisterProcessingWindows(setup);
    InstallCalcPageCreators(setup);
    RegisterDeriveWindows(setup);
    RegisterExportWindows(setup);
    RegisterAcquisitionWindows(setup);
    // Takes no setup: unlike the calls above, it is not handed the window set being filled here.
    InstallAcquisitionWindowCreators();
}
