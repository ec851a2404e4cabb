// Named shared memory that another process of the same user can open
// read-only by name (the frame store of a measurement, read by the tile panel).
//
// A section is a POSIX shared-memory object named from the logical name under
// a per-user prefix; characters other than letters, digits, '.', '_' and '-'
// are escaped, so every logical name maps to its own object. New sections are
// zero-filled. The creating process owns the name: releasing the section (the
// destructor) unlinks it; a reader's mapping stays valid until the reader lets
// go. While a section is owned, its owner holds a lock file in the runtime
// folder; CleanStaleSections() removes the sections whose owner died.
//
// A frame store is filled by all threads right after it is made, and most are
// never read by another program. Reserve() takes the name (and the lock) as
// Create() does, but backs the bytes with this process's own anonymous memory
// on transparent huge pages: the kernel gives shared memory 4 KB pages only,
// whose first touch costs several times a copy of the same bytes. Publish()
// moves the bytes into the named section at the same address, once, at the
// moment another program is told the name; until then an open by name finds
// an empty section and fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class SharedSection {
public:
    enum class Error { None, AlreadyExists, CreateFailed, MapFailed };

    // Creates the section exclusively with the given size, mapped read-write.
    // Null on failure with the reason in *error; nothing is left behind.
    static std::unique_ptr<SharedSection> Create(std::string_view name, std::size_t size,
                                                 Error* error = nullptr);
    // Takes the name like Create; the memory stays private (zero-filled, on
    // huge pages) until Publish().
    static std::unique_ptr<SharedSection> Reserve(std::string_view name, std::size_t size,
                                                  Error* error = nullptr);
    // Opens an existing section read-only; null when there is none (or when
    // its owner has not published it yet).
    static std::unique_ptr<SharedSection> OpenReadOnly(std::string_view name);

    ~SharedSection();
    SharedSection(const SharedSection&) = delete;
    SharedSection& operator=(const SharedSection&) = delete;

    // The mapped bytes; writable only for the owner (null for a read-only open).
    std::uint8_t* WritableData() { return m_owner ? m_data : nullptr; }
    const std::uint8_t* Data() const { return m_data; }
    std::size_t Size() const { return m_size; }
    const std::string& Name() const { return m_name; }

    // Makes the bytes readable by name by other processes; the address and
    // the contents stay as they are, later writes are seen by the readers.
    // True when the section is readable by name (now or already); false for
    // private memory, a reader's mapping, or when the system refuses.
    bool Publish();
    bool Published() const { return m_owner && !m_private && !m_reserved; }

    // The system object name for a logical name ("/qv-<uid>-<escaped>").
    static std::string SystemName(std::string_view name);
    // True when a section of that logical name exists now.
    static bool Exists(std::string_view name);
    // Removes sections of this user whose owning process is gone; returns how many.
    static int CleanStaleSections();

    // Store policy of the process: with `on`, sections created from then on
    // are private memory of this process (zero-filled, no system name, no
    // lock; nobody else can open them), so a program that reads data files
    // for itself (the viewer) never meets Falvora's names.
    static void SetPrivateMemory(bool on);
    static bool PrivateMemory();
    // Name scope of the process: with a non-empty `scope`, the names of the
    // sections created, opened and looked up from then on are this process's
    // own ("/qv-<uid>-<scope>%%<escaped>"), so a tool that runs beside the
    // programs keeps its measurements' own names without meeting theirs.
    // Set once, at start, before any section exists; the sweep of dead
    // owners' sections still reaches them.
    static void SetProcessScope(std::string_view scope);

private:
    SharedSection() = default;
    static std::unique_ptr<SharedSection> Make(std::string_view name, std::size_t size,
                                               bool reserve, Error* error);
    std::string m_name;
    std::uint8_t* m_data = nullptr;
    std::size_t m_size = 0;  // an empty section maps one byte
    bool m_owner = false;
    bool m_private = false;
    bool m_reserved = false;  // named, bytes still in private memory
    int m_lockFd = -1;
    std::string m_lockPath;
};

}  // namespace platform
