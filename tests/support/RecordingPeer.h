// The recording peer (tests/platform/peer): a second process of the user
// that holds files as an open recording until Release or Kill. The test
// program that starts it depends on the recording_peer target.
#pragma once

#include "support/TestEnv.h"

#include <csignal>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace testenv {

class RecordingPeer {
public:
    // Holds `files` for every program of the user, or (`local`) for its own
    // writes only.
    explicit RecordingPeer(const std::vector<std::string>& files, bool local = false)
    {
        int in[2], out[2];
        if (files.empty() || ::pipe(in) != 0 || ::pipe(out) != 0)
            return;
        const std::string exe = (BuildDir() / "tests" / "recording_peer").string();
        std::vector<std::string> args{exe, files[0], local ? "local" : "all"};
        args.insert(args.end(), files.begin() + 1, files.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            ::execv(exe.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        m_stdin = in[1];
        m_stdout = out[0];
        m_ready = ReadLine() == "ready";  // once the files are registered
    }
    RecordingPeer(const std::string& file, bool local) : RecordingPeer(std::vector<std::string>{file}, local) {}
    ~RecordingPeer()
    {
        Release();
        if (m_stdout >= 0)
            ::close(m_stdout);
    }
    RecordingPeer(const RecordingPeer&) = delete;
    RecordingPeer& operator=(const RecordingPeer&) = delete;

    bool Ready() const { return m_ready; }
    pid_t Pid() const { return m_pid; }
    // The peer writes `path` through the one writer, whose checks then run
    // in the peer: "written", "refused" or "failed".
    std::string Write(const std::string& path)
    {
        const std::string line = "write " + path + "\n";
        if (m_stdin < 0 || ::write(m_stdin, line.data(), line.size()) != ssize_t(line.size()))
            return {};
        return ReadLine();
    }
    // Ends the peer as a program ends: its sources go.
    int Release()
    {
        if (m_stdin >= 0)
            ::close(m_stdin);
        m_stdin = -1;
        return Reap();
    }
    // Ends the peer without letting it clean up.
    int Kill()
    {
        if (m_pid > 0)
            ::kill(m_pid, SIGKILL);
        const int status = Reap();
        Release();
        return status;
    }

private:
    std::string ReadLine()
    {
        std::string line;
        char c;
        while (m_stdout >= 0 && ::read(m_stdout, &c, 1) == 1 && c != '\n') line += c;
        return line;
    }
    int Reap()
    {
        int status = -1;
        if (m_pid > 0)
            ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return status;
    }
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_stdout = -1;
    bool m_ready = false;
};

}  // namespace testenv
