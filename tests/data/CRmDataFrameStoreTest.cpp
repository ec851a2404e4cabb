// The frame store: the exact memory-limit check, the two named sections,
// failures that leave nothing behind, and a second process that maps the
// frames read-only.
#include "data/CMsg.h"
#include "data/CRmData.h"

#include "data/DataSettings.h"
#include "platform/MessageReport.h"
#include "platform/SharedSection.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cstring>
#include <string>

namespace {

// Section names are visible to other processes. The process id keeps test programs running side by
// side apart, and the counter keeps calls within one program apart, as in "..._limit_1" and
// "..._limit_2".
std::string UniqueName(const std::string& what)
{
    static int counter = 0;
    return "qvtest_fs_" + std::to_string(::getpid()) + "_" + what + "_" + std::to_string(++counter);
}

// Sets the memory limit for one scope. The old value is read in the initializer, before the body
// changes it, and is put back even when an ASSERT leaves the test early.
struct ScopedMaxMem {
    explicit ScopedMaxMem(int mb) : old(GetMaxMemSizeMb()) { SetMaxMemSizeMb(mb); }
    ~ScopedMaxMem() { SetMaxMemSizeMb(old); }
    int old;
};

std::string MemoryMessage(const std::string& name)
{
    return "Error[RM 0280]: Memory Size Error!\n" + name + "\nGo [utility]-[memory control]";
}

}  // namespace

// The check counts the background as one more image, hence frames + 1. With 2047 frames the sum
// equals the limit and is allowed; one more frame adds 25,600 bytes and is refused.
TEST(CRmDataFrameStore, LimitIsExactAtTheBoundary)
{
    // 2 x 128 x 100 x (2047 + 1) = 52,428,800 bytes = 50 MB exactly.
    ScopedMaxMem mem(50);
    struct Case {
        std::int32_t frames;
        std::int32_t expect;
    };
    for (const Case c : {Case{2047, 1}, Case{2048, 0}}) {
        msg::ScopedMessageCapture cap;
        CRmData d("/data/a.gsd");
        d.m_info.mappingName = UniqueName("limit");
        EXPECT_EQ(d.AllocateFrames(128, 100, c.frames), c.expect) << c.frames;
        if (c.expect) {
            EXPECT_TRUE(cap.Messages().empty());
            // The stored size covers the frames alone, 52,403,200 bytes; the background counts
            // towards the limit but not here.
            EXPECT_EQ(d.m_frameBytes, 128u * 100u * 2047u * 2u);
            EXPECT_NE(d.m_frames, nullptr);
            EXPECT_NE(d.m_background, nullptr);
        } else {
            EXPECT_EQ(cap.Messages(),
                      std::vector<std::string>{MemoryMessage(d.m_info.mappingName)});
            EXPECT_EQ(d.m_frames, nullptr);
            // A refusal for size must not leave a background section under the name either.
            EXPECT_FALSE(platform::SharedSection::Exists(d.m_info.mappingName + "back"));
        }
    }
}

TEST(CRmDataFrameStore, HugeOrNegativeSizesNeverOverflowTheCheck)
{
    // The limit is 2^31 bytes. The first case needs 2^34 with its background, which is 0 in 32-bit
    // arithmetic. A negative size would make a signed product negative and so lie below any limit,
    // and -2 frames still gives -1 after the background is added.
    ScopedMaxMem mem(2048);
    struct Case {
        std::int32_t w, h, f;
    };
    // Products that wrap around in 32 or 64 bits must still be refused.
    const Case cases[] = {
        {65536, 65536, 1},      // 2^33 bytes per image
        {32768, 32768, 65535},  // wraps a 32-bit product to a small value
        {2147483647, 2147483647, 2147483647},
        {-128, 100, 10},
        {128, 100, -2},
    };
    for (const auto& c : cases) {
        msg::ScopedMessageCapture cap;
        CRmData d("/data/a.gsd");
        d.m_info.mappingName = UniqueName("huge");
        EXPECT_EQ(d.AllocateFrames(c.w, c.h, c.f), 0) << c.w << "x" << c.h << "x" << c.f;
        EXPECT_EQ(cap.Messages().size(), 1u);
        EXPECT_EQ(d.m_frames, nullptr);
    }
}

// For 5 x 4 pixels and 3 frames at 2 bytes each, the frames take 120 bytes and the background 40.
// Both sections must report exactly these sizes, and the frames must read as zero before anything
// is written.
TEST(CRmDataFrameStore, SectionsHoldTheLayoutAndStartAtZero)
{
    CRmData d("/data/a.gsd");
    d.m_info.mappingName = UniqueName("layout");
    ASSERT_EQ(d.AllocateFrames(5, 4, 3), 1);
    EXPECT_EQ(d.m_frameBytes, 5u * 4u * 3u * 2u);
    for (int i = 0; i < 5 * 4 * 3; ++i) ASSERT_EQ(d.m_frames[i], 0);
    EXPECT_EQ(d.m_backgroundMapping->Size(), 5u * 4u * 2u);
    EXPECT_EQ(d.m_frameMapping->Size(), 5u * 4u * 3u * 2u);
    EXPECT_EQ(d.m_frameMapping->Name(), d.m_info.mappingName);
    EXPECT_EQ(d.m_backgroundMapping->Name(), d.m_info.mappingName + "back");
    // Releasing clears both pointers and frees both names, so nothing may use the frame pointers
    // after this call.
    d.ReleaseFrames();
    EXPECT_EQ(d.m_frames, nullptr);
    EXPECT_EQ(d.m_background, nullptr);
    EXPECT_FALSE(platform::SharedSection::Exists(d.m_info.mappingName));
    EXPECT_FALSE(platform::SharedSection::Exists(d.m_info.mappingName + "back"));
}

