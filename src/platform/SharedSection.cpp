#include "platform/SharedSection.h"

#include "platform/Folders.h"
#include "platform/HugePages.h"
#include "platform/ParallelWork.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::string Escape(std::string_view name)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (plain) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// "qv-<uid>-"; a test run gives each test process a namespace of its own
// (QV_SHM_NAMESPACE, inherited by the programs it starts), so that parallel
// tests choosing the same measurement name never meet.
std::string Prefix()
{
    std::string prefix = "qv-" + std::to_string(::getuid()) + "-";
    if (const char* ns = std::getenv("QV_SHM_NAMESPACE"); ns && *ns)
        prefix += Escape(ns) + "-";
    return prefix;
}

std::filesystem::path LockFolder()
{
    std::filesystem::path rt = folders::RuntimeFolder();
    if (rt.empty())
        return {};
    std::filesystem::path dir = rt / "shm";
    ::mkdir(dir.c_str(), 0700);
    return dir;
}

// Takes the owner lock for a system name; -1 when no runtime folder exists.
int TakeOwnerLock(const std::string& systemName, std::string* lockPath)
{
    std::filesystem::path dir = LockFolder();
    if (dir.empty())
        return -1;
    *lockPath = (dir / (systemName.substr(1) + ".lock")).string();
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = ::open(lockPath->c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return -1;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return -1;
        }
        // A cleaner may have removed the file between open and lock.
        struct stat a {}, b {};
        if (::fstat(fd, &a) == 0 && ::stat(lockPath->c_str(), &b) == 0 && a.st_ino == b.st_ino &&
            a.st_dev == b.st_dev)
            return fd;
        ::close(fd);
    }
    return -1;
}

// Gives up the owner lock taken by TakeOwnerLock (nothing when none was taken).
void DropOwnerLock(int lockFd, const std::string& lockPath)
{
    if (lockFd < 0)
        return;
    ::unlink(lockPath.c_str());
    ::close(lockFd);
}

std::size_t MappedSize(std::size_t size) { return size == 0 ? 1 : size; }

std::atomic<bool> g_privateMemory{false};

// One copy by all threads in pieces of 2 MiB.
void CopyByAllThreads(void* to, const void* from, std::size_t bytes)
{
    const std::ptrdiff_t pieces = std::ptrdiff_t((bytes + kHugePageBytes - 1) / kHugePageBytes);
    char* out = static_cast<char*>(to);
    const char* in = static_cast<const char*>(from);
#pragma omp parallel for schedule(static) if (platform::ParallelPays(pieces, kHugePageBytes / 2 * platform::kNsPerSampleMoved))
    for (std::ptrdiff_t i = 0; i < pieces; ++i) {
        const std::size_t at = std::size_t(i) * kHugePageBytes;
        std::memcpy(out + at, in + at, std::min(kHugePageBytes, bytes - at));
    }
}

// The process's name scope (SetProcessScope); empty: none.
std::string& ProcessScope()
{
    static std::string scope;
    return scope;
}

}  // namespace

std::string SharedSection::SystemName(std::string_view name)
{
    // Escape never writes "%%", so a scoped name never equals an unscoped one.
    const std::string& scope = ProcessScope();
    return "/" + Prefix() + (scope.empty() ? std::string() : Escape(scope) + "%%") + Escape(name);
}

void SharedSection::SetProcessScope(std::string_view scope) { ProcessScope() = std::string(scope); }

