#include "data/gui/FileDialogs.h"

#include "platform/FileDialogs.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace {
FileDialogHandler& Handler()
{
    static FileDialogHandler handler;
    return handler;
}
}  // namespace

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler)
{
    return std::exchange(Handler(), std::move(handler));
}

std::string QtFilter(const std::string& filter)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : filter) {
        if (c == '|') {
            parts.push_back(part);
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    if (!part.empty())
        parts.push_back(part);
    std::string out;
    for (std::size_t k = 0; k + 1 < parts.size(); k += 2) {
        if (parts[k].empty())
            break;
        std::string patterns = parts[k + 1];
        for (char& c : patterns)
            if (c == ';')
                c = ' ';
        if (patterns == "*.*")
            patterns = "*";
        if (!out.empty())
            out += ";;";
        out += parts[k] + " (" + patterns + ")";
    }
    return out;
}

std::optional<std::string> AskFileName(QWidget*, const FileDialogRequest& request)
{
    if (Handler())
        return Handler()(request);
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
