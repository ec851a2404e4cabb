#include "analysis/activation/gui/ActivationWindows.h"

#include "view/gui/CWindowSet.h"
#include "view/gui/WindowSetup.h"

void RegisterActivationWindows(WindowSetup& /*setup*/) {}
