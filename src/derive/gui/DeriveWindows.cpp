#include "derive/gui/DeriveWindows.h"

#include "view/gui/CWindowSet.h"
#include "view/gui/WindowSetup.h"

void RegisterDeriveWindows(WindowSetup& /*setup*/) {}
