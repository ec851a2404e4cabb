#include "analysis/activation/gui/ActivationWindows.h"

#include "analysis/activation/gui/CDlgActivationMap.h"
#include "app/CommandTable.h"
#include "view/CTarqoDoc.h"
#include "view/gui/CWindowSet.h"
#include "view/gui/WindowSetup.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

#include <memory>

void RegisterActivationWindows(WindowSetup& setup)
{
    setup.windows.AddWithCommand(ID_SHOW_ACTIVATION_MAP,
                                 std::make_unique<CDlgActivationMap>(setup.doc, setup.parent));
    // F5 opens the activation map as well (while there is a current measurement).
    if (setup.parent) {
        auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), setup.parent);
        f5->setContext(Qt::WindowShortcut);
        CTarqoDoc& doc = setup.doc;
        QObject::connect(f5, &QShortcut::activated, setup.parent, [&doc] {
            if (doc.Commands().Query(ID_SHOW_ACTIVATION_MAP).enabled)
                doc.Commands().Run(ID_SHOW_ACTIVATION_MAP);
        });
    }
}
