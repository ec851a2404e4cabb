// Opens a file with the program the desktop has for it (xdg-open), and says
// when that fails.
//
// The launcher is started as a child of this program: when it cannot be
// started, or ends with one of its own failures (no program for the file,
// or the program it found could not be started: "x-terminal-emulator: not
// found"), `failed` runs on the GUI thread. A launcher that waits for the
// program it started (the generic desktop does so for a browser or a
// terminal editor) is left to run; the end of that program, however it
// ends (closed, killed, a failure status), is not a failure to show the
// file, which it did.
//
// GUI thread only.
#pragma once

#include <functional>
#include <string>

namespace desktop {

// Starts the launcher on `path`; false (and `failed` already run) when it
// could not be started at all.
bool OpenFile(const std::string& path, std::function<void()> failed);

}  // namespace desktop
