/*
 * Checks named memory sections that one process owns and others read by name. An owner either
 * creates a section that is visible at once, or reserves the name, fills the bytes and publishes
 * them later; releasing the object removes the name. A helper program acts as the other process.
 * The tests also cover leftovers of dead processes, objects owned by another user, and the
 * process-wide switch to private memory, which has no name.
 */
#include "platform/SharedSection.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

using platform::SharedSection;

namespace {
// Runs the helper program on a section and joins its exit code and output, so one comparison
// covers both: "0:6 01ab00ff7f80" is code 0, size 6 and the bytes in hex. The name stands in
// single quotes for the shell because it may hold blanks, so it must not contain a single quote
// itself; extra is passed unquoted.
std::string Peer(const std::string& name, const std::string& extra = "")
{
    std::string out;
    const auto exe = testenv::BuildDir() / "tests" / "shm_peer";
    const int rc = testenv::RunCommand("'" + exe.string() + "' '" + name + "' " + extra, &out);
    return std::to_string(rc) + ":" + out;
}
// Section names are seen by the whole system, so the process id keeps test runs that overlap from
// taking each other's names.
std::string UniqueName(const char* base) { return std::string(base) + std::to_string(::getpid()); }
}  // namespace

TEST(SharedSection, AnotherProcessReadsTheSameBytesReadOnly)
{
    const std::string name = UniqueName("frames of run 1/2 ");  // blank and slash escaped
    SharedSection::Error err{};
    auto s = SharedSection::Create(name, 6, &err);
    ASSERT_TRUE(s);
    EXPECT_EQ(err, SharedSection::Error::None);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s->Data()[i], 0) << "new sections are zero-filled";
    const std::uint8_t bytes[] = {0x01, 0xAB, 0x00, 0xFF, 0x7F, 0x80};
    std::memcpy(s->WritableData(), bytes, 6);
    EXPECT_EQ(Peer(name), "0:6 01ab00ff7f80\n");
    EXPECT_EQ(Peer(name, "write"), "0:");
    // Releasing the owner's object removes the name, so the helper now finds nothing and ends with
    // code 1.
    s.reset();
    EXPECT_EQ(Peer(name), "1:none\n");
    EXPECT_FALSE(SharedSection::Exists(name));
}

TEST(SharedSection, CreationIsExclusive)
{
    const std::string name = UniqueName("dup");
    auto a = SharedSection::Create(name, 16);
    ASSERT_TRUE(a);
    SharedSection::Error err{};
    EXPECT_FALSE(SharedSection::Create(name, 16, &err));
    EXPECT_EQ(err, SharedSection::Error::AlreadyExists);
    // The failed attempt must not have removed the owner's section.
    EXPECT_TRUE(SharedSection::Exists(name));
    a.reset();
    // The new section is a temporary that is released at the end of this statement, so the name
    // does not outlive the test.
    EXPECT_TRUE(SharedSection::Create(name, 16));
}

TEST(SharedSection, NamesAreDistinctAndPerUser)
{
    const auto a = SharedSection::SystemName("a b");
    const auto b = SharedSection::SystemName("a_b");
    // This name is the blank's escaped form written out literally. The two stay distinct only if
    // the escape sign is escaped as well.
    const auto c = SharedSection::SystemName("a%20b");
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    // The search starts at 1 to skip the leading slash; a further slash would not be valid within
    // one shared memory name.
    EXPECT_EQ(a.find('/', 1), std::string::npos);
    EXPECT_NE(a.find(std::to_string(::getuid())), std::string::npos);
    EXPECT_EQ(SharedSection::SystemName("x/y").find('/', 1), std::string::npos);
    // The longest mapping name (79 characters, all escaped) still fits.
    EXPECT_LT(SharedSection::SystemName(std::string(79, '\\')).size(), 255u);
}

