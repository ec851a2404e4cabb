// The per-user toolbar file "<user>_toolbar.txt" in the data root's "ini"
// folder: 61 lines, line j the show flag of entry j of TOOLBAR_COMMANDS,
// written "%d\n" in text mode (0 hidden, 1 shown; lines end in CR LF). A
// reader takes each line as a decimal integer: non-zero shows the button,
// 0 hides it, a missing or empty line counts as 0, lines after the 61st are
// ignored. Without the file the user gets the default toolbar.
#pragma once

#include "app/CommandTable.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>

class ToolbarStateFile {
public:
    using Flags = std::array<int, kToolbarCommandCount>;

    static std::filesystem::path PathFor(const std::string& user);

    // nullopt when the file cannot be opened.
    static std::optional<Flags> Read(const std::filesystem::path& path);
    static std::optional<Flags> ReadForUser(const std::string& user);

    // Writes the 61 flags (each as 0 or 1) completely before the file is
    // replaced; false when it cannot be written.
    static bool Write(const std::filesystem::path& path, const Flags& flags);
    static bool WriteForUser(const std::string& user, const Flags& flags);

    // Deletes the user's file ("Return to Default"); true when it is gone.
    static bool RemoveForUser(const std::string& user);
};
