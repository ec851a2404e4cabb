// The lifetime rule of measurements for every window of the suite.
//
// The view registers each measurement it takes onto the canvas and gets a
// DataId for it. Whatever may outlive the measurement - a queued message, a
// window that was opened with it - keeps the DataId (or a DataRef), never the
// pointer, and resolves it when it needs the measurement: after a deletion it
// resolves to null.
//
// Before the view deletes a measurement it calls AnnounceRemoval: the id stops
// resolving, and every window that joined with OnRemoval is told, while the
// measurement still exists, so that it closes or lets go of it.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class CRmData;

namespace view {

// Identifies one measurement for as long as the program runs; ids are never
// reused. 0 is no measurement.
using DataId = std::uint64_t;
inline constexpr DataId kNoData = 0;

class DataRegistry {
    struct State;

public:
    DataRegistry();
    ~DataRegistry();
    DataRegistry(const DataRegistry&) = delete;
    DataRegistry& operator=(const DataRegistry&) = delete;

    // The id of a measurement, registering it on first sight; kNoData for null.
    DataId Register(CRmData* data);
    // The id of a registered measurement; kNoData when it is not registered.
    DataId IdOf(const CRmData* data) const;
    // The measurement of an id; null when it was removed (or never existed).
    CRmData* Find(DataId id) const;
    std::size_t Count() const;

    // Call right before deleting a registered measurement: the id stops
    // resolving, then every listener is called in the order they joined, with
    // the measurement still alive. Listeners may leave or join while being
    // told; one that joins now hears only later removals. Nothing happens for
    // a measurement that is not registered.
    void AnnounceRemoval(CRmData* data);

    // Membership of the removal announcements; leaving is automatic when the
    // subscription goes, also after the registry is gone.
    class Subscription {
    public:
        Subscription() = default;
        ~Subscription() { Reset(); }
        Subscription(Subscription&& other) noexcept;
        Subscription& operator=(Subscription&& other) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        void Reset();
        bool IsActive() const;

    private:
        friend class DataRegistry;
        std::weak_ptr<State> m_state;
        std::uint64_t m_token = 0;
    };
    using RemovalListener = std::function<void(CRmData* data, DataId id)>;
    [[nodiscard]] Subscription OnRemoval(RemovalListener listener);

private:
    friend class DataRef;
    std::shared_ptr<State> m_state;
};

// A window's hold on a measurement: resolves to null once it is removed.
class DataRef {
public:
    DataRef() = default;
    DataRef(const DataRegistry& registry, DataId id);
    // A hold on a registered measurement (none for one that is not registered).
    DataRef(const DataRegistry& registry, const CRmData* data);
    CRmData* Get() const;
    DataId Id() const { return m_id; }
    explicit operator bool() const { return Get() != nullptr; }
    void Reset() { m_id = kNoData; }

private:
    std::weak_ptr<DataRegistry::State> m_state;
    DataId m_id = kNoData;
};

}  // namespace view