TEST(SharedSection, SectionsOfACrashedProcessAreCleanedAtTheNextStart)
{
    const std::string name = UniqueName("crashed");
    const std::string reserved = UniqueName("crashed-reserved");
    const pid_t child = fork();
    if (child == 0) {
        auto s = SharedSection::Create(name, 32);
        auto r = SharedSection::Reserve(reserved, 32);  // a frame store never published
        // _exit runs no destructors, so both names stay behind as after a crash. The exit code
        // tells the parent whether both sections had been made.
        _exit(s && r ? 0 : 1);  // dies without releasing
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(SharedSection::Exists(name));
    ASSERT_TRUE(SharedSection::Exists(reserved));

    // A live section of this process is left alone.
    const std::string live = UniqueName("live");
    auto mine = SharedSection::Create(live, 8);
    ASSERT_TRUE(mine);
    const std::string liveReserved = UniqueName("live-reserved");
    auto mineReserved = SharedSection::Reserve(liveReserved, 8);
    ASSERT_TRUE(mineReserved);
    // At least two, since leftovers of other crashed runs may be removed in the same call.
    EXPECT_GE(SharedSection::CleanStaleSections(), 2);
    EXPECT_FALSE(SharedSection::Exists(name));
    EXPECT_FALSE(SharedSection::Exists(reserved));
    EXPECT_TRUE(SharedSection::Exists(live));
    EXPECT_TRUE(SharedSection::Exists(liveReserved));
}

TEST(SharedSection, ReservedBytesAreReadableByNameOnlyOncePublished)
{
    // Below and above the 2 MiB from which private memory is on huge pages.
    for (const std::size_t size : {std::size_t(6), (std::size_t(5) << 20) + 6}) {
        SCOPED_TRACE(size);
        const std::string name = UniqueName("reserved-") + std::to_string(size);
        auto s = SharedSection::Reserve(name, size);
        ASSERT_TRUE(s);
        EXPECT_TRUE(SharedSection::Exists(name)) << "the name is taken at once";
        SharedSection::Error err{};
        EXPECT_FALSE(SharedSection::Create(name, 8, &err));
        EXPECT_EQ(err, SharedSection::Error::AlreadyExists);
        EXPECT_FALSE(SharedSection::OpenReadOnly(name)) << "nothing to read before publishing";
        EXPECT_FALSE(s->Published());
        std::uint8_t* p = s->WritableData();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p[0], 0);
        EXPECT_EQ(p[size - 1], 0);
        for (std::size_t i = 0; i < size; ++i) p[i] = std::uint8_t(i * 7 + 1);
        // The helper prints every byte in hex, so it is run for the small size only.
        if (size == 6)
            EXPECT_EQ(Peer(name), "1:none\n");

        ASSERT_TRUE(s->Publish());
        EXPECT_TRUE(s->Published());
        EXPECT_TRUE(s->Publish()) << "publishing again changes nothing";
        // A writer may keep the pointer it took before publishing.
        EXPECT_EQ(s->WritableData(), p) << "the bytes stay where they were";
        auto r = SharedSection::OpenReadOnly(name);
        ASSERT_TRUE(r);
        ASSERT_EQ(r->Size(), size);
        // Matches are counted and compared once, which avoids an assertion for each of over five
        // million bytes.
        std::size_t same = 0;
        for (std::size_t i = 0; i < size; ++i) same += r->Data()[i] == std::uint8_t(i * 7 + 1);
        EXPECT_EQ(same, size);
        p[0] = 0xAB;  // the owner's later writes reach the reader
        p[size - 1] = 0xEE;
        EXPECT_EQ(r->Data()[0], 0xAB);
        EXPECT_EQ(r->Data()[size - 1], 0xEE);
        if (size == 6) {
            // The pattern i * 7 + 1 gives 01 08 0f 16 1d 24 for six bytes; the two writes above
            // replace the first with ab and the last with ee.
            EXPECT_EQ(Peer(name), "0:6 ab080f161dee\n");
            EXPECT_EQ(Peer(name, "write"), "0:");
        }
        s.reset();
        EXPECT_FALSE(SharedSection::Exists(name));
    }

    // A reservation released unpublished leaves no name behind either.
    const std::string never = UniqueName("reserved-never");
    // The reservation is a temporary, gone by the next line.
    ASSERT_TRUE(SharedSection::Reserve(never, 64));
    EXPECT_FALSE(SharedSection::Exists(never));

    // Private memory has no name to publish.
    testenv::ScopedRuntimeFolder runtime;
    SharedSection::SetPrivateMemory(true);
    auto priv = SharedSection::Reserve(never, 64);
    // The switch acts on the whole process, so it is turned back before any assertion can leave
    // the test early. The section already reserved stays private all the same, as the failing
    // Publish shows.
    SharedSection::SetPrivateMemory(false);
    ASSERT_TRUE(priv);
    EXPECT_FALSE(priv->Publish());
    EXPECT_FALSE(SharedSection::Exists(never));
}

TEST(SharedSection, ZeroSizeAndReadOnlyOpenOfMissingName)
{
    auto s = SharedSection::Create(UniqueName("empty"), 0);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Size(), 0u);
    // An empty section is still a valid object with a usable pointer, so callers need no special
    // case for null.
    EXPECT_NE(s->Data(), nullptr);
    EXPECT_FALSE(SharedSection::OpenReadOnly(UniqueName("never-made")));
}

TEST(SharedSection, AnObjectOfAnotherUserUnderOurNameIsNotOpened)
{
    // The shared-memory folder is open to everyone: another user may make an
    // object under one of our names before us. Root can hand one over.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give an object to another user";
    const std::string name = UniqueName("foreign");
    auto s = SharedSection::Create(name, 64);
    ASSERT_TRUE(s);
    ASSERT_TRUE(SharedSection::OpenReadOnly(name));
    const std::string sys = SharedSection::SystemName(name);
    // The system name starts with a slash, so it can be appended directly to the folder where
    // Linux keeps shared memory objects. Only the owner changes here, not the name or the bytes.
    ASSERT_EQ(::chown(("/dev/shm" + sys).c_str(), 65534, 65534), 0);
    EXPECT_FALSE(SharedSection::OpenReadOnly(name));
    // With the owner restored the section opens again, which shows that the refusal rested on
    // ownership alone.
    ASSERT_EQ(::chown(("/dev/shm" + sys).c_str(), 0, 0), 0);
    EXPECT_TRUE(SharedSection::OpenReadOnly(name));
}

TEST(SharedSection, PrivateMemoryPolicyLeavesNoName)
{
    testenv::ScopedRuntimeFolder runtime;
    const std::string name = UniqueName("viewer-private");
    SharedSection::SetPrivateMemory(true);
    auto a = SharedSection::Create(name, 4096);
    auto b = SharedSection::Create(name, 16);  // same name: its own memory
    SharedSection::SetPrivateMemory(false);
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_FALSE(SharedSection::Exists(name));
    EXPECT_FALSE(SharedSection::OpenReadOnly(name));
    ASSERT_NE(a->WritableData(), nullptr);
    EXPECT_EQ(a->Data()[4095], 0);
    a->WritableData()[0] = 7;
    // The write through the first section must not appear in the second, although both were
    // created under the same name.
    EXPECT_EQ(b->Data()[0], 0);
    // Back to named sections: the same name can be taken by a shared one.
    auto shared = SharedSection::Create(name, 8);
    ASSERT_TRUE(shared);
    EXPECT_TRUE(SharedSection::Exists(name));
}
