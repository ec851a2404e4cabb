#include "analysis/frequency/gui/FrequencyWindows.h"

#include "view/gui/CWindowSet.h"
#include "view/gui/WindowSetup.h"

void RegisterFrequencyWindows(WindowSetup& /*setup*/) {}
