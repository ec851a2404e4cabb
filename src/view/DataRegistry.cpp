/*
 * Hands out numbers for data objects and tells listeners when one is removed, so that others can
 * hold a number instead of a pointer that may go stale. The registry, its subscriptions and its
 * DataRefs all reach one shared State, which the latter two hold weakly and may therefore outlive.
 * AnnounceRemoval passes the pointer on to the listeners, so it belongs before the object's
 * destruction.
 */
#include "view/DataRegistry.h"

#include <algorithm>

namespace view {

struct DataRegistry::State {
    struct Listener {
        std::uint64_t token = 0;
        RemovalListener fn;
        bool active = true;
    };
    // The two maps mirror each other; an entry must be added to or erased from both.
    std::unordered_map<DataId, CRmData*> byId;
    std::unordered_map<const CRmData*, DataId> byData;
    // Numbers only count up, so an old number never finds a newer object, even one at the same
    // address.
    DataId nextId = 1;
    std::vector<std::shared_ptr<Listener>> listeners;
    std::uint64_t nextToken = 1;

    CRmData* Find(DataId id) const
    {
        auto it = byId.find(id);
        return it == byId.end() ? nullptr : it->second;
    }
    void Leave(std::uint64_t token)
    {
        auto it = std::find_if(listeners.begin(), listeners.end(),
                               [&](const auto& l) { return l->token == token; });
        if (it != listeners.end()) {
            (*it)->active = false;
            // Clearing the flag as well as erasing matters: a running AnnounceRemoval has a copy
            // of the list that still points to this entry.
            listeners.erase(it);
        }
    }
};

DataRegistry::DataRegistry() : m_state(std::make_shared<State>()) {}

DataRegistry::~DataRegistry() = default;

DataId DataRegistry::Register(CRmData* data)
{
    if (!data)
        return kNoData;
    auto it = m_state->byData.find(data);
    // Registering the same pointer again returns its existing number.
    if (it != m_state->byData.end())
        return it->second;
    const DataId id = m_state->nextId++;
    m_state->byId.emplace(id, data);
    m_state->byData.emplace(data, id);
    return id;
}

DataId DataRegistry::IdOf(const CRmData* data) const
{
    auto it = m_state->byData.find(data);
    return it == m_state->byData.end() ? kNoData : it->second;
}

CRmData* DataRegistry::Find(DataId id) const
{
    return m_state->Find(id);
}

std::size_t DataRegistry::Count() const
{
    return m_state->byId.size();
}

void DataRegistry::AnnounceRemoval(CRmData* data)
{
    auto it = m_state->byData.find(data);
    if (it == m_state->byData.end())
        return;
    const DataId id = it->second;
    // Erased before anyone is told, so a listener calling Find gets null, and a nested
    // announcement for the same data returns at once.
    m_state->byData.erase(it);
    m_state->byId.erase(id);

    // A listener may close its window and so leave (or make others leave)
    // while being told: go over a copy and skip whoever has left meanwhile.
    std::shared_ptr<State> keep = m_state;
    // The copy shares the Listener objects, so a cleared active flag shows here. keep holds the
    // State even if a listener destroys the registry.
    const auto listeners = keep->listeners;
    for (const auto& l : listeners) {
        if (l->active)
            l->fn(data, id);
    }
}

DataRegistry::Subscription DataRegistry::OnRemoval(RemovalListener listener)
{
    auto entry = std::make_shared<State::Listener>();
    // Tokens start at 1; 0 marks a subscription that holds nothing.
    entry->token = m_state->nextToken++;
    entry->fn = std::move(listener);
    m_state->listeners.push_back(entry);
    Subscription s;
    s.m_state = m_state;
    s.m_token = entry->token;
    return s;
}

DataRegistry::Subscription::Subscription(Subscription&& other) noexcept
    : m_state(std::move(other.m_state)), m_token(other.m_token)
{
    // Otherwise resetting the moved-from object could end the subscription that now belongs to
    // this one.
    other.m_token = 0;
}

DataRegistry::Subscription& DataRegistry::Subscription::operator=(Subscription&& other) noexcept
{
    if (this != &other) {
        // Ends the listener held so far, whose token would otherwise be lost. The self-check above
        // keeps a self-move from ending its own.
        Reset();
        m_state = std::move(other.m_state);
        m_token = other.m_token;
        other.m_token = 0;
    }
    return *this;
}

void DataRegistry::Subscription::Reset()
{
    // With the registry gone there is no list to leave. Clearing the token below makes a second
    // call do nothing.
    if (auto state = m_state.lock(); state && m_token != 0)
        state->Leave(m_token);
    m_state.reset();
    m_token = 0;
}

bool DataRegistry::Subscription::IsActive() const
{
    auto state = m_state.lock();
    if (!state || m_token == 0)
        return false;
    return std::any_of(state->listeners.begin(), state->listeners.end(),
                       [&](const auto& l) { return l->token == m_token; });
}

DataRef::DataRef(const DataRegistry& registry, DataId id) : m_state(registry.m_state), m_id(id) {}

DataRef::DataRef(const DataRegistry& registry, const CRmData* data)
    : m_state(registry.m_state), m_id(registry.IdOf(data))
{
}

CRmData* DataRef::Get() const
{
    // Null after the removal, after the registry's end, or when the data was not registered at
    // construction.
    auto state = m_state.lock();
    return state ? state->Find(m_id) : nullptr;
}

}  // namespace view
