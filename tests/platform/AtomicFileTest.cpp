// A file written through AtomicFile replaces its target only when committed:
// large files written in uneven pieces (their write-back started on the way)
// arrive whole, and an abandoned file leaves the old target and nothing else.
// A file another process of the user holds as an open recording is refused
// for as long as that process holds it, and no longer once it has ended.
#include "platform/AtomicFile.h"

#include "platform/Folders.h"
#include "platform/OpenRecordings.h"
#include "support/RecordingPeer.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <string>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool UnnamedFilesMadeIn(const std::filesystem::path& dir)
{
    const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

}  // namespace

TEST(AtomicFile, LargeFileInPiecesReplacesTheTargetOnCommit)
{
    testenv::TempDir dir;
    const auto target = dir / "big.bin";
    testenv::WriteFile(target, "old");
    std::string bytes(20 * 1024 * 1024 + 3, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 2654435761u >> 13);
    {
        platform::AtomicFile f(target);
        const std::size_t piece = (1 << 20) + 7;
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            ASSERT_TRUE(f.Write(bytes.data() + at, std::min(piece, bytes.size() - at)));
        EXPECT_EQ(testenv::ReadFile(target), "old");
        // Where the file system makes files without a name, the new file has
        // none until Commit(): a process killed now would leave nothing.
        if (UnnamedFilesMadeIn(dir.Path())) {
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
        }
        ASSERT_TRUE(f.Commit());
    }
    EXPECT_EQ(testenv::ReadFile(target), bytes);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

    {
        platform::AtomicFile f(target);
        ASSERT_TRUE(f.Write(bytes.data(), 9 * 1024 * 1024));
    }  // abandoned
    EXPECT_EQ(testenv::ReadFile(target), bytes);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

// A loop of symbolic links names no file: nothing is written, both stay
// links.
TEST(AtomicFile, ALoopOfLinksIsNoTarget)
{
    testenv::TempDir dir;
    std::filesystem::create_symlink("b.csv", dir / "a.csv");
    std::filesystem::create_symlink("a.csv", dir / "b.csv");
    int error = 0;
    EXPECT_EQ(platform::FinalTarget(dir / "a.csv", &error), dir / "a.csv");
    EXPECT_EQ(error, ELOOP);
    {
        platform::AtomicFile f(dir / "a.csv");
        EXPECT_FALSE(f.Ok());
        EXPECT_EQ(f.Error(), ELOOP);
        EXPECT_FALSE(f.Write("x", 1));
        EXPECT_FALSE(f.Commit());
    }
    EXPECT_EQ(std::filesystem::read_symlink(dir / "a.csv"), "b.csv");
    EXPECT_EQ(std::filesystem::read_symlink(dir / "b.csv"), "a.csv");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
}

namespace {

enum class PeerEnd { Holding, Released, Killed };

struct CrossProcessCase {
    const char* name;
    bool local;     // the peer holds the file for its own writes only
    PeerEnd end;
    bool refused;
};

void PrintTo(const CrossProcessCase& c, std::ostream* os) { *os << c.name; }

}  // namespace

class OpenRecordingOfAnotherProcess : public ::testing::TestWithParam<CrossProcessCase> {};

TEST_P(OpenRecordingOfAnotherProcess, IsRefusedWhileThatProcessHoldsIt)
{
    const CrossProcessCase& c = GetParam();
    testenv::TempDir dir;
    const auto rec = dir / "rec.gsd";
    testenv::WriteFile(rec, "recording");
    // Written through a link, as a user's path may be.
    std::filesystem::create_symlink(rec, dir / "alias.gsd");
    testenv::RecordingPeer peer(rec.string(), c.local);
    ASSERT_TRUE(peer.Ready());
    const auto published = folders::RuntimeFolder() / "recordings" / std::to_string(peer.Pid());
    EXPECT_EQ(std::filesystem::exists(published), !c.local);
    if (c.end == PeerEnd::Released)
        EXPECT_EQ(peer.Release(), 0);
    if (c.end == PeerEnd::Killed)
        peer.Kill();

    EXPECT_EQ(recordings::IsOpenRecording((dir / "alias.gsd").string()), c.refused);
    {
        platform::AtomicFile f(dir / "alias.gsd");
        EXPECT_EQ(f.Refused(), c.refused);
        EXPECT_EQ(f.Ok(), !c.refused);
        f.Write("export", 6);
        EXPECT_EQ(f.Commit(), !c.refused);
    }
    EXPECT_EQ(testenv::ReadFile(rec), c.refused ? "recording" : "export");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "alias.gsd"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
    // A process that has ended publishes nothing any more.
    if (c.end != PeerEnd::Holding)
        EXPECT_FALSE(std::filesystem::exists(published)) << published;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenRecordingOfAnotherProcess,
    ::testing::Values(CrossProcessCase{"Published", false, PeerEnd::Holding, true},
                      CrossProcessCase{"OwnWritesOnly", true, PeerEnd::Holding, false},
                      CrossProcessCase{"Ended", false, PeerEnd::Released, false},
                      CrossProcessCase{"Killed", false, PeerEnd::Killed, false}),
    [](const ::testing::TestParamInfo<CrossProcessCase>& i) { return std::string(i.param.name); });

namespace {

struct FailedWriteCase {
    const char* name;
    bool earlier;   // an earlier file stands at the target
    bool append;
    bool fifo;      // the target is a FIFO whose reader goes before the write
    int error;
};

// Files may grow to `bytes` only while alive: a write past it fails (EFBIG).
// SIGXFSZ and SIGPIPE stay at their defaults, which end the program: the
// writer is what keeps it running.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldSize = std::signal(SIGXFSZ, SIG_DFL);
        m_oldPipe = std::signal(SIGPIPE, SIG_DFL);
        rlimit r = m_old;
        r.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldSize);
        std::signal(SIGPIPE, m_oldPipe);
    }

