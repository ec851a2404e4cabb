// Test helpers shared by every test program.
#pragma once

#include <filesystem>
#include <string>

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

// Points QUORIVANTEL_ROOT and XDG_CONFIG_HOME at a fresh temporary folder
// while alive and restores them after.
class ScopedDataRoot {
public:
    ScopedDataRoot();
    ~ScopedDataRoot();
    const fs::path& Root() const { return m_dir.Path(); }

private:
    TempDir m_dir;
    std::string m_oldRoot, m_oldConfig;
    bool m_hadRoot = false, m_hadConfig = false;
};

// The build folder and source folder (set by CTest; fall back to the
// executable's folder's parent).
fs::path BuildDir();
fs::path SourceDir();

// Writes bytes to a file (creating folders); reads a whole file.
void WriteFile(const fs::path& path, const std::string& bytes);
std::string ReadFile(const fs::path& path);

// Runs a command (through /bin/sh; tests only), returns its exit code and
// standard output.
int RunCommand(const std::string& command, std::string* output = nullptr);

}  // namespace testenv
