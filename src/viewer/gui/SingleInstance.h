// One instance per user for Glimsett and Pexmora: a second start hands its
// folder to the running instance over that instance's local socket ("show"
// with the folder), and the running instance shows the folder and comes
// forward.
#pragma once

#include <functional>
#include <optional>
#include <string>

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

}  // namespace viewer
