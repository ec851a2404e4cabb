// One of the suite's other programs as Falvora starts it: the program file
// beside Falvora's own, started with an argument list (never through a
// shell), and whether the process started last still runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class CProgramProcess {
public:
    enum class Start { Started, Missing, Failed };

    // `name` is the program's file name ("Tovrelle", "Glimsett", "Pexmora").
    explicit CProgramProcess(std::string name);

    // A regular file this user may execute.
    static bool IsExecutableFile(const std::filesystem::path& file);

    const std::string& Name() const { return m_name; }
    // The program file: the program folder + the name.
    std::filesystem::path File() const;

    // Starts the program detached (it outlives Falvora). Missing: there is no
    // executable file of that name; Failed: the start failed.
    Start Launch(const std::vector<std::string>& args);

    // The started flag: 1 after a successful start. Running() clears it when
    // the process was found ended.
    int Started() const { return m_started; }
    bool Running();
    std::int64_t Pid() const { return m_pid; }

private:
    std::string m_name;
    int m_started = 0;
    std::int64_t m_pid = 0;
    std::uint64_t m_startTime = 0;  // start time of that pid (guards against reuse)
};
