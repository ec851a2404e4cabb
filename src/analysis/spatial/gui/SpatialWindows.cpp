#include "analysis/spatial/gui/SpatialWindows.h"

#include "analysis/spatial/gui/CDlgLabelingTest.h"
#include "app/CommandTable.h"
#include "view/gui/CWindowSet.h"
#include "view/gui/WindowSetup.h"

#include <memory>

void RegisterSpatialWindows(WindowSetup& setup)
{
    setup.windows.AddWithCommand(ID_SHOW_CELL_COUNT,
                                 std::make_unique<CDlgLabelingTest>(setup.doc, setup.parent));
}
