// One instance per user for Glimsett and Pexmora: a second start hands its
// folder to the running instance over that instance's local socket ("show"
// with the folder), and the running instance shows the folder and comes
// forward.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CLocalRequestServer;
class QWidget;

namespace viewer {

// Starts listening for `server`'s program. true: this is the only instance.
// false: another instance answered and was handed `folder` (or only asked to
// come forward when there is none); this start ends.
bool StartSingleInstance(CLocalRequestServer& server, const std::string& program,
                         const std::optional<std::string>& folder);

// The running instance's side: a "show" brings `window` forward; one that
// carries a folder first passes it to `showFolder`, or, when it is not an
// existing folder, reports that and keeps the folder shown.
void ServeShowRequests(CLocalRequestServer& server, QWidget& window,
                       std::function<void(const std::string& folder)> showFolder);

// The window a folder program shows, made once this start is the only one.
struct FolderWindow {
    std::unique_ptr<QWidget> window;
    std::function<void(const std::string& folder)> showFolder;
    std::string missing;  // the report of a start folder that does not exist
};

// The whole run of Glimsett and Pexmora: the application and its services,
// the folder argument (`folderArgument` reads the command line), one
// instance per user, the window `makeWindow` builds for the argument, the
// report of a missing start folder, the show requests of later starts, and
// QV_AUTOCLOSE_MS (tests: close after that many milliseconds). Returns the
// program's exit code.
int RunFolderProgram(int argc, char** argv, const char* program,
                     std::optional<std::string> (*folderArgument)(const std::vector<std::string>&),
                     const std::function<FolderWindow(const std::optional<std::string>&)>& makeWindow);

}  // namespace viewer
