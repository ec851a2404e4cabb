#include "export/gui/ExportWindows.h"

#include "view/gui/CWindowSet.h"
#include "view/gui/WindowSetup.h"

void RegisterExportWindows(WindowSetup& /*setup*/) {}
