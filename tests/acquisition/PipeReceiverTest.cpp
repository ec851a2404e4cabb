// The recording receivers: the wire formats read into measurements (from
// memory), and whole receivers over real sockets in a private folder.
#include "acquisition/PipeReceiver.h"

#include "data/CRmData.h"
#include "data/DataSettings.h"
#include "data/RecordedAveraging.h"
#include "data/RmRecords.h"
#include "data/SamplingTime.h"
#include "platform/MessageReport.h"
#include "support/TestEnv.h"
#include "view/DataNaming.h"

#include "PipeSenders.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

// One namespace for the whole file: the test program compiles its files in
// one unity batch, and this file's helpers share names with others'.
namespace pipereceivertest {

using namespace acq;
using namespace pipefx;
using pipefx::Bytes;  // before any other file's Bytes of the batch

namespace {

// The index is widened before the multiplication, so the offset is computed in std::size_t.
// Nothing is checked here: k must be below the frame count, and m_frames is still null after a
// refused recording, so callers assert a successful read first.
const std::int16_t* Frame(const CRmData& d, int k) { return d.m_frames + std::size_t(k) * kBlockValues; }

// The process id separates test programs running at the same time and the counter separates calls
// within one, giving for example pipe4711_0 and then pipe4711_1. The counter has no lock, so call
// this from the test's own thread.
std::string NextName()
{
    static int n = 0;
    return "pipe" + std::to_string(::getpid()) + "_" + std::to_string(n++);
}

// Sets the memory limit for one scope. The initialiser of old runs before the constructor body, so
// it holds the previous limit, which the destructor puts back even when an ASSERT leaves the test
// early. Without that, a small limit would leak into the tests that follow.
struct Settings {
    int old = GetMaxMemSizeMb();
    explicit Settings(int mb) { SetMaxMemSizeMb(mb); }
    ~Settings() { SetMaxMemSizeMb(old); }
};

}  // namespace

// Feeds one single-camera recording per mode to the reader from memory. The sender fills frame k
// with k + 1 and the background with 100, so each expected pixel shows which block landed where.
TEST(ReceivedSarnex, SampleModesSetTheSwitchesAndFrameZero)
{
    struct Case {
        std::int32_t mode;
        std::int32_t difference;
        std::int32_t fpn;
    };
    // Mode 3 switches difference data on and mode 2 the FPN switch; the other modes, the negative
    // one included, must leave both off. Mode 10 is here because its meaning depends on the camera
    // count: in the dual test below it does give difference data.
    for (const Case c : {Case{3, 1, 0}, Case{0, 0, 0}, Case{2, 0, 1}, Case{10, 0, 0}, Case{12, 0, 0},
                         Case{-1, 0, 0}}) {
        SCOPED_TRACE(c.mode);
        MemorySource in;
        in.bytes = SarnexSingle("rec", c.mode, 3);
        SarnexAcqInfo info;
        // The caller reads the info record and hands it over; the reader then continues from that
        // position. Both steps are needed, in this order, before the source stands at the end of
        // the recording.
        ASSERT_TRUE(in.Read(info.bytes.data(), info.bytes.size()));
        CRmData d("rec.rsh");
        d.m_info.mappingName = NextName();
        ASSERT_EQ(ReadSarnexRecording(in, d, info, msg::Report), 1);
        // Every byte must be used up. A reader that stopped early would leave the rest to be taken
        // for the next recording's info record.
        EXPECT_EQ(in.at, in.bytes.size());
        EXPECT_EQ(d.m_isDifferenceData, c.difference);
        EXPECT_EQ(d.m_isFpnMode, c.fpn);
        // In difference mode frame 0 is cleared, while the absolute modes keep the 1 that was
        // sent. Frame 2 reads 3 in both cases, so the later frames are stored as they arrive and
        // nothing is subtracted from them.
        EXPECT_EQ(Frame(d, 0)[500], c.difference ? 0 : 1);
        EXPECT_EQ(Frame(d, 2)[500], 3);
        EXPECT_EQ(d.m_background[7], 100);
        const RmGeometry& g = d.m_geometry;
        EXPECT_EQ(g.width, 128);
        EXPECT_EQ(g.roiX, 20);
        EXPECT_EQ(g.roiWidth, 100);
        EXPECT_EQ(g.frameCount, 3);
        EXPECT_FLOAT_EQ(g.samplingTime, 0.5f);
        EXPECT_FLOAT_EQ(g.averaging, 3.0f);
        EXPECT_EQ(g.acquisitionDate, "2026/12/14 10:11:12");
        EXPECT_EQ(d.m_info.title, d.m_info.mappingName);
        // The last frame index, counted from 0: three frames give 2.
        EXPECT_EQ(d.m_info.endFrame, 2);
        EXPECT_EQ(d.m_info.displayBase, 128);
        EXPECT_EQ(d.m_extension, ".rsh");
        EXPECT_EQ(d.m_analogData.size(), 2u * 3 * 20);
    }
}

// Camera A's frames are sent as 10, 11, 12, 13 and camera B's as 50 to 53. A wrong split of the
// pairs would therefore put a value from the other range into a measurement.
TEST(ReceivedSarnex, DualRecordingSplitsThePairsAndReadsOnlyItsBlocks)
{
    MemorySource in;
    in.bytes = SarnexDual("two", 10, 9);  // 4 frames a camera
    AppendI16(in.bytes, Block(777));      // the next recording's first bytes
    SarnexAcqInfo info;
    ASSERT_TRUE(in.Read(info.bytes.data(), info.bytes.size()));
    CRmData a("twoA.rsh"), b("twoB.rsh");
    a.m_info.mappingName = NextName();
    b.m_info.mappingName = NextName();
    ASSERT_EQ(ReadSarnexDualRecording(in, a, b, info, msg::Report), 1);
    // Exactly the appended block of 777s must remain. Reading one block too many would still fill
    // both measurements correctly, but would swallow the start of the following recording.
    EXPECT_EQ(in.bytes.size() - in.at, kSarnexBlockBytes);
    EXPECT_EQ(a.m_geometry.frameCount, 4);
    EXPECT_EQ(a.m_background[0], 10);  // frame 0 is also the reference
    EXPECT_EQ(b.m_background[0], 50);
    EXPECT_EQ(Frame(a, 0)[9], 0);  // mode 10 is a difference mode for two cameras
    EXPECT_EQ(a.m_isDifferenceData, 1);
    // Frame 3 keeps the 13 that was sent, not 13 - 10 = 3: the reference is stored as background
    // and is not subtracted from later frames.
    EXPECT_EQ(Frame(a, 3)[9], 13);
    EXPECT_EQ(Frame(b, 1)[9], 51);
    EXPECT_EQ(Frame(b, 3)[9], 53);
}

// Two recordings lie back to back in one source. The first cannot be stored, yet its frames and
// what follows them must still be read, because the position after it is the only thing that tells
// where the second begins.
TEST(ReceivedSarnex, MemoryFailureDropsTheRecordingAndStaysInStep)
{
    msg::ScopedMessageCapture capture;
    Settings limit(1);  // 1 MB: 41 frames do not fit, 3 do
    MemorySource in;
    in.bytes = SarnexSingle("big", 3, 41);
    const Bytes next = SarnexSingle("small", 0, 3);
    in.bytes.insert(in.bytes.end(), next.begin(), next.end());
    SarnexAcqInfo info;
    ASSERT_TRUE(in.Read(info.bytes.data(), info.bytes.size()));
    CRmData big("big.rsh");
    big.m_info.mappingName = NextName();
    EXPECT_EQ(ReadSarnexRecording(in, big, info, msg::Report), 0);
    const auto messages = capture.Messages();
    ASSERT_EQ(messages.size(), 2u);
    // rfind with start position 0 matches at the very beginning or not at all, so this is a prefix
    // test. It pins the error number and leaves the rest of the text open; the second message is
    // compared in full.
    EXPECT_EQ(messages[0].rfind("Error[RM 0280]", 0), 0u);
    EXPECT_EQ(messages[1], "Error[Sarnex AQS 0005]: can not accept data(memory error)\nPlease save data");

    // The same info object is filled again. Reading the name "small" proves that the failed
    // recording was consumed to its last byte; one byte more or less would shift the whole record.
    ASSERT_TRUE(in.Read(info.bytes.data(), info.bytes.size()));
    EXPECT_EQ(info.name(), "small");
    CRmData small("small.rsh");
    small.m_info.mappingName = NextName();
    EXPECT_EQ(ReadSarnexRecording(in, small, info, msg::Report), 1);
    EXPECT_EQ(Frame(small, 0)[3], 1);
}

// Having no frames does not mean having no data: with n = 0 both formulas below give one block, 0
// + 1 and 1 + 2 x 0. The refusal has to skip that block.
TEST(ReceivedSarnex, RecordingsOfNoFramesAreRefusedAndTheStreamStaysInStep)
{
    struct Case {
        const char* what;
        std::int32_t mode;
        std::int32_t pageFrames;
        std::int32_t dual;
    };
    // The sender of a recording of n frames sends n + 1 blocks (dual: 1 + 2 n).
    for (const Case c : {Case{"difference", 3, 0, 0}, Case{"absolute", 0, 0, 0},
                         Case{"dual, none", 3, 0, 3}, Case{"dual, one page frame", 10, 1, 3}}) {
        SCOPED_TRACE(c.what);
        msg::ScopedMessageCapture capture;
        MemorySource in;
        in.bytes = SarnexInfo("empty", c.mode, c.pageFrames, c.dual);
        AppendI16(in.bytes, Block(100));
        const Bytes next = SarnexSingle("next", 0, 2);
        in.bytes.insert(in.bytes.end(), next.begin(), next.end());
        SarnexAcqInfo info;
        ASSERT_TRUE(in.Read(info.bytes.data(), info.bytes.size()));
        CRmData a("emptyA.rsh"), b("emptyB.rsh");
        a.m_info.mappingName = NextName();
        b.m_info.mappingName = NextName();
        // The dual field picks the reader, and both must return 0 with the same single message.
        // Measurement b stays unused in the single-camera cases.
        EXPECT_EQ(c.dual ? ReadSarnexDualRecording(in, a, b, info, msg::Report)
                         : ReadSarnexRecording(in, a, info, msg::Report),
                  0);
        EXPECT_EQ(capture.Messages(),
                  (std::vector<std::string>{"Error[Sarnex AQS 0004]: can not accept data(Info data)"}));
        // The refusal comes before any frame memory is made, so the measurement is left without
        // frames.
        EXPECT_EQ(a.m_frames, nullptr);

        ASSERT_TRUE(in.Read(info.bytes.data(), info.bytes.size()));
        EXPECT_EQ(info.name(), "next");
        CRmData d("next.rsh");
        d.m_info.mappingName = NextName();
        EXPECT_EQ(ReadSarnexRecording(in, d, info, msg::Report), 1);
        // Frame k holds k + 1, so frame 1 reads 2. A stream out of step by a block would show
        // another number here.
        EXPECT_EQ(Frame(d, 1)[3], 2);
    }
}

// Checks one complete body, then bodies with impossible sizes, one short by a byte, and the HX05
// display settings. The naming function ignores the path it gets, so every measurement has its own
// mapping name whatever title was sent.
TEST(ReceivedBody, SizesAreCheckedAndTheBodyIsReadWhole)
{
    const MappingNameFn name = [](const std::string&) { return NextName(); };
    {
        MemorySource in;
        // An image of 8 x 6 pixels with 5 frames, 2 analog channels and 3 samples per frame, which
        // gives the 5 x 3 x 2 = 30 analog values expected below.
        in.bytes = Body(8, 6, 5, 2, 3);
        CRmData d("body");
        ASSERT_EQ(ReadDataBody(in, d, name, msg::Report, false), 1);
        EXPECT_EQ(in.at, in.bytes.size());
        EXPECT_EQ(d.m_info.title, "sent title");
        EXPECT_EQ(d.m_info.displayName, "sent display");
        EXPECT_EQ(d.m_analogData.size(), 5u * 3 * 2);
        // The sent values run on from the background into the frames as i % 1000 - 500. Background
        // pixel 1 is thus 1 - 500 = -499, and the first frame value follows the 48 background
        // pixels: 48 - 500 = -452.
        EXPECT_EQ(d.m_background[1], -499);
        EXPECT_EQ(d.m_frames[0], std::int16_t(48 % 1000 - 500));
    }
    struct Bad {
        const char* what;
        Bytes bytes;
        const char* message;
    };
    // The first three break a size rule in the header and share one message. The last has sizes
    // that may be valid in themselves but ask for more analog memory than allowed, so it fails
    // later and with a different message.
    const std::vector<Bad> bad = {
        {"region wider than the image", Body(8, 6, 5, 0, 0, 0, 9),
         "Error[HX02 AQS 0004]: can not accept data(Info data)"},
        {"no frames", Body(8, 6, 0, 0, 0), "Error[HX02 AQS 0004]: can not accept data(Info data)"},
        {"negative channel count", Body(8, 6, 2, -1, 3),
         "Error[HX02 AQS 0004]: can not accept data(Info data)"},
        {"analog beyond the memory limit", HugeAnalog(), "Error[RM 0211]: Memory Error for Aux-Data"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        msg::ScopedMessageCapture capture;
        MemorySource in;
        in.bytes = b.bytes;
        CRmData d("bad");
        EXPECT_EQ(ReadDataBody(in, d, name, msg::Report, false), 0);
        // back() on an empty vector is undefined, so the test must stop here if nothing was
        // reported. Comparing the last message leaves room for others before it.
        ASSERT_FALSE(capture.Messages().empty());
        EXPECT_EQ(capture.Messages().back(), b.message);
    }
    {
        SCOPED_TRACE("short body");
        msg::ScopedMessageCapture capture;
        MemorySource in;
        in.bytes = Body(8, 6, 5, 2, 3);
        // One byte less than the header promises is enough to refuse the body. Which message this
        // gives is checked in the next test.
        in.bytes.resize(in.bytes.size() - 1);
        CRmData d("short");
        EXPECT_EQ(ReadDataBody(in, d, name, msg::Report, false), 0);
    }
    // HX05 derives the 3D base from the unsigned-display flag: 0 gives base 128 and any other
    // value base 0. The 5 also shows that the stored switch is normalised to 1 rather than copied.
    for (const std::int16_t flag : {0, 5}) {
        MemorySource in;
        in.bytes = Body(4, 4, 2, 0, 0, flag);
        CRmData d("hx05");
        ASSERT_EQ(ReadDataBodyHx05(in, d, name, msg::Report), 1);
        EXPECT_EQ(d.m_info.displayBase, flag ? 0 : 128);
        EXPECT_EQ(d.m_info.unsignedDisplay, flag ? 1 : 0);
    }
}

// The whole body is 716 + 2,048 + 20,480 + 80 = 23,324 bytes. The background ends at 2,764 and the
// frames at 23,244, and these borders decide which message a cut must give.
TEST(ReceivedBody, ABodyCutShortIsReportedWithThePartItEndsIn)
{
    const MappingNameFn name = [](const std::string&) { return NextName(); };
    const Bytes whole = Body(32, 32, 10, 1, 4);  // 716 header + 2,048 + 20,480 + 80 bytes
    struct Cut {
        std::size_t keep;
        const char* part;
    };
    // A cut at 30, 60 or 95 percent keeps 6,997, 13,994 or 22,157 bytes, all inside the frames.
    // The last case keeps 23,323 bytes, past the frames, and shows that missing analog samples are
    // reported under the same number as missing frames.
    const Cut cuts[] = {
        {100, "0004]: can not accept data(Info data)"},
        {716 + 10, "0006]: can not accept data(Image data)"},
        {whole.size() * 30 / 100, "0007]: can not accept data(diff data)"},
        {whole.size() * 60 / 100, "0007]: can not accept data(diff data)"},
        {whole.size() * 95 / 100, "0007]: can not accept data(diff data)"},
        {whole.size() - 1, "0007]: can not accept data(diff data)"},  // in the analog samples
    };
    // Both readers get the same bytes and must fail at the same places; only the sender's name in
    // the tag differs.
    for (const bool hx05 : {false, true}) {
        for (const Cut& c : cuts) {
            SCOPED_TRACE(c.keep);
            msg::ScopedMessageCapture capture;
            MemorySource in;
            in.bytes.assign(whole.begin(), whole.begin() + std::ptrdiff_t(c.keep));
            CRmData d("cut");
            EXPECT_EQ(hx05 ? ReadDataBodyHx05(in, d, name, msg::Report)
                           : ReadDataBody(in, d, name, msg::Report, false),
                      0);
            // Comparing the complete list also proves that a cut gives one message, not a second
            // one from a later part that could not be read either.
            EXPECT_EQ(capture.Messages(),
                      (std::vector<std::string>{std::string(hx05 ? "Error[HX05 AQS " : "Error[HX02 AQS ") +
                                                c.part}));
        }
    }
}

// ---- whole receivers over sockets ------------------------------------------

namespace {

// The canvas side of a test: the measurements handed over, named as the
// canvas names them.
struct Canvas {
    // Guards data, which the receiver's hooks fill while the test thread polls Count(). It is not
    // recursive, so code that already holds it must not call Count(). The tests read data directly
    // once the expected count is reached and nothing more is on its way.
    std::mutex mutex;
    // Kept in the order of arrival, with the first camera of a dual recording before the second;
    // the tests index into it on that basis.
    std::vector<std::unique_ptr<CRmData>> data;
    // The hooks capture this, so the canvas must outlive the receiver that holds them. The tests
    // declare the canvas first, which makes it the last of the two to be destroyed.
    PipeReceiverHooks Hooks()
    {
        PipeReceiverHooks h;
        h.uniqueName = [this](const std::string& path) {
            std::lock_guard<std::mutex> lock(mutex);
            // The two lists run in parallel, one path and one name per measurement already taken.
            // The new name is chosen against them, so a third "/data/abc" becomes abc(02).
            std::vector<std::string> paths, names;
            for (const auto& d : data) {
                paths.push_back(d->GetPath());
                names.push_back(d->m_info.mappingName);
            }
            return view::MakeUniqueDataName(path, paths, names, [](const std::string&) { return false; });
        };
        // The second pointer is null unless the recording was dual. Both are added under one lock,
        // so a count taken in between cannot see half of a pair.
        h.handOver = [this](std::unique_ptr<CRmData> a, std::unique_ptr<CRmData> b) {
            std::lock_guard<std::mutex> lock(mutex);
            data.push_back(std::move(a));
            if (b)
                data.push_back(std::move(b));
        };
        h.senderLeft = [this] { ++senders; };
        return h;
    }
    std::atomic<int> senders{0};  // senders that closed their end
    std::size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return data.size();
    }
};

// Waits until `done` holds, as long as a busy machine takes: the limit (two
// minutes) only ends a test whose receiver never gets there. The answer is
// the one that ended the wait.
template <typename F>
bool WaitFor(F done)
{
    // The condition is tried before the first sleep, so one that already holds costs no time.
    // 12,000 rounds of 10 ms make the 120 seconds.
    for (int i = 0; i < 12000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Sends `first` to a new receiver of `kind` over a real socket, then `next`
// (when not empty) once the first has been taken or refused, and waits for
// `taken` measurements. Returns the messages shown; the receiver must still
// run.
std::vector<std::string> SendThenNext(ReceiverKind kind, const Bytes& first, const Bytes& next,
                                      std::size_t taken, Canvas& canvas)
{
    // Declared before the receiver, so it is still capturing while the receiver starts, runs and
    // is destroyed.
    msg::ScopedMessageCapture capture;
    testenv::TempDir dir;
    PipeReceiver r(kind, canvas.Hooks());
    EXPECT_TRUE(r.Start(dir.Path()));
    Sender s(r.StreamPath(), r.EventPath());
    s.Send(first);
    // Either outcome will do, a message for a refusal or a measurement for success. Sending the
    // next recording before this point would risk its signal being dropped, and the wait below
    // would run to its limit.
    EXPECT_TRUE(WaitFor([&] { return !capture.Messages().empty() || canvas.Count() > 0; }));
    if (!next.empty())
        s.Send(next);
    EXPECT_TRUE(WaitFor([&] { return canvas.Count() == taken; }));
    EXPECT_TRUE(r.Running());
    // The receiver is joined before the messages are read, so none can be added after the list is
    // copied.
    r.StopAndJoin();
    return capture.Messages();
}

}  // namespace

// Runs one receiver through three recordings with the same path and a dual one, then checks that
// it admits one sender at a time and removes its socket file when stopped.
TEST(PipeReceiver, SarnexRecordingsGetUniqueNamesAndDualOnesTwoMeasurements)
{
    testenv::TempDir dir;
    Canvas canvas;
    PipeReceiver r(ReceiverKind::Sarnex, canvas.Hooks());
    ASSERT_TRUE(r.Start(dir.Path()));
    EXPECT_EQ(r.StreamPath(), dir / "Falvora");
    EXPECT_EQ(r.EventPath(), dir / "AcceptData");
    Sender s(r.StreamPath(), r.EventPath());
    ASSERT_GE(s.stream, 0);
    // One signal announces one recording: a signal sent before the previous
    // recording was handed over is dropped, so the sender waits in between.
    for (std::size_t k = 0; k < 3; ++k) {
        s.Send(SarnexSingle("/data/abc", 3, 2));
        ASSERT_TRUE(WaitFor([&] { return canvas.Count() == k + 1; }));
    }
    // One dual recording adds two measurements, taking the count from 3 to 5. Each gets its camera
    // letter, so xyzA and xyzB need no number.
    s.Send(SarnexDual("xyz", 0, 4));
    ASSERT_TRUE(WaitFor([&] { return canvas.Count() == 5; }));
    std::vector<std::string> names;
    for (const auto& d : canvas.data) names.push_back(d->m_info.mappingName);
    EXPECT_EQ(names, (std::vector<std::string>{"abc", "abc(01)", "abc(02)", "xyzA", "xyzB"}));
    EXPECT_EQ(canvas.data[0]->GetPath(), "/data/abc.rsh");  // the path stays as received
    EXPECT_TRUE(r.Running());

    // A second sender is refused: its connection is closed at once.
    const int second = Connect(SOCK_STREAM, r.StreamPath());
    // The connection itself succeeds, since the socket is listening; the refusal shows only
    // afterwards.
    ASSERT_GE(second, 0);
    char byte;
    // recv blocks until something happens and returns 0 when the other end has closed in order. An
    // error would be -1 and a byte received 1, so 0 identifies the refusal.
    EXPECT_EQ(::recv(second, &byte, 1, 0), 0);
    ::close(second);

    r.StopAndJoin();
    EXPECT_FALSE(r.Running());
    EXPECT_FALSE(std::filesystem::exists(r.StreamPath()));
}

// Sends an empty recording, one with two measurements and one with a bad body over the same
// connection, for both HX kinds. The first two must leave the receiver running; the third must end
// it.
TEST(PipeReceiver, HxRecordingsHandOverEachMeasurementAndAFailedBodyEndsTheReceiver)
{
    for (const bool hx05 : {false, true}) {
        SCOPED_TRACE(hx05 ? "HX05" : "HX02");
        msg::ScopedMessageCapture capture;
        testenv::TempDir dir;
        Canvas canvas;
        PipeReceiver r(hx05 ? ReceiverKind::Hx05 : ReceiverKind::Hx02, canvas.Hooks());
        ASSERT_TRUE(r.Start(dir.Path()));
        Sender s(r.StreamPath(), r.EventPath());
        s.Send(HxRecording(hx05, {}));
        // An empty recording produces no measurement and no message, so there is no condition to
        // poll. The pause also gives the receiver time to finish with this signal before the next
        // one is sent.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // nothing to wait for
        EXPECT_EQ(canvas.Count(), 0u);
        s.Send(HxRecording(hx05, {{"/d/run1.gsd", Body(8, 6, 3, 1, 2, 1)}, {"run2", Body(4, 4, 2, 0, 0)}}));
        ASSERT_TRUE(WaitFor([&] { return canvas.Count() == 2; }));
        // The reference stays valid when data grows, because the vector moves the owning pointers
        // and not the measurements.
        const CRmData& first = *canvas.data[0];
        EXPECT_EQ(first.GetPath(), "/d/run1.gsd");
        EXPECT_EQ(first.m_title, "/d/run1.gsd");
        // The extension follows the kind of sender, not the path: HX02 gives .dmn although the
        // path received ends in .gsd, and the path itself is left unchanged.
        EXPECT_EQ(first.m_extension, hx05 ? ".gsd" : ".dmn");
        EXPECT_EQ(first.m_info.mappingName, "run1");
        // HX05 settles the 3D base from the unsigned-display switch; HX02 keeps it as sent.
        EXPECT_EQ(canvas.data[1]->m_info.displayBase, hx05 ? 128 : 0);
        // Each kind stores its acquisition header in a different member, and the first byte sent
        // must be found in the matching one.
        EXPECT_EQ(hx05 ? first.m_hx05AcqHeader.bytes[0] : first.m_aqsSetup.bytes[0], 7);
        EXPECT_TRUE(capture.Messages().empty());

        // A region 20 wide in an image 8 wide. Unlike an invalid sampling time or averaging, which
        // costs one measurement, impossible sizes end the receiver.
        s.Send(HxRecording(hx05, {{"bad", Body(8, 6, 3, 0, 0, 0, 20)}}));
        ASSERT_TRUE(WaitFor([&] { return !r.Running(); }));
        EXPECT_EQ(canvas.Count(), 2u);
        ASSERT_EQ(capture.Messages().size(), 1u);
        EXPECT_EQ(capture.Messages()[0], hx05 ? "Error[HX05 AQS 0004]: can not accept data(Info data)"
                                              : "Error[HX02 AQS 0004]: can not accept data(Info data)");
    }
}

// A sampling time that no file reader takes refuses the recording with a
// message naming the sender's kind; the rest of it is read and dropped, so
// the next recording on the same connection arrives.
TEST(PipeReceiver, ARecordingWithAnInvalidSamplingTimeIsRefusedAndTheNextOneArrives)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The expected text is built by the same function that words the refusal, so these cases fix
    // the tag and the number, not the phrasing.
    const auto refused = [](const char* sender, double ms) {
        return sampling::InvalidText(std::string("Error[") + sender + " AQS]", ms);
    };
    struct Case {
        ReceiverKind kind;
        Bytes bad;
        std::string message;
        Bytes next;
    };
    const Bytes nextSarnex = SarnexSingle("next", 3, 2);
    const Bytes nextHx02 = HxRecording(false, {{"next", Body(4, 4, 2, 0, 0)}});
    // The Sarnex field counts tenths, so -1 stands for -0.1. The expected values are computed in
    // float and then widened, because a double -0.1 is a slightly different number and could print
    // differently. The smallest int is written as -2147483647 - 1, since 2147483648 does not fit
    // an int. The 3e9 case shows that there is an upper limit too.
    const Case cases[] = {
        {ReceiverKind::Sarnex, SarnexSingle("bad", 3, 2, 0), refused("Sarnex", 0), nextSarnex},
        {ReceiverKind::Sarnex, SarnexSingle("bad", 3, 2, -1), refused("Sarnex", -0.1f), nextSarnex},
        {ReceiverKind::Sarnex, SarnexDual("bad", 0, 4, -2147483647 - 1), refused("Sarnex", -2147483648.0f / 10.0f),
         nextSarnex},
        {ReceiverKind::Hx02, HxRecording(false, {{"bad", Body(8, 6, 3, 1, 2, 0, -1, 0.0f)}}), refused("HX02", 0),
         nextHx02},
        {ReceiverKind::Hx02, HxRecording(false, {{"bad", Body(8, 6, 3, 0, 0, 0, -1, nan)}}), refused("HX02", nan),
         nextHx02},
        {ReceiverKind::Hx02, HxRecording(false, {{"bad", Body(8, 6, 3, 0, 0, 0, -1, -1.0f)}}),
         refused("HX02", -1), nextHx02},
        {ReceiverKind::Hx02, HxRecording(false, {{"bad", Body(8, 6, 3, 1, 2, 0, -1, 3e9f)}}),
         refused("HX02", 3e9f), nextHx02},
        // A refused body of several: the bodies after it are still read.
        {ReceiverKind::Hx05,
         HxRecording(true, {{"bad", Body(8, 6, 3, 1, 2, 0, -1, 0.0f)}, {"next", Body(4, 4, 2, 0, 0)}}),
         refused("HX05", 0), Bytes{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // A new canvas per case keeps the name free; with a shared one the second "next" would get
        // a number added.
        Canvas canvas;
        EXPECT_EQ(SendThenNext(c.kind, c.bad, c.next, 1, canvas), std::vector<std::string>{c.message});
        ASSERT_EQ(canvas.Count(), 1u);
        EXPECT_EQ(canvas.data[0]->m_info.mappingName, "next");
    }
}

// An averaging that is not a finite number above 0 (it divides every value
// shown) refuses the recording the same way, with the sender's own tag; a
// valid one is kept as sent.
TEST(PipeReceiver, ARecordingWithAnInvalidAveragingIsRefusedAndTheNextOneArrives)
{
    // NaN and the infinities need their own cases: NaN fails every ordered comparison, and
    // positive infinity passes a plain test for being above 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const auto refused = [](const char* sender, double a) {
        return averaging::InvalidText(std::string("Error[") + sender + " AQS 0011]", a);
    };
    struct Case {
        ReceiverKind kind;
        Bytes sent;
        std::string message;  // empty: taken
        // After a refusal the first measurement taken is "next", so the table then holds the
        // averaging that one was sent with: 3 for Sarnex and 1 for the HX kinds.
        float averaging;      // of the measurement taken first
    };
    const Bytes nextSarnex = SarnexSingle("next", 3, 2);
    // Puts the body under test and a valid one into the same recording, so a single signal covers
    // both.
    const auto hx = [](bool hx05, float a) {
        return HxRecording(hx05, {{"sent", Body(8, 6, 3, 1, 2, 0, -1, 1.0f, a)}, {"next", Body(4, 4, 2, 0, 0)}});
    };
    // The accepted values lie at the extremes: 65536 does not fit 16 bits, and 1e-30 and 1e30 are
    // finite and above 0, however odd they look.
    const Case cases[] = {
        {ReceiverKind::Sarnex, SarnexSingle("sent", 3, 2, 5, 0), refused("Sarnex", 0), 3},
        {ReceiverKind::Sarnex, SarnexSingle("sent", 3, 2, 5, -4), refused("Sarnex", -4), 3},
        {ReceiverKind::Sarnex, SarnexDual("sent", 0, 4, 5, 0), refused("Sarnex", 0), 3},
        {ReceiverKind::Sarnex, SarnexSingle("sent", 3, 2, 5, 65536), "", 65536},
        {ReceiverKind::Hx02, hx(false, 0.0f), refused("HX02", 0), 1},
        {ReceiverKind::Hx02, hx(false, nan), refused("HX02", nan), 1},
        {ReceiverKind::Hx02, hx(false, -inf), refused("HX02", -inf), 1},
        {ReceiverKind::Hx05, hx(true, inf), refused("HX05", inf), 1},
        {ReceiverKind::Hx05, hx(true, 1e-30f), "", 1e-30f},
        {ReceiverKind::Hx02, hx(false, 1e30f), "", 1e30f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        Canvas canvas;
        // A valid recording is taken along with the one after it, a refused one leaves just the
        // latter.
        const std::size_t taken = c.message.empty() ? 2 : 1;
        // A Sarnex recording needs a second send to test what comes after it. The HX recordings
        // already carry their "next" body, so nothing more is sent.
        EXPECT_EQ(SendThenNext(c.kind, c.sent, c.kind == ReceiverKind::Sarnex ? nextSarnex : Bytes{}, taken, canvas),
                  c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
        ASSERT_EQ(canvas.Count(), taken);
        // back() is the measurement named "next" in every case. front() is the one under test when
        // it was accepted, and the same object as back() when it was refused.
        EXPECT_EQ(canvas.data.back()->m_info.mappingName, "next");
        EXPECT_FLOAT_EQ(canvas.data.front()->m_geometry.averaging, c.averaging);
    }
}

// A sender may close in the middle of a recording, after its signal alone, or between recordings.
// The first two are reported, the last is not, and in all of them the receiver must go on to serve
// another sender.
TEST(PipeReceiver, ASenderThatLeavesGivesUpItsPlaceToTheNext)
{
    struct Case {
        ReceiverKind kind;
        Bytes left;           // what the first sender sends before it closes
        const char* message;  // nullptr: it left between recordings
        Bytes next;
    };
    Bytes cutSarnex = SarnexSingle("cut", 3, 4);
    cutSarnex.resize(cutSarnex.size() - 100);
    Bytes cutHx = HxRecording(false, {{"cut", Body(16, 16, 4, 0, 0)}});
    cutHx.resize(cutHx.size() * 60 / 100);
    const Case cases[] = {
        {ReceiverKind::Sarnex, cutSarnex,
         "Error[Sarnex AQS]: can not accept data(the sender closed the connection)",
         SarnexSingle("next", 0, 2)},
        {ReceiverKind::Sarnex, Bytes{},  // the signal alone
         "Error[Sarnex AQS]: can not accept data(the sender closed the connection)",
         SarnexSingle("next", 0, 2)},
        {ReceiverKind::Hx02, cutHx, "Error[HX02 AQS]: can not accept data(the sender closed the connection)",
         HxRecording(false, {{"next", Body(4, 4, 2, 0, 0)}})},
        {ReceiverKind::Hx05, HxRecording(true, {}), nullptr, HxRecording(true, {{"next", Body(4, 4, 2, 0, 0)}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(NamesOf(c.kind).stream);
        msg::ScopedMessageCapture capture;
        testenv::TempDir dir;
        Canvas canvas;
        PipeReceiver r(c.kind, canvas.Hooks());
        ASSERT_TRUE(r.Start(dir.Path()));
        {
            // The inner scope closes the sender's sockets when it ends. The pause before that
            // gives the receiver time to take up the signal and start reading.
            Sender first(r.StreamPath(), r.EventPath());
            first.Send(c.left);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // The second sender may connect only after this, since a connection made while the first
        // still holds the place is closed at once. The messages are compared straight afterwards,
        // so the report has to come before senderLeft is called.
        ASSERT_TRUE(WaitFor([&] { return canvas.senders == 1; }));
        EXPECT_EQ(capture.Messages(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        EXPECT_TRUE(r.Running());
        Sender second(r.StreamPath(), r.EventPath());
        second.Send(c.next);
        ASSERT_TRUE(WaitFor([&] { return canvas.Count() == 1; }));
        EXPECT_EQ(canvas.data[0]->m_info.mappingName, "next");
        r.StopAndJoin();
    }
}

TEST(PipeReceiver, StopsWhileWaitingAndRefusesHostileOrTakenNames)
{
    testenv::TempDir dir;
    Canvas canvas;
    {
        PipeReceiver r(ReceiverKind::Sarnex, canvas.Hooks());
        ASSERT_TRUE(r.Start(dir.Path()));
        // A second receiver of the same name while the first runs.
        msg::ScopedMessageCapture capture;
        // The same kind and folder give the same socket names, so this start must fail without
        // disturbing the receiver that holds them.
        PipeReceiver other(ReceiverKind::Sarnex, canvas.Hooks());
        EXPECT_FALSE(other.Start(dir.Path()));
        EXPECT_EQ(capture.Messages(), (std::vector<std::string>{"Error[Sarnex AQS 0001]: can not create named pipe"}));
        // The stop wakes the receiver waiting for a sender (one that did not
        // would hold the test until its limit).
        r.StopAndJoin();
        EXPECT_FALSE(r.Running());
        // The names can be made again by the next start.
        EXPECT_TRUE(r.Start(dir.Path()));
    }
    {
        // A frame count a 16-bit count cannot hold: refused, and the receiver ends.
        msg::ScopedMessageCapture capture;
        PipeReceiver r(ReceiverKind::Sarnex, canvas.Hooks());
        ASSERT_TRUE(r.Start(dir.Path()));
        Sender s(r.StreamPath(), r.EventPath());
        // Cut to 16 bits, 70,000 would become 70,000 - 65,536 = 4,464, a believable count with the
        // wrong amount of data behind it. The check must therefore look at the full value.
        s.Send(SarnexInfo("huge", 3, 70000));
        ASSERT_TRUE(WaitFor([&] { return !r.Running(); }));
        EXPECT_EQ(capture.Messages(), (std::vector<std::string>{"Error[Sarnex AQS 0004]: can not accept data(Info data)"}));
        EXPECT_EQ(canvas.Count(), 0u);
    }
    {
        // A recording cut off mid-way by a stop: nothing handed over, no message.
        msg::ScopedMessageCapture capture;
        PipeReceiver r(ReceiverKind::Sarnex, canvas.Hooks());
        ASSERT_TRUE(r.Start(dir.Path()));
        Sender s(r.StreamPath(), r.EventPath());
        Bytes half = SarnexSingle("cut", 0, 8);
        half.resize(half.size() / 2);
        s.Send(half);
        // Lets the receiver get into the recording and wait for the missing half. The sender stays
        // connected, so it is the stop and not a closed connection that ends the read, which is
        // why no message is due.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        r.StopAndJoin();
        EXPECT_EQ(canvas.Count(), 0u);
        EXPECT_TRUE(capture.Messages().empty());
    }
}

// With the post hook set, a hand-over becomes a call that another thread should run while the
// receiver waits for it. Here that call is only stored, so a stop that did not release the wait
// would hang in the join.
TEST(PipeReceiver, AStopReleasesAHandOverTheGuiThreadNeverRuns)
{
    testenv::TempDir dir;
    Canvas canvas;
    PipeReceiverHooks hooks = canvas.Hooks();
    std::vector<std::function<void()>> queued;  // a GUI thread that is busy elsewhere
    std::mutex queueMutex;
    // Captures the queue and its mutex by reference. Both are declared before the receiver and so
    // outlive its thread.
    hooks.post = [&](std::function<void()> f) {
        std::lock_guard<std::mutex> lock(queueMutex);
        queued.push_back(std::move(f));
    };
    PipeReceiver r(ReceiverKind::Sarnex, hooks);
    ASSERT_TRUE(r.Start(dir.Path()));
    Sender s(r.StreamPath(), r.EventPath());
    s.Send(SarnexSingle("late", 0, 2));
    // A queued call means that the receiver has read the recording and reached the hand-over,
    // which is the moment the stop has to be tested at.
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard<std::mutex> lock(queueMutex);
        return !queued.empty();
    }));
    r.StopAndJoin();  // returns although the queued call never ran
    // The thread has been joined, so the queue can be walked without the lock. A late call must
    // notice that its hand-over was given up, or it would add a measurement after the stop.
    for (auto& f : queued) f();  // running them late does nothing
    EXPECT_EQ(canvas.Count(), 0u);
}

}  // namespace pipereceivertest
