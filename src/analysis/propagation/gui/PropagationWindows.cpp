/*
 * At start-up this builds the propagation windows, hands them to the window set and ties each to
 * its command. The timing map is registered by hand because its command has to work without a
 * measurement too; the other windows go through AddWithCommand. F4 runs the same command as the
 * menu, so both ways share one opening path.
 */
#include "analysis/propagation/gui/PropagationWindows.h"

#include "analysis/propagation/gui/CDlgPeekTimeVector.h"
#include "analysis/propagation/gui/CDlgSlopeMap.h"
#include "analysis/propagation/gui/CDlgTRiseMap.h"
#include "analysis/propagation/gui/CDlgTimeConst.h"
#include "analysis/propagation/gui/CDlgTimeMap.h"
#include "app/CommandTable.h"
#include "view/CTarqoDoc.h"
#include "view/gui/CWindowSet.h"
#include "view/gui/WindowSetup.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

#include <memory>

void RegisterPropagationWindows(WindowSetup& setup)
{
    // The timing map opens with the current measurement, or with none (F4
    // runs the command whatever its state; the menu item needs one).
    auto& timingMap = setup.windows.Add(std::make_unique<CDlgTimeMap>(setup.doc, setup.parent));
    // The reference returned by Add is used from here on, since the set now owns the window; the
    // command below keeps that reference as well.
    setup.windows.Follow(FollowGroup::MapWindows, timingMap);
    {
        CTarqoDoc& doc = setup.doc;
        doc.Commands().Add(
            ID_SHOW_TIMING_MAP,
            [&doc, &timingMap] {
                // An open window keeps its measurement and picture; the command does not reload
                // it.
                if (timingMap.IsOpen())
                    return;
                // The data goes in before Create so that the window already has it while opening;
                // it may be null when F4 started the command.
                timingMap.SetData(doc.GetCurrentData());
                timingMap.Create();
            },
            [&doc] { return doc.GetCurrentData() != nullptr; });
    }
    setup.windows.AddWithCommand(ID_SHOW_TIME_CONST,
                                 std::make_unique<CDlgTimeConst>(setup.doc, setup.parent));
    setup.windows.AddWithCommand(ID_SHOW_SLOPE_MAP,
                                 std::make_unique<CDlgSlopeMap>(setup.doc, setup.parent));
    setup.windows.AddWithCommand(ID_SHOW_TRISE_MAP,
                                 std::make_unique<CDlgTRiseMap>(setup.doc, setup.parent));
    setup.windows.AddWithCommand(ID_SHOW_CONDUCTION_VECTOR,
                                 std::make_unique<CDlgPeekTimeVector>(setup.doc, setup.parent));
    // F4 opens the timing map as well.
    if (setup.parent) {
        auto* f4 = new QShortcut(QKeySequence(Qt::Key_F4), setup.parent);
        // F4 acts only while the parent's own top-level window is active.
        f4->setContext(Qt::WindowShortcut);
        CTarqoDoc& doc = setup.doc;
        // Without a current measurement F4 opens the window with none.
        QObject::connect(f4, &QShortcut::activated, setup.parent,
                         [&doc] { doc.Commands().Run(ID_SHOW_TIMING_MAP); });
    }
}
