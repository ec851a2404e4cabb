#include "analysis/activation/gui/ActivationWindows.h"

#include "analysis/activation/gui/CDlgAPD.h"
#include "analysis/activation/gui/CDlgAPD2.h"
#include "analysis/activation/gui/CDlgActivationMap.h"
#include "app/CommandTable.h"
#include "platform/MessageReport.h"
#include "view/CTarqoDoc.h"
#include "view/gui/CWindowSet.h"
#include "view/gui/WindowSetup.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

#include <memory>

void RegisterActivationWindows(WindowSetup& setup)
{
    auto& map = setup.windows.AddWithCommand(
        ID_SHOW_ACTIVATION_MAP, std::make_unique<CDlgActivationMap>(setup.doc, setup.parent));
    setup.windows.Follow(FollowGroup::MapWindows, map);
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
    // The single-beat APD window asks the dV/dt question first ("Cancel" opens nothing).
    CDlgAPD& apd = setup.windows.Add(std::make_unique<CDlgAPD>(setup.doc, setup.parent));
    CWindowSet& windows = setup.windows;
    CTarqoDoc& apdDoc = setup.doc;
    apdDoc.Commands().Add(
        ID_SHOW_APD_SINGLE,
        [&apd, &windows, &apdDoc] {
            if (!apdDoc.GetCurrentData() || apd.IsOpen())
                return;
            const msg::Answer a = msg::Show(kApdDvdtQuestion, msg::Buttons::YesNoCancel,
                                            std::nullopt, msg::Icon::Question);
            if (a == msg::Answer::Cancel)
                return;
            apd.SetDvdtAnswer(a == msg::Answer::Yes);
            windows.OpenOnCurrent(apd);
        },
        [&apdDoc, &apd] { return apdDoc.GetCurrentData() != nullptr && !apd.IsOpen(); });
    // An open multi-beat APD window takes the new current measurement as it
    // is, without starting again; its reload builds the tables for it.
    CDlgAPD2& apd2 = setup.windows.Add(std::make_unique<CDlgAPD2>(setup.doc, setup.parent));
    apdDoc.Commands().Add(
        ID_SHOW_APD_MULTI,
        [&apd2, &windows, &apdDoc] {
            if (apd2.IsOpen())
                apd2.TakeMeasurement(apdDoc.GetCurrentData());
            else
                windows.OpenOnCurrent(apd2);
        },
        [&apdDoc] { return apdDoc.GetCurrentData() != nullptr; });
}
