/*
 * Checks how DataRegistry hands out ids for measurements, resolves them until removal and tells
 * subscribers about a removal. Register ties an address to an id, and a DataRef made from either
 * stops resolving once the entry is gone. AnnounceRemoval first drops the entry and then calls the
 * OnRemoval callbacks in the order they subscribed. A callback stays attached only while its
 * Subscription is held, so the tests keep these in locals. The registry itself may be destroyed
 * before its subscriptions and refs.
 */
#include "view/DataRegistry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using view::DataId;
using view::DataRef;
using view::DataRegistry;
using view::kNoData;

// The registry never looks inside a measurement: stand-ins with distinct
// addresses do.
struct FakeData {
    int tag = 0;
};
CRmData* AsData(FakeData& d)
{
    // The result is only an address to compare: it may be cast back to FakeData but never used as
    // a CRmData.
    return reinterpret_cast<CRmData*>(&d);
}

TEST(DataRegistry, IdsResolveUntilRemovalAndAreNeverReused)
{
    DataRegistry reg;
    FakeData a, b;
    const DataId ia = reg.Register(AsData(a));
    const DataId ib = reg.Register(AsData(b));
    EXPECT_NE(ia, kNoData);
    EXPECT_NE(ia, ib);
    EXPECT_EQ(reg.Register(AsData(a)), ia);  // registering again keeps the id
    EXPECT_EQ(reg.Register(nullptr), kNoData);
    EXPECT_EQ(reg.Find(ia), AsData(a));
    EXPECT_EQ(reg.IdOf(AsData(b)), ib);
    EXPECT_EQ(reg.Count(), 2u);

    reg.AnnounceRemoval(AsData(a));
    EXPECT_EQ(reg.Find(ia), nullptr);
    EXPECT_EQ(reg.IdOf(AsData(a)), kNoData);
    EXPECT_EQ(reg.Find(ib), AsData(b));
    // A new measurement at the same address is a new measurement.
    const DataId again = reg.Register(AsData(a));
    EXPECT_NE(again, ia);
    EXPECT_EQ(reg.Find(ia), nullptr);
    EXPECT_EQ(reg.Find(kNoData), nullptr);
    EXPECT_EQ(reg.Find(999), nullptr);
}

TEST(DataRegistry, EveryWindowIsToldBeforeTheDeletion)
{
    DataRegistry reg;
    FakeData a, b;
    const DataId ia = reg.Register(AsData(a));
    reg.Register(AsData(b));
    std::vector<std::string> log;
    DataRef held(reg, ia);
    auto s1 = reg.OnRemoval([&](CRmData* d, DataId id) {
        log.push_back("first " + std::to_string(id));
        // Still alive, but no longer resolvable through the registry.
        EXPECT_EQ(d, AsData(a));
        EXPECT_EQ(reinterpret_cast<FakeData*>(d)->tag, 7);
        EXPECT_EQ(reg.Find(id), nullptr);
        EXPECT_FALSE(held);
    });
    auto s2 = reg.OnRemoval([&](CRmData*, DataId) { log.push_back("second"); });
    a.tag = 7;
    EXPECT_TRUE(held);
    reg.AnnounceRemoval(AsData(a));
    const std::vector<std::string> expected = {"first " + std::to_string(ia), "second"};
    EXPECT_EQ(log, expected);
    // An unregistered measurement is not announced.
    log.clear();
    FakeData stranger;
    reg.AnnounceRemoval(AsData(stranger));
    // Already removed above, so a second announcement must be as silent as that for a stranger.
    reg.AnnounceRemoval(AsData(a));
    EXPECT_TRUE(log.empty());
}

TEST(DataRegistry, WindowsMayLeaveOrJoinWhileBeingTold)
{
    DataRegistry reg;
    FakeData a, b;
    reg.Register(AsData(a));
    reg.Register(AsData(b));
    std::vector<std::string> log;
    DataRegistry::Subscription third;
    DataRegistry::Subscription late;
    // The first window closes itself and the third one (say, its child).
    auto first = std::make_unique<DataRegistry::Subscription>();
    *first = reg.OnRemoval([&](CRmData*, DataId) {
        log.push_back("first");
        // Destroys the subscription whose callback is running. The lambda goes on using its
        // captures afterwards, so the registry must keep the callable alive until it returns.
        first.reset();
        third.Reset();
        late = reg.OnRemoval([&](CRmData*, DataId) { log.push_back("late"); });
    });
    auto second = reg.OnRemoval([&](CRmData*, DataId) { log.push_back("second"); });
    third = reg.OnRemoval([&](CRmData*, DataId) { log.push_back("third"); });
    reg.AnnounceRemoval(AsData(a));
    // The third was ended before its turn and must be skipped; the late one joined during the
    // round and hears only of the next removal.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    log.clear();
    reg.AnnounceRemoval(AsData(b));
    EXPECT_EQ(log, (std::vector<std::string>{"second", "late"}));
}

TEST(DataRegistry, SubscriptionsAndRefsOutliveTheRegistry)
{
    FakeData a;
    DataRegistry::Subscription s;
    DataRef ref;
    {
        DataRegistry reg;
        reg.Register(AsData(a));
        s = reg.OnRemoval([](CRmData*, DataId) {});
        ref = DataRef(reg, AsData(a));
        EXPECT_TRUE(s.IsActive());
        EXPECT_EQ(ref.Get(), AsData(a));
        // A measurement the registry does not know gives an empty ref.
        FakeData other;
        EXPECT_FALSE(DataRef(reg, AsData(other)));
    }
    // The registry is gone here, so neither object may reach into it: the subscription reports
    // inactive, and the ref gives null although the measurement itself still exists.
    EXPECT_FALSE(s.IsActive());
    EXPECT_EQ(ref.Get(), nullptr);
    s.Reset();  // harmless
    DataRegistry::Subscription moved = std::move(s);
    EXPECT_FALSE(moved.IsActive());
}

TEST(DataRegistry, LeavingEndsTheMessages)
{
    DataRegistry reg;
    FakeData a;
    reg.Register(AsData(a));
    int calls = 0;
    {
        auto s = reg.OnRemoval([&](CRmData*, DataId) { ++calls; });
        auto moved = std::move(s);
        // After a move only the new owner holds the registration. Both objects go out of scope
        // before the removal, so no call may arrive.
        EXPECT_FALSE(s.IsActive());
        EXPECT_TRUE(moved.IsActive());
    }
    reg.AnnounceRemoval(AsData(a));
    EXPECT_EQ(calls, 0);
}

}  // namespace
