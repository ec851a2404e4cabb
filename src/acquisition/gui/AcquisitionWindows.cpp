#include "acquisition/gui/AcquisitionWindows.h"

#include "view/gui/CWindowSet.h"
#include "view/gui/WindowSetup.h"

void RegisterAcquisitionWindows(WindowSetup& /*setup*/) {}