private:
    rlimit m_old {};
    void (*m_oldSize)(int);
    void (*m_oldPipe)(int);
};

void PrintTo(const FailedWriteCase& c, std::ostream* os) { *os << c.name; }

}  // namespace

class FailedWrite : public ::testing::TestWithParam<FailedWriteCase> {};

TEST_P(FailedWrite, LeavesTheEarlierFileAndNothingElse)
{
    const FailedWriteCase& c = GetParam();
    testenv::TempDir dir;
    const auto target = dir / "keep.avi";
    if (c.earlier)
        testenv::WriteFile(target, "earlier film");
    int reader = -1;
    if (c.fifo) {
        ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
        reader = ::open(target.c_str(), O_RDONLY | O_NONBLOCK);
    }
    const std::string bytes(64 * 1024, 'x');
    bool written = false, committed = false;
    int error = 0;
    {
        FileSizeLimit limit(c.fifo ? RLIM_INFINITY : 4096);
        platform::AtomicFile f(target, platform::WriteRules{c.append, {}});
        EXPECT_TRUE(f.Ok());
        if (reader >= 0)
            ::close(reader);  // the reader goes: the program stays
        written = f.Write(bytes.data(), bytes.size());
        error = f.Error();
        committed = f.Commit();
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(committed);
    if (c.earlier && !c.append)
        EXPECT_EQ(testenv::ReadFile(target), "earlier film");
    if (!c.earlier && !c.append && !c.fifo)
        EXPECT_FALSE(std::filesystem::exists(target));
    if (c.fifo)
        EXPECT_TRUE(std::filesystem::is_fifo(target));
    // No temporary file stays behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}),
              c.earlier || c.append || c.fifo ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedWrite,
                         ::testing::Values(FailedWriteCase{"OverAnEarlierFile", true, false, false, EFBIG},
                                           FailedWriteCase{"NewFile", false, false, false, EFBIG},
                                           FailedWriteCase{"AppendToALog", true, true, false, EFBIG},
                                           FailedWriteCase{"FifoWhoseReaderWent", false, false, true, EPIPE}),
                         [](const ::testing::TestParamInfo<FailedWriteCase>& i) {
                             return std::string(i.param.name);
                         });

namespace {

struct AppendCase {
    const char* name;
    const char* earlier;   // nullptr: no log yet
    unsigned mode;         // the earlier log's mode
    bool open;             // the log is a file of an open recording of this process
    const char* expected;  // the log after; nullptr: no file
    int error;
    bool refused;
};

void PrintTo(const AppendCase& c, std::ostream* os) { *os << c.name; }

}  // namespace

class AppendWrite : public ::testing::TestWithParam<AppendCase> {};

TEST_P(AppendWrite, AddsInPlaceUnlessRefused)
{
    const AppendCase& c = GetParam();
    testenv::TempDir dir;
    const auto log = dir / "run.log";
    if (c.earlier) {
        testenv::WriteFile(log, c.earlier);
        std::filesystem::permissions(log, std::filesystem::perms(c.mode));
    }
    const auto ino = [&] {
        struct stat st {};
        return ::stat(log.c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const auto before = ino();
    recordings::ScopedSource held([&] { return c.open ? std::vector<std::string>{log.string()} : std::vector<std::string>{}; },
                                  recordings::Share::ThisProcess);
    {
        platform::AtomicFile f(log, platform::WriteRules{true, {}});
        EXPECT_EQ(f.Refused(), c.refused);
        EXPECT_EQ(f.Error(), c.error);
        if (f.Ok()) {
            EXPECT_EQ(f.WritePath(), log);
            EXPECT_TRUE(f.Write("Log Start\n", 10));
            EXPECT_TRUE(f.Commit());
        }
    }
    if (c.expected) {
        EXPECT_EQ(testenv::ReadFile(log), c.expected);
        if (before != 0)
            EXPECT_EQ(ino(), before) << "a log grows in place";
    } else {
        EXPECT_FALSE(std::filesystem::exists(log));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppendWrite,
    ::testing::Values(AppendCase{"GrowsAnEarlierLog", "one\n", 0640, false, "one\nLog Start\n", 0, false},
                      AppendCase{"StartsANewLog", nullptr, 0, false, "Log Start\n", 0, false},
                      AppendCase{"ReadOnlyLog", "one\n", 0444, false, "one\n", EACCES, false},
                      AppendCase{"OpenRecording", "frames", 0644, true, "frames", 0, true}),
    [](const ::testing::TestParamInfo<AppendCase>& i) { return std::string(i.param.name); });