// The background section is made first and the frame section second, so each name is blocked in
// turn to reach both failures. The blockers are only 16 bytes: what counts is that the name is
// taken, not the size.
TEST(CRmDataFrameStore, NameInUseIsRefusedAndLeavesNothingBehind)
{
    const std::string name = UniqueName("busy");
    {
        // The background name is taken: message 0281.
        auto blocker = platform::SharedSection::Create(name + "back", 16);
        ASSERT_TRUE(blocker);
        msg::ScopedMessageCapture cap;
        CRmData d("/data/a.gsd");
        d.m_info.mappingName = name;
        EXPECT_EQ(d.AllocateFrames(4, 4, 2), 0);
        EXPECT_EQ(cap.Messages(),
                  std::vector<std::string>{
                      "Error[RM 0281]:Shared Memory can not create for BcakImage!\n " + name});
        EXPECT_FALSE(platform::SharedSection::Exists(name));
    }
    {
        // The frame name is taken: message 0283, and the background made
        // before is gone again.
        auto blocker = platform::SharedSection::Create(name, 16);
        ASSERT_TRUE(blocker);
        msg::ScopedMessageCapture cap;
        CRmData d("/data/a.gsd");
        d.m_info.mappingName = name;
        EXPECT_EQ(d.AllocateFrames(4, 4, 2), 0);
        EXPECT_EQ(cap.Messages(),
                  std::vector<std::string>{
                      "Error[RM 0283]:Shared Memory can not create for DiffData!\n " + name});
        EXPECT_FALSE(platform::SharedSection::Exists(name + "back"));
        EXPECT_EQ(d.m_frames, nullptr);
        EXPECT_EQ(d.m_background, nullptr);
        // Frees the name. The same object is used again, so the failed attempt must have left it
        // ready for another allocation.
        blocker.reset();
        // An immediate second attempt under the same name succeeds.
        EXPECT_EQ(d.AllocateFrames(4, 4, 2), 1);
    }
}

// Stores are told apart by mapping name and not by file path, so one file can be open twice
// without the measurements sharing frames.
TEST(CRmDataFrameStore, TwoMeasurementsOfOneFileGetTwoStores)
{
    CRmData a("/data/run.gsd"), b("/data/run.gsd");
    a.m_info.mappingName = UniqueName("run");
    b.m_info.mappingName = UniqueName("run");
    EXPECT_EQ(a.AllocateFrames(8, 8, 4), 1);
    EXPECT_EQ(b.AllocateFrames(8, 8, 4), 1);
    EXPECT_NE(a.m_frames, b.m_frames);
}

TEST(CRmDataFrameStore, SecondProcessMapsTheFramesReadOnly)
{
    CRmData d("/data/a.gsd");
    d.m_info.mappingName = UniqueName("peer");
    ASSERT_EQ(d.AllocateFrames(6, 5, 4), 1);
    // Values run from -1000 to 3403 and all differ, so a wrong sign, offset or order shows up in
    // the comparison.
    for (int i = 0; i < 6 * 5 * 4; ++i) d.m_frames[i] = std::int16_t(i * 37 - 1000);
    for (int i = 0; i < 6 * 5; ++i) d.m_background[i] = std::int16_t(-i);

    const std::string name = d.m_info.mappingName;
    // Plain copies taken before the fork give the child something to compare with that does not
    // depend on the sections under test.
    std::vector<std::uint8_t> frames(d.m_frameBytes), back(6 * 5 * 2);
    std::memcpy(frames.data(), d.m_frames, frames.size());
    std::memcpy(back.data(), d.m_background, back.size());
    // The names are taken, the bytes readable by them once a message names them.
    EXPECT_TRUE(platform::SharedSection::Exists(name));
    EXPECT_FALSE(platform::SharedSection::OpenReadOnly(name));
    // Building the message is what opens the sections to readers by name. It must not move the
    // frames, since pointers taken earlier are still in use.
    const std::int16_t* before = d.m_frames;
    (void)CMsg::ForMeasurement(d, "");
    EXPECT_EQ(d.m_frames, before);

    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The other process: open both sections by name, read-only.
        auto f = platform::SharedSection::OpenReadOnly(name);
        auto b = platform::SharedSection::OpenReadOnly(name + "back");
        // The child reports through its exit code, as the parent cannot see a failed expectation
        // made there: 1 not opened, 2 writable, 3 wrong frames, 4 wrong background. Sizes are
        // compared before contents, so memcmp never runs past a smaller section. Leaving with
        // _exit skips the destructors of the objects the child inherited from the parent.
        int rc = 0;
        if (!f || !b)
            rc = 1;
        else if (f->WritableData() != nullptr || b->WritableData() != nullptr)
            rc = 2;
        else if (f->Size() != frames.size() || std::memcmp(f->Data(), frames.data(), frames.size()))
            rc = 3;
        else if (b->Size() != back.size() || std::memcmp(b->Data(), back.data(), back.size()))
            rc = 4;
        ::_exit(rc);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The exit code has a meaning only after a normal exit; a child ended by a signal fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
