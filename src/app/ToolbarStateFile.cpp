/*
 * Keeps a user's choice of toolbar buttons as one text line per flag. The calls for a user turn
 * the name into a path with PathFor, and reading and writing then go through Read and Write, which
 * take a path.
 */
#include "app/ToolbarStateFile.h"

#include "platform/Folders.h"
#include "platform/TextFile.h"

#include <system_error>

std::filesystem::path ToolbarStateFile::PathFor(const std::string& user)
{
    return folders::IniFolder() / (user + "_toolbar.txt");
}

std::optional<ToolbarStateFile::Flags> ToolbarStateFile::Read(const std::filesystem::path& path)
{
    const auto lines = text::ReadLines(path);
    if (!lines)
        return std::nullopt;
    Flags flags{};
    for (std::size_t j = 0; j < flags.size() && j < lines->size(); ++j)
        flags[j] = text::AtoiC((*lines)[j]);
    return flags;
}

std::optional<ToolbarStateFile::Flags> ToolbarStateFile::ReadForUser(const std::string& user)
{
    return Read(PathFor(user));
}

bool ToolbarStateFile::Write(const std::filesystem::path& path, const Flags& flags)
{
    std::vector<std::string> lines;
    lines.reserve(flags.size());
    for (int f : flags) lines.push_back(text::FormatC("%d", f != 0 ? 1 : 0));
    return text::WriteLines(path, lines, text::LineEnd::CrLf);
}

bool ToolbarStateFile::WriteForUser(const std::string& user, const Flags& flags)
{
    folders::EnsureFolder(folders::IniFolder());
    return Write(PathFor(user), flags);
}

bool ToolbarStateFile::RemoveForUser(const std::string& user)
{
    std::error_code ec;
    std::filesystem::remove(PathFor(user), ec);
    // The answer comes from looking again, because remove also returns false for a file that was
    // never there; such a file counts as gone.
    return !std::filesystem::exists(PathFor(user), ec);
}
