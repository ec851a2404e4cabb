/*
 * Keeps the modeless windows alive between openings and connects them to the document. A window
 * enters through AddWindow, which routes its closed message to a handler that destroys it, and may
 * then get an opening command or a place among the followers. The handlers, commands and followers
 * hold plain pointers or references to the windows, which works because m_windows gives up its
 * objects only in the destructor.
 */
#include "view/gui/CWindowSet.h"

#include "view/CTarqoDoc.h"

CWindowSet::CWindowSet(CTarqoDoc& doc) : m_doc(doc) {}

CWindowSet::~CWindowSet()
{
    // The order matters: helpers go first, then the windows close while their handlers are still
    // installed. The handlers are removed before the objects are deleted because they hold raw
    // pointers to them.
    m_helpers.clear();
    DestroyAll();
    for (const auto& w : m_windows)
        if (w->ClosedMessage() != 0)
            m_doc.SetMessageHandler(w->ClosedMessage(), {});
    m_windows.clear();
}

void CWindowSet::AddWindow(std::unique_ptr<CModelessWindow> window)
{
    CModelessWindow* w = window.get();
    w->SetOwner(m_doc.HubId());
    // A closed message of 0 means that there is nothing to route. A handler already installed for
    // the message is left in place.
    if (w->ClosedMessage() != 0 && !m_doc.HasMessageHandler(w->ClosedMessage())) {
        m_doc.SetMessageHandler(w->ClosedMessage(), [w](const view::PrivateMessage&) {
            w->DestroyWindow();
            return std::intptr_t(0);
        });
    }
    m_windows.push_back(std::move(window));
}

void CWindowSet::BindOpenCommand(CommandId command, CModelessWindow& window)
{
    m_commands.emplace_back(&window, command);
    m_doc.Commands().Add(
        command, [this, &window] { OpenOnCurrent(window); },
        [this] { return m_doc.GetCurrentData() != nullptr; });
}

CommandId CWindowSet::OpenCommand(const CModelessWindow& window) const
{
    for (const auto& [w, command] : m_commands)
        if (w == &window)
            return command;
    return 0;
}

bool CWindowSet::OpenOnCurrent(CModelessWindow& window)
{
    CRmData* current = m_doc.GetCurrentData();
    if (!current || window.IsOpen())
        return false;
    window.SetData(current);
    return window.Create();
}

bool CWindowSet::OpenOrHandCurrent(CModelessWindow& window)
{
    CRmData* current = m_doc.GetCurrentData();
    if (!current)
        return false;
    if (window.IsOpen()) {
        window.SetData(current);
        return true;
    }
    return OpenOnCurrent(window);
}

void CWindowSet::Follow(FollowGroup group, CModelessWindow& window, TakeCurrent take)
{
    m_followers.push_back({group, &window, std::move(take)});
}

int CWindowSet::PassCurrent(FollowGroup group)
{
    // The return value counts only the open windows of the group, so 0 can mean no measurement, no
    // follower or none open.
    CRmData* current = m_doc.GetCurrentData();
    // The map windows take "no measurement" as well; the others keep theirs.
    if (!current && group != FollowGroup::MapWindows)
        return 0;
    int n = 0;
    for (const Follower& f : m_followers) {
        if (f.group != group || !f.window->IsOpen())
            continue;
        if (f.take)
            f.take(current);
        else
            f.window->SetData(current);
        ++n;
    }
    return n;
}

bool CWindowSet::DestroyByClosedMessage(std::uint32_t message)
{
    bool any = false;
    for (const auto& w : m_windows) {
        if (w->ClosedMessage() == message && w->IsOpen()) {
            w->DestroyWindow();
            any = true;
        }
    }
    return any;
}

// Stops at the first open window that matches both values, whereas the form without wParam
// destroys every match.
bool CWindowSet::DestroyByClosedMessage(std::uint32_t message, std::intptr_t wParam)
{
    for (const auto& w : m_windows) {
        if (w->ClosedMessage() == message && w->ClosedW() == wParam && w->IsOpen()) {
            w->DestroyWindow();
            return true;
        }
    }
    return false;
}

void CWindowSet::DestroyAll()
{
    // Closed windows get the call too, so DestroyWindow has to tolerate a window that is not open.
    for (const auto& w : m_windows) w->DestroyWindow();
}
