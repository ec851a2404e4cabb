/*
 * Starts a program detached and later tells whether that same process still runs, by reading its
 * entry under /proc. Launch() records the pid together with the process's start time, and
 * Running() compares both, so a pid since given to another process counts as ended.
 */
#include "app/CProgramProcess.h"

#include "platform/Folders.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <fstream>
#include <sstream>
#include <utility>

#include <unistd.h>

namespace {

// Field 22 (start time) and field 3 (state) of /proc/<pid>/stat; false when
// the process does not exist.
bool ProcessStat(std::int64_t pid, std::uint64_t& startTime, char& state)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return false;
    // The command name (field 2) is in parentheses and may hold blanks.
    const auto close = line.rfind(')');
    // The last parenthesis is the one that ends the name, even for a name such as "a) b".
    if (close == std::string::npos)
        return false;
    std::istringstream rest(line.substr(close + 1));
    std::string field;
    rest >> state;  // field 3
    // Skips fields 4 to 21, so the next value read is field 22.
    for (int i = 4; i < 22 && rest >> field; ++i) {
    }
    return bool(rest >> startTime);
}

}  // namespace

CProgramProcess::CProgramProcess(std::string name) : m_name(std::move(name)) {}

bool CProgramProcess::IsExecutableFile(const std::filesystem::path& file)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0;
}

std::filesystem::path CProgramProcess::File() const
{
    return folders::ProgramFolder() / m_name;
}

CProgramProcess::Start CProgramProcess::Launch(const std::vector<std::string>& args)
{
    const std::filesystem::path file = File();
    // Returns before the record is touched: a process started earlier is still tracked.
    if (!IsExecutableFile(file))
        return Start::Missing;
    QStringList list;
    for (const std::string& a : args) list << QString::fromStdString(a);
    qint64 pid = 0;
    const bool ok =
        QProcess::startDetached(QString::fromStdString(file.string()), list, QString(), &pid);
    m_started = ok ? 1 : 0;
    m_pid = ok ? pid : 0;
    // 0 stands for an unknown start time; it remains when the process is gone before its entry is
    // read, and Running() then goes by the pid alone.
    m_startTime = 0;
    char state = 0;
    if (ok)
        ProcessStat(m_pid, m_startTime, state);
    return ok ? Start::Started : Start::Failed;
}

bool CProgramProcess::Running()
{
    if (!m_started)
        return false;
    std::uint64_t startTime = 0;
    char state = 0;
    // An ended process keeps its entry as a zombie until it is reaped, so the state must be
    // checked too.
    const bool alive = ProcessStat(m_pid, startTime, state) && state != 'Z' && state != 'X' &&
                       (m_startTime == 0 || startTime == m_startTime);
    if (!alive) {
        m_started = 0;
        m_pid = 0;
    }
    return alive;
}
