/*
 * Keeps one entry per open window, tying a measurement's registry id to the window and to the hub
 * registration through which its close is reported. OpenWindow builds the entry and shows the
 * window; the closed message reaches the entry, which passes itself to Closed. Closed moves the
 * entry from the open list to the retired list, and a zero timer deletes it later.
 */
#include "analysis/frequency/gui/PerDataWindows.h"

#include "view/CTarqoDoc.h"

#include <QTimer>

struct PerDataWindowsBase::Entry : view::PrivateMessageReceiver {
    PerDataWindowsBase* owner = nullptr;
    view::DataId data = view::kNoData;
    std::unique_ptr<CModelessWindow> window;
    std::unique_ptr<view::ReceiverRegistration> registration;

    std::intptr_t OnPrivateMessage(const view::PrivateMessage& message) override
    {
        if (window && message.message == window->ClosedMessage())
            owner->Closed(this);
        return 0;
    }
};

PerDataWindowsBase::PerDataWindowsBase(CTarqoDoc& doc, Factory factory)
    : m_doc(doc), m_factory(std::move(factory))
{
}

PerDataWindowsBase::~PerDataWindowsBase()
{
    for (auto& e : m_entries)
        e->window->DestroyWindow();
}

CModelessWindow* PerDataWindowsBase::FindWindow(const CRmData* data) const
{
    // Entries hold ids, so a measurement without one has no window to find.
    const view::DataId id = m_doc.Registry().IdOf(data);
    if (id == view::kNoData)
        return nullptr;
    for (const auto& e : m_entries)
        if (e->data == id)
            return e->window.get();
    return nullptr;
}

CModelessWindow* PerDataWindowsBase::OpenWindow(
    CRmData* data, const std::function<void(CModelessWindow&)>& prepare)
{
    if (!data || FindWindow(data))
        return nullptr;
    auto e = std::make_unique<Entry>();
    e->owner = this;
    e->data = m_doc.Registry().Register(data);
    e->window = m_factory();
    e->registration = std::make_unique<view::ReceiverRegistration>(m_doc.Hub(), e.get());
    e->window->SetOwner(e->registration->Id());
    e->window->SetData(data);
    if (prepare)
        prepare(*e->window);
    CModelessWindow* w = e->window.get();
    // The entry is listed before Create, so that a close during Create would already find it; w
    // stays valid across the move.
    m_entries.push_back(std::move(e));
    w->Create();
    return w;
}

void PerDataWindowsBase::Closed(Entry* entry)
{
    // The window told its keeper from inside its own close: it is destroyed
    // now and deleted once that close has returned.
    entry->window->DestroyWindow();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it->get() == entry) {
            m_retired.push_back(std::move(*it));
            m_entries.erase(it);
            break;
        }
    // The timer's context is a member, so a pending call is dropped when the keeper is destroyed
    // first.
    QTimer::singleShot(0, &m_timerContext, [this] { DeleteRetired(); });
}

void PerDataWindowsBase::DeleteRetired()
{
    m_retired.clear();
}
