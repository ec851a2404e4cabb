/*
 * Sends a window's file question either to an installed handler or, translated field by field, to
 * the platform dialog. The handler is one process-wide function that takes precedence while it is
 * set.
 */
#include "data/gui/FileDialogs.h"
#include "platform/OpenRecordings.h"

#include "platform/FileDialogs.h"

#include <utility>

namespace {
FileDialogHandler& Handler()
{
    // A local static is built on first use, so a handler can be installed even during start-up
    // initialisation.
    static FileDialogHandler handler;
    return handler;
}
}  // namespace

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler)
{
    return std::exchange(Handler(), std::move(handler));
}

std::optional<std::string> AskFileName(QWidget*, const FileDialogRequest& request)
{
    if (Handler()) {
        // An answer given by a handler takes the save dialogs' refusal too.
        std::optional<std::string> a = Handler()(request);
        // Only save requests are tested; open and folder answers pass unchanged. A refused name
        // looks like a cancel to the caller.
        if (a && request.save && !request.folder && recordings::Refused(*a))
            return std::nullopt;
        return a;
    }
    filedialog::FileRequest r;
    r.save = request.save;
    r.folder = request.folder;
    r.title = request.title;
    r.defaultExtension = request.defaultExtension;
    r.initialName = request.defaultName;
    r.filter = request.filter;
    r.overwritePrompt = request.overwritePrompt;
    const std::optional<filedialog::Answer> a = filedialog::Ask(r);
    return a ? std::optional<std::string>(a->path) : std::nullopt;
}