bool SharedSection::Exists(std::string_view name)
{
    int fd = ::shm_open(SystemName(name).c_str(), O_RDONLY, 0);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

std::unique_ptr<SharedSection> SharedSection::Create(std::string_view name, std::size_t size,
                                                     Error* error)
{
    return Make(name, size, false, error);
}

std::unique_ptr<SharedSection> SharedSection::Reserve(std::string_view name, std::size_t size,
                                                      Error* error)
{
    return Make(name, size, true, error);
}

std::unique_ptr<SharedSection> SharedSection::Make(std::string_view name, std::size_t size,
                                                   bool reserve, Error* error)
{
    auto fail = [&](Error e) {
        if (error)
            *error = e;
        return std::unique_ptr<SharedSection>();
    };
    if (g_privateMemory.load()) {
        void* p = MapHugePages(MappedSize(size));
        if (!p)
            return fail(Error::MapFailed);
        std::unique_ptr<SharedSection> s(new SharedSection());
        s->m_name = std::string(name);
        s->m_data = static_cast<std::uint8_t*>(p);
        s->m_size = size;
        s->m_owner = true;
        s->m_private = true;
        if (error)
            *error = Error::None;
        return s;
    }
    const std::string sys = SystemName(name);
    if (sys.size() > 250)
        return fail(Error::CreateFailed);
    std::string lockPath;
    int lockFd = TakeOwnerLock(sys, &lockPath);
    int fd = ::shm_open(sys.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const bool exists = errno == EEXIST;
        // The lock file belongs to the existing section's owner only if it
        // holds it; ours was taken, so nobody live owns that name's lock.
        if (lockFd >= 0) {
            if (exists)
                ::close(lockFd);  // keep the file: CleanStaleSections decides
            else
                DropOwnerLock(lockFd, lockPath);
        }
        return fail(exists ? Error::AlreadyExists : Error::CreateFailed);
    }
    const std::size_t mapped = MappedSize(size);
    void* p = nullptr;
    if (reserve) {
        // The name stays an empty object until Publish() sizes it.
        p = MapHugePages(mapped);
    } else if (::ftruncate(fd, off_t(mapped)) == 0) {
        p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED)
            p = nullptr;
    } else {
        ::close(fd);
        ::shm_unlink(sys.c_str());
        DropOwnerLock(lockFd, lockPath);
        return fail(Error::CreateFailed);
    }
    ::close(fd);
    if (!p) {
        ::shm_unlink(sys.c_str());
        DropOwnerLock(lockFd, lockPath);
        return fail(Error::MapFailed);
    }
    std::unique_ptr<SharedSection> s(new SharedSection());
    s->m_name = std::string(name);
    s->m_data = static_cast<std::uint8_t*>(p);
    s->m_size = size;
    s->m_owner = true;
    s->m_reserved = reserve;
    s->m_lockFd = lockFd;
    s->m_lockPath = lockPath;
    if (error)
        *error = Error::None;
    return s;
}

bool SharedSection::Publish()
{
    if (!m_owner || m_private)
        return false;
    if (!m_reserved)
        return true;
    const std::string sys = SystemName(m_name);
    const int fd = ::shm_open(sys.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const std::size_t mapped = MappedSize(m_size);
    bool moved = false;
    if (::ftruncate(fd, off_t(mapped)) == 0) {
        void* shared = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (shared != MAP_FAILED) {
            CopyByAllThreads(shared, m_data, mapped);
            // The shared mapping takes the private one's place: every pointer
            // into the bytes stays valid, the private pages are given back.
            moved = ::mremap(shared, mapped, mapped, MREMAP_MAYMOVE | MREMAP_FIXED, m_data) !=
                    MAP_FAILED;
            if (!moved)
                ::munmap(shared, mapped);
        }
        // Not moved: the name is emptied again, so no reader takes a copy
        // that the owner's later writes would not reach.
        if (!moved) {
            const int emptied = ::ftruncate(fd, 0);
            (void)emptied;
        }
    }
    ::close(fd);
    m_reserved = !moved;
    return moved;
}

std::unique_ptr<SharedSection> SharedSection::OpenReadOnly(std::string_view name)
{
    const std::string sys = SystemName(name);
    int fd = ::shm_open(sys.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    // Only a section of this user: anyone may create a name in the shared
    // folder, and a stranger's object under one of our names is never read
    // as ours (it counts as no section).
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size <= 0 || st.st_uid != ::geteuid()) {
        ::close(fd);
        return nullptr;
    }
    void* p = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED)
        return nullptr;
    std::unique_ptr<SharedSection> s(new SharedSection());
    s->m_name = std::string(name);
    s->m_data = static_cast<std::uint8_t*>(p);
    s->m_size = std::size_t(st.st_size);
    return s;
}

SharedSection::~SharedSection()
{
    if (m_data)
        ::munmap(m_data, MappedSize(m_size));
    if (m_owner && !m_private) {
        ::shm_unlink(SystemName(m_name).c_str());
        DropOwnerLock(m_lockFd, m_lockPath);
    }
}

void SharedSection::SetPrivateMemory(bool on) { g_privateMemory.store(on); }

bool SharedSection::PrivateMemory() { return g_privateMemory.load(); }

int SharedSection::CleanStaleSections()
{
    std::filesystem::path dir = LockFolder();
    if (dir.empty())
        return 0;
    int removed = 0;
    std::error_code ec;
    const std::string prefix = Prefix();
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string file = entry.path().filename().string();
        if (file.size() < 6 || file.compare(file.size() - 5, 5, ".lock") != 0 ||
            file.rfind(prefix, 0) != 0)
            continue;
        int fd = ::open(entry.path().c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            const std::string sys = "/" + file.substr(0, file.size() - 5);
            if (::shm_unlink(sys.c_str()) == 0)
                ++removed;
            ::unlink(entry.path().c_str());
        }
        ::close(fd);
    }
    return removed;
}

}  // namespace platform
