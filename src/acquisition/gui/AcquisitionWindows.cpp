/*
 * Creates the recording window and the sequencer window and hands each to the window set as a
 * unique_ptr; only the first is given the camera.
 */
#include "acquisition/gui/AcquisitionWindows.h"

#include "acquisition/Hx02Camera.h"
#include "acquisition/gui/CDlgAcquis.h"
#include "acquisition/gui/CDlgAcquisAuto.h"
#include "view/gui/CWindowSet.h"
#include "view/gui/WindowSetup.h"

void RegisterAcquisitionWindows(WindowSetup& setup)
{
    // Opened from the Acquisition page (TheAcquisitionWindow()).
    setup.windows.Add(std::make_unique<CDlgAcquis>(setup.doc, setup.parent, TheCamera()));
    setup.windows.Add(std::make_unique<CDlgAcquisAuto>(setup.doc, setup.parent));
}
