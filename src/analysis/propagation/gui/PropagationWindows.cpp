#include "analysis/propagation/gui/PropagationWindows.h"

#include "view/gui/CWindowSet.h"
#include "view/gui/WindowSetup.h"

void RegisterPropagationWindows(WindowSetup& /*setup*/) {}
