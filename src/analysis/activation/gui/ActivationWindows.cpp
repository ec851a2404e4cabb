#include "analysis/activation/gui/ActivationWindows.h"

#include "analysis/activation/gui/CDlgActivationMap.h"
#include "app/CommandTable.h"
#include "view/gui/CWindowSet.h"
#include "view/gui/WindowSetup.h"

#include <memory>

void RegisterActivationWindows(WindowSetup& setup)
{
    setup.windows.AddWithCommand(ID_SHOW_ACTIVATION_MAP,
                                 std::make_unique<CDlgActivationMap>(setup.doc, setup.parent));
}
