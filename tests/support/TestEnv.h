// Test helpers shared by every test program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace testenv {

namespace fs = std::filesystem;

// A fresh temporary folder, removed when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& Path() const { return m_path; }
    fs::path operator/(const std::string& name) const { return m_path / name; }

private:
    fs::path m_path;
};

// Sets an environment variable while alive and restores (or removes) it after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const fs::path& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

// The desktop's launcher (xdg-open) while alive: a script first on PATH that
// notes each file it is asked to open in Opened() and ends with `exitCode`
// (0: the desktop opened it; 3: no program for the file; 4: the program it
// found could not be started, said the way the real launcher's shell says
// it: "...: not found"). Without a script (`present` false) no launcher is
// found.
class ScopedDesktopLauncher {
public:
    explicit ScopedDesktopLauncher(int exitCode, bool present = true);
    // A launcher that shows the file in a viewer and waits for it, as the
    // generic desktop's does: the viewer ending with a failure (or killed)
    // ends the launcher with 4.
    struct WaitingViewer {};
    explicit ScopedDesktopLauncher(WaitingViewer);
    ~ScopedDesktopLauncher();  // ends a viewer still waiting
    ScopedDesktopLauncher(const ScopedDesktopLauncher&) = delete;
    ScopedDesktopLauncher& operator=(const ScopedDesktopLauncher&) = delete;
    // The files asked for so far, in order.
    std::vector<std::string> Opened() const;
    // The process ids of the waiting launcher and of its viewer, once both
    // run (0 before).
    int LauncherPid() const;
    int ViewerPid() const;

private:
    int PidIn(const char* name) const;
    TempDir m_dir;
    std::string m_path;
    ScopedEnv m_env;
};

// Points QUORIVANTEL_ROOT and XDG_CONFIG_HOME at a fresh temporary folder
// while alive and restores them after.
class ScopedDataRoot {
public:
    ScopedDataRoot();
    const fs::path& Root() const { return m_dir.Path(); }

private:
    TempDir m_dir;
    ScopedEnv m_root{"QUORIVANTEL_ROOT", m_dir.Path() / "root"};
    ScopedEnv m_config{"XDG_CONFIG_HOME", m_dir.Path() / "config"};
};

// Points XDG_RUNTIME_DIR (the local sockets, the shared-section locks) at a
// fresh temporary folder while alive and restores it after.
class ScopedRuntimeFolder {
public:
    const fs::path& Path() const { return m_dir.Path(); }

private:
    TempDir m_dir;
    ScopedEnv m_env{"XDG_RUNTIME_DIR", m_dir.Path()};
};

// The bytes this process has read so far, through any file or pipe ("rchar"
// of /proc/self/io; 0 where the system does not count them). A test of a read
// that must stop early counts what it read, not the time it took, which a
// busy machine stretches.
std::uint64_t BytesReadByThisProcess();

// Caps this process's data memory (RLIMIT_DATA) while alive and restores it
// after: a read of a whole file that should have stopped at a bound ends in a
// failed allocation instead of filling the machine. Not in an AddressSanitizer
// build, whose shadow memory alone is beyond any such cap.
class ScopedDataLimit {
public:
    explicit ScopedDataLimit(std::uint64_t bytes);
    ~ScopedDataLimit();
    // Whether the cap is in force (not in an AddressSanitizer build).
    bool Capped() const { return m_capped; }
    // The data memory this process holds now (VmData, bytes), which the cap
    // is measured against.
    static std::uint64_t DataInUse();
    ScopedDataLimit(const ScopedDataLimit&) = delete;
    ScopedDataLimit& operator=(const ScopedDataLimit&) = delete;

private:
    std::uint64_t m_old = 0;
    std::uint64_t m_max = 0;
    bool m_capped = false;
};

// A temporary installation: the program folder is Path()/"bin" (so the setup
// folder is Path()/"setup") while alive, the running program's own after.
class ScopedInstallFolder {
public:
    ScopedInstallFolder();
    ~ScopedInstallFolder();
    ScopedInstallFolder(const ScopedInstallFolder&) = delete;
    ScopedInstallFolder& operator=(const ScopedInstallFolder&) = delete;
    const fs::path& Path() const { return m_dir.Path(); }

private:
    TempDir m_dir;
};

// The build folder and source folder (set by CTest; fall back to the
// executable's folder's parent).
fs::path BuildDir();
fs::path SourceDir();

// Writes bytes to a file (creating folders); reads a whole file.
void WriteFile(const fs::path& path, const std::string& bytes);
void WriteFile(const fs::path& path, std::span<const std::uint8_t> bytes);
std::string ReadFile(const fs::path& path);
// The files of a folder by name, each with what it holds (a link: what its
// file holds).
std::map<std::string, std::string> FolderBytes(const fs::path& dir);

// Runs a command (through /bin/sh; tests only), returns its exit code and
// standard output.
int RunCommand(const std::string& command, std::string* output = nullptr);

// Writes the text, then zeros up to `size` bytes: a sparse file (the zeros
// take no disk), such as a file of gigabytes whose first lines are a header.
void WriteSparseFile(const fs::path& path, const std::string& text, std::uintmax_t size);

// The most memory this process has held so far, in bytes.
std::uint64_t PeakResidentBytes();

}  // namespace testenv
