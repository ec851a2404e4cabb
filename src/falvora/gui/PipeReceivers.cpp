/*
 * Ties three menu commands to the pipe receivers behind them through one static table, whose rows
 * hold the command, the receiver kind, the application's switch and the receiver itself. Choosing
 * a command flips the switch and then starts or stops the receiver, which is made on first use.
 * What a receiver delivers goes through the hooks to the canvas view's message hub, and the exit
 * hook joins the receivers that were made.
 */
#include "falvora/gui/PipeReceivers.h"

#include "acquisition/PipeReceiver.h"
#include "app/CTarqoApp.h"
#include "falvora/gui/CMainFrame.h"
#include "data/CRmData.h"
#include "view/DataNaming.h"
#include "view/MessageHub.h"
#include "view/PrivateMessages.h"
#include "view/gui/CTarqoView.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <array>
#include <memory>

namespace {

acq::PipeReceiverHooks GuiHooks()
{
    acq::PipeReceiverHooks h;
    // Queued even when the caller is already on the application's thread, so fn runs later from
    // the event loop; without an application object it is dropped.
    h.post = [](std::function<void()> fn) {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
    };
    h.uniqueName = [](const std::string& path) {
        CMainFrame* frame = CMainFrame::MainFrame();
        // Without a view the name comes from the path alone, with no check for uniqueness.
        if (frame && frame->View())
            return frame->View()->MakeUniqueDataName(path);
        return view::DataFileTitle(path);
    };
    // Without a canvas view nobody takes them, and they are freed.
    h.handOver = [](std::unique_ptr<CRmData> first, std::unique_ptr<CRmData> second) {
        CMainFrame* frame = CMainFrame::MainFrame();
        if (!frame || !frame->View())
            return;
        // The shared payload owns both measurements, so they live as long as the message or anyone
        // else holds it.
        auto payload = std::make_shared<view::ReceivedData>();
        payload->first = std::move(first);
        payload->second = std::move(second);
        CTarqoView& v = *frame->View();
        v.Hub().Send(v.HubId(), {WM_DATA_RECEIVED, 0, 0, payload});
    };
    return h;
}

struct Receiver {
    CommandId command;
    acq::ReceiverKind kind;
    std::int32_t CTarqoApp::*acceptSwitch;
    std::unique_ptr<acq::PipeReceiver> receiver;
};

std::array<Receiver, 3>& Receivers()
{
    // Static, so the references to its rows that the bound commands capture stay valid after
    // binding.
    static std::array<Receiver, 3> receivers = {
        Receiver{ID_ACCEPT_SARNEX_DATA, acq::ReceiverKind::Sarnex, &CTarqoApp::m_sarnexReceiverOn, {}},
        Receiver{ID_ACCEPT_HX02_DATA, acq::ReceiverKind::Hx02, &CTarqoApp::m_hx02ReceiverOn, {}},
        Receiver{ID_ACCEPT_HX05_DATA, acq::ReceiverKind::Hx05, &CTarqoApp::m_hx05ReceiverOn, {}},
    };
    return receivers;
}

// The switch turns over; off: the receiver is told to stop; on: it starts.
// After a failed start the switch stays on, and the next choice turns it off.
void Toggle(Receiver& r)
{
    std::int32_t& on = TheApp().*r.acceptSwitch;
    // Any non-zero value counts as on: 0 becomes 1, while 1 or 2 becomes 0.
    on = on ? 0 : 1;
    // Made before the switch is looked at, so a first choice that turns the switch off calls Stop
    // on a receiver never started.
    if (!r.receiver)
        r.receiver = std::make_unique<acq::PipeReceiver>(r.kind, GuiHooks());
    if (on)
        r.receiver->Start();
    else
        r.receiver->Stop();
}

}  // namespace

void BindPipeReceivers(CMainFrame& frame)
{
    for (Receiver& r : Receivers()) {
        frame.Commands().Add(
            r.command, [&r] { Toggle(r); }, {},
            [&r] { return TheApp().*r.acceptSwitch != 0; });
    }
    TheApp().m_hooks.stopPipeReceivers = StopPipeReceivers;
}

void StopPipeReceivers()
{
    for (Receiver& r : Receivers())
        if (r.receiver)
            r.receiver->StopAndJoin();
}
