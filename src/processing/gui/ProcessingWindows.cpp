#include "processing/gui/ProcessingWindows.h"

#include "view/gui/CWindowSet.h"
#include "view/gui/WindowSetup.h"

void RegisterProcessingWindows(WindowSetup& /*setup*/) {}
