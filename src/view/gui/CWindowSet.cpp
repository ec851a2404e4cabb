#include "view/gui/CWindowSet.h"

#include "view/CTarqoDoc.h"

CWindowSet::CWindowSet(CTarqoDoc& doc) : m_doc(doc) {}

CWindowSet::~CWindowSet()
{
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
    if (w->ClosedMessage() != 0) {
        m_doc.SetMessageHandler(w->ClosedMessage(), [w](const view::PrivateMessage&) {
            w->DestroyWindow();
            return std::intptr_t(0);
        });
    }
    m_windows.push_back(std::move(window));
}

void CWindowSet::BindOpenCommand(CommandId command, CModelessWindow& window)
{
    m_doc.Commands().Add(
        command, [this, &window] { OpenOnCurrent(window); },
        [this] { return m_doc.GetCurrentData() != nullptr; });
}

bool CWindowSet::OpenOnCurrent(CModelessWindow& window)
{
    CRmData* current = m_doc.GetCurrentData();
    if (!current || window.IsOpen())
        return false;
    window.SetData(current);
    return window.Create();
}

void CWindowSet::DestroyAll()
{
    for (const auto& w : m_windows) w->DestroyWindow();
}
