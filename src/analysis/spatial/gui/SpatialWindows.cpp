#include "analysis/spatial/gui/SpatialWindows.h"

#include "view/gui/CWindowSet.h"
#include "view/gui/WindowSetup.h"

void RegisterSpatialWindows(WindowSetup& /*setup*/) {}
