// The private message delivery needs the GUI thread's event loop.
#include "support/GuiWait.h"
#include "view/DataRegistry.h"
#include "view/MessageHub.h"
#include "view/PrivateMessages.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// One namespace for the whole file: the test program compiles its files in
// one unity batch, and this file's helpers share names with others'.
namespace messagehubtest {

namespace {

using view::DataId;
using view::DataRegistry;
using view::MessageHub;
using view::PrivateMessage;
using view::PrivateMessageReceiver;
using view::ReceiverId;
using view::ReceiverRegistration;

void ProcessEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Processes the GUI thread's events until the condition holds (or 5 s pass).
bool PumpUntil(const std::function<bool()>& pred)
{
    return guitest::WaitFor(pred, 5000);
}

// Waits up to 5 s for the flag while the GUI thread handles nothing; true
// when it was set so. Otherwise the events are processed until it is set, to
// end the test instead of hanging.
bool SetWithoutEvents(const std::atomic<bool>& flag)
{
    for (int i = 0; i < 5000 && !flag; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (flag)
        return true;
    PumpUntil([&] { return flag.load(); });
    return false;
}

class Recorder : public PrivateMessageReceiver {
public:
    std::intptr_t OnPrivateMessage(const PrivateMessage& m) override
    {
        log.push_back(m.message);
        wParams.push_back(m.wParam);
        onGuiThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
        if (handler)
            return handler(m);
        return static_cast<std::intptr_t>(m.wParam * 10);
    }
    std::vector<std::uint32_t> log;
    std::vector<std::intptr_t> wParams;
    std::vector<bool> onGuiThread;
    std::function<std::intptr_t(const PrivateMessage&)> handler;
};

TEST(MessageHub, SentOnTheGuiThreadIsHandledAtOnce)
{
    MessageHub hub;
    Recorder view;
    ReceiverRegistration reg(hub, &view);
    const auto r = hub.Send(reg.Id(), {WM_EXTRACTION_CLOSED, 2, 0, nullptr});
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, 20);
    EXPECT_EQ(view.log, std::vector<std::uint32_t>{WM_EXTRACTION_CLOSED});
    EXPECT_FALSE(hub.Send(12345, {WM_EXTRACTION_CLOSED, 2, 0, nullptr}).has_value());
}

TEST(MessageHub, PostedIsHandledAfterTheSenderReturnsInOrder)
{
    MessageHub hub;
    Recorder view;
    ReceiverRegistration reg(hub, &view);
    // A handler that posts and sends: the sent one is handled inside it, the
    // posted ones after it has returned, in the order queued.
    view.handler = [&](const PrivateMessage& m) -> std::intptr_t {
        if (m.message == WM_WAVE_OF_ROI_APPLY) {
            EXPECT_TRUE(hub.Post(reg.Id(), {WM_WAVE_OF_ROI_CLOSED, 1, 0, nullptr}));
            EXPECT_TRUE(hub.Post(reg.Id(), {WM_3D_VIEW_CLOSED, 2, 0, nullptr}));
            hub.Send(reg.Id(), {WM_DF_MAP_CLOSED, 3, 0, nullptr});
            EXPECT_EQ(view.log.back(), WM_DF_MAP_CLOSED);
        }
        return 0;
    };
    hub.Send(reg.Id(), {WM_WAVE_OF_ROI_APPLY, 0, 0, nullptr});
    EXPECT_EQ(view.log.size(), 2u);
    ProcessEvents();
    const std::vector<std::uint32_t> expected = {WM_WAVE_OF_ROI_APPLY, WM_DF_MAP_CLOSED,
                                                 WM_WAVE_OF_ROI_CLOSED, WM_3D_VIEW_CLOSED};
    EXPECT_EQ(view.log, expected);
}

TEST(MessageHub, QueuedMessagesToAGoneWindowAreDropped)
{
    MessageHub hub;
    Recorder stays;
    ReceiverRegistration staysReg(hub, &stays);
    auto window = std::make_unique<Recorder>();
    auto windowReg = std::make_unique<ReceiverRegistration>(hub, window.get());
    const ReceiverId windowId = windowReg->Id();
    EXPECT_TRUE(hub.Post(windowId, {WM_COLOR_TABLE_EDIT_CLOSED, 1, 0, nullptr}));
    EXPECT_TRUE(hub.Post(staysReg.Id(), {WM_COLOR_TABLE_APPLIED, 0, 0, nullptr}));
    windowReg.reset();
    window.reset();  // freed before the queue is handled
    ProcessEvents();
    EXPECT_EQ(stays.log, std::vector<std::uint32_t>{WM_COLOR_TABLE_APPLIED});
    EXPECT_FALSE(hub.IsRegistered(windowId));
    // The id is not handed out again.
    Recorder next;
    ReceiverRegistration nextReg(hub, &next);
    EXPECT_NE(nextReg.Id(), windowId);
}

TEST(MessageHub, QueuedMessageCarriesAMeasurementThatMayBeDeleted)
{
    // WM_MERGE_EXIT is posted with the base measurement; the view deletes that
    // measurement before the message is handled.
    MessageHub hub;
    DataRegistry data;
    int measurement = 0;  // a stand-in: the registry never looks inside
    CRmData* base = reinterpret_cast<CRmData*>(&measurement);
    const DataId id = data.Register(base);
    Recorder view;
    ReceiverRegistration reg(hub, &view);
    std::vector<CRmData*> resolved;
    view.handler = [&](const PrivateMessage& m) -> std::intptr_t {
        resolved.push_back(data.Find(static_cast<DataId>(m.lParam)));
        return 0;
    };
    hub.Post(reg.Id(), {WM_MERGE_EXIT, 1, static_cast<std::intptr_t>(id), nullptr});
    hub.Post(reg.Id(), {WM_MERGE_PARAMS_CHANGED, 1, static_cast<std::intptr_t>(id), nullptr});
    ProcessEvents();
    ASSERT_EQ(resolved.size(), 2u);
    EXPECT_EQ(resolved[0], base);
    hub.Post(reg.Id(), {WM_MERGE_EXIT, 1, static_cast<std::intptr_t>(id), nullptr});
    data.AnnounceRemoval(base);
    ProcessEvents();
    ASSERT_EQ(resolved.size(), 3u);
    EXPECT_EQ(resolved[2], nullptr);
}

// Stand-in of a received measurement that counts its lifetime.
struct Tracked {
    explicit Tracked(std::atomic<int>& alive) : alive(alive) { ++alive; }
    ~Tracked() { --alive; }
    std::atomic<int>& alive;
};
struct Received {
    std::unique_ptr<Tracked> first, second;
};

TEST(MessageHub, SendFromAnotherThreadWaitsForTheGuiThread)
{
    MessageHub hub;
    Recorder view;
    ReceiverRegistration reg(hub, &view);
    std::atomic<int> alive{0};
    std::vector<std::unique_ptr<Tracked>> canvas;  // what the view took
    view.handler = [&](const PrivateMessage& m) -> std::intptr_t {
        auto* r = static_cast<Received*>(m.payload.get());
        canvas.push_back(std::move(r->first));
        if (r->second)
            canvas.push_back(std::move(r->second));
        return 0;
    };
    std::atomic<bool> returned{false};
    std::optional<std::intptr_t> result;
    std::thread receiver([&] {
        auto payload = std::make_shared<Received>();
        payload->first = std::make_unique<Tracked>(alive);
        payload->second = std::make_unique<Tracked>(alive);
        result = hub.Send(reg.Id(), {WM_DATA_RECEIVED, 0, 0, payload});
        returned = true;
    });
    // The receiver waits: nothing is handled until the GUI thread runs.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned);
    EXPECT_TRUE(view.log.empty());
    EXPECT_TRUE(PumpUntil([&] { return returned.load(); }));
    receiver.join();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, 0);
    ASSERT_EQ(view.onGuiThread.size(), 1u);
    EXPECT_TRUE(view.onGuiThread[0]);
    // Both measurements now belong to the view; the payload is empty.
    EXPECT_EQ(canvas.size(), 2u);
    EXPECT_EQ(alive, 2);
    canvas.clear();
    EXPECT_EQ(alive, 0);
}

TEST(MessageHub, ShutdownReleasesAWaitingSenderWithAFailure)
{
    std::atomic<int> alive{0};
    Recorder view;
    std::atomic<bool> returned{false};
    std::optional<std::intptr_t> result{42};
    std::thread receiver;
    {
        MessageHub hub;
        ReceiverRegistration reg(hub, &view);
        std::promise<void> sending;
        receiver = std::thread([&] {
            auto payload = std::make_shared<Received>();
            payload->first = std::make_unique<Tracked>(alive);
            sending.set_value();
            result = hub.Send(reg.Id(), {WM_DATA_RECEIVED, 0, 0, payload});
            // The send failed: the measurement is still the receiver's (in
            // its payload) and goes with it.
            EXPECT_TRUE(payload->first != nullptr);
            returned = true;
        });
        sending.get_future().wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        // The GUI thread is closing the program and never handles the message.
        hub.BeginShutdown();
        // No deadlock: the sender is released without the event loop running.
        EXPECT_TRUE(SetWithoutEvents(returned));
        receiver.join();
        EXPECT_FALSE(result.has_value());
        EXPECT_TRUE(hub.IsShuttingDown());
        // The event loop still runs once: the abandoned message is not handled.
        ProcessEvents();
        EXPECT_TRUE(view.log.empty());
        // Sends and posts from other threads now fail at once.
        std::thread late([&] {
            EXPECT_FALSE(hub.Send(reg.Id(), {WM_DATA_RECEIVED, 0, 0, nullptr}).has_value());
            EXPECT_FALSE(hub.Post(reg.Id(), {WM_DATA_RECEIVED, 0, 0, nullptr}));
        });
        late.join();
        // The windows of the GUI thread still talk to the view while closing.
        EXPECT_TRUE(hub.Send(reg.Id(), {WM_APD_CLOSED, 1, 0, nullptr}).has_value());
    }
    EXPECT_EQ(alive, 0);
}

TEST(MessageHub, HubGoingAwayDropsQueuedMessages)
{
    Recorder view;
    std::atomic<bool> returned{false};
    std::optional<std::intptr_t> result{1};
    std::thread receiver;
    {
        MessageHub hub;
        ReceiverRegistration reg(hub, &view);
        hub.Post(reg.Id(), {WM_3D_VIEW_CLOSED, 0, 0, nullptr});
        std::promise<void> sending;
        receiver = std::thread([&, id = reg.Id(), h = &hub] {
            sending.set_value();
            result = h->Send(id, {WM_DATA_RECEIVED, 0, 0, nullptr});
            returned = true;
        });
        sending.get_future().wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        // The program's exit: shutdown first, then the receiver threads
        // stop, then the hub goes with the messages still queued.
        hub.BeginShutdown();
        EXPECT_TRUE(SetWithoutEvents(returned));
        receiver.join();
    }
    EXPECT_TRUE(returned);
    EXPECT_FALSE(result.has_value());
    ProcessEvents();
    EXPECT_TRUE(view.log.empty());
}

TEST(MessageHub, ManyThreadsSendingConcurrently)
{
    MessageHub hub;
    Recorder view;
    ReceiverRegistration reg(hub, &view);
    constexpr int kThreads = 4;
    constexpr int kEach = 50;
    std::atomic<int> done{0};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                const std::intptr_t w = t * 1000 + i;
                auto r = hub.Send(reg.Id(), {WM_DATA_RECEIVED, w, 0, nullptr});
                if (!r || *r != w * 10)
                    ++failures;
            }
            ++done;
        });
    }
    EXPECT_TRUE(PumpUntil([&] { return done.load() == kThreads; }));
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(view.log.size(), std::size_t(kThreads * kEach));
    for (bool onGui : view.onGuiThread) EXPECT_TRUE(onGui);
}

}  // namespace

}  // namespace messagehubtest
