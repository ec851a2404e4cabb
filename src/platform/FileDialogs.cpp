/*
 * Turns a file or folder request into the path or paths the user chose, by way of one replaceable
 * handler that shows the dialog. RunDialog picks the opening folder, calls the handler and makes
 * its answer absolute where it can; Ask then completes the extension and, for a save, turns down a
 * file of an open recording. AskSaveFileAnswer goes to RunDialog directly, because the chosen
 * filter entry decides its extension. The handler, the last folder and the default folder source
 * are shared by the whole process, and ScopedFileAnswers swaps the first two for its lifetime.
 */
#include "platform/FileDialogs.h"

#include "platform/Folders.h"
#include "platform/OpenRecordings.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <utility>

namespace filedialog {
namespace {

namespace fs = std::filesystem;

// Built on first use, so it can be set during static initialization too. While it is empty,
// RunDialog answers as if the dialog had been cancelled.
Handler& Installed()
{
    static Handler handler;
    return handler;
}

// The folder of the file the last file dialog of the run answered.
std::string& LastFolder()
{
    static std::string folder;
    return folder;
}

FolderSource& DefaultSource()
{
    static FolderSource source;
    return source;
}

bool IsFolder(const std::string& path)
{
    // With an error code, a path that cannot be examined counts as no folder instead of throwing.
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

// A path as a dialog open in `folder` takes it: one without a folder of its
// own, or with a relative one, lies in `folder`.
std::string InFolder(const std::string& path, const std::string& folder)
{
    const fs::path p(path);
    return p.is_absolute() || folder.empty() ? path : (fs::path(folder) / p).string();
}

// The folder a request opens in: the proposed folder itself, the folder of
// the proposed file, or the start folder for a bare name or none.
std::string OpeningFolder(const FileRequest& r)
{
    const std::string start = StartFolder();
    if (r.initialName.empty())
        return start;
    // With start folder "/data", the name "run.gsd" becomes "/data/run.gsd" and opens in "/data".
    const fs::path whole(InFolder(r.initialName, start));
    // A path ending in a separator has no filename part, so parent_path() only drops the
    // separator: "/a/b/" opens in "/a/b", not in "/a".
    if (r.folder || r.initialName.back() == '/' || IsFolder(whole.string()))
        return whole.has_filename() ? whole.string() : whole.parent_path().string();
    return whole.parent_path().string();
}

// Runs the installed dialog for a request: it opens in the folder the seam
// decides, a path answered without a folder lies in that folder, and a file
// answered becomes the run's last dialog folder.
std::optional<Answer> RunDialog(FileRequest request)
{
    if (!Installed())
        return std::nullopt;
    request.startFolder = OpeningFolder(request);
    std::optional<Answer> a = Installed()(request);
    if (!a)
        return std::nullopt;
    // A handler may fill in only path or only paths. Each is completed from the other here, so
    // later steps can rely on both; an answer with neither counts as cancelled.
    if (a->paths.empty() && !a->path.empty())
        a->paths.push_back(a->path);
    if (a->path.empty() && !a->paths.empty())
        a->path = a->paths.front();
    if (a->path.empty())
        return std::nullopt;
    for (std::string& p : a->paths)
        p = InFolder(p, request.startFolder);
    a->path = InFolder(a->path, request.startFolder);
    // Choosing a folder leaves the remembered one alone. Ask checks for refusal later, so a
    // refused save still moves the last folder.
    if (!request.folder)
        LastFolder() = fs::path(a->path).parent_path().string();
    return a;
}

std::string Lower(std::string s)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char above 127 can have.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The extension of the file name part ("" when it has none).
std::string ExtensionOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a folder: "/runs.v2/first" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot + 1);
}

// Whether a typed name names a file: not empty, not ending in its folder's
// separator.
bool NamesFile(const std::string& path)
{
    return !path.empty() && path.back() != '/' && path.back() != '\\';
}

}  // namespace

// Gives "gsd" for "*.gsd", but nothing for "*.*" or a list such as "*.a;*.b", where no single
// extension can be appended.
std::string OwnExtension(const std::string& pattern)
{
    const bool own = pattern.rfind("*.", 0) == 0 && pattern.size() > 2 &&
                     pattern.find_first_of("*?;", 2) == std::string::npos;
    return own ? pattern.substr(2) : std::string();
}

std::vector<FilterEntry> ParseFilter(const std::string& filter)
{
    std::vector<FilterEntry> out;
    std::size_t at = 0;
    while (at < filter.size()) {
        const std::size_t bar1 = filter.find('|', at);
        // An empty description ends the list, which is how the closing double bar works:
        // "A|*.a|B|*.b||" gives two entries, then finds a bar at position 12, where the next
        // description would start.
        if (bar1 == std::string::npos || bar1 == at)
            break;
        const std::size_t bar2 = filter.find('|', bar1 + 1);
        // A last pattern without a closing bar runs to the end of the string.
        const std::size_t end = bar2 == std::string::npos ? filter.size() : bar2;
        out.push_back({filter.substr(at, bar1 - at), filter.substr(bar1 + 1, end - bar1 - 1)});
        at = end + 1;
    }
    return out;
}

std::string ApplyDefaultExtension(const std::string& chosen, const std::string& pattern,
                                  const std::string& defaultExtension)
{
    // An empty default extension turns completion off altogether, even when the pattern names an
    // extension.
    if (!NamesFile(chosen) || defaultExtension.empty() || !ExtensionOf(chosen).empty())
        return chosen;
    // The entry's own extension when it names one ("*.gsd"), else the default.
    const std::string own = OwnExtension(pattern);
    return chosen + "." + (own.empty() ? defaultExtension : own);
}

std::string SavedName(const FileRequest& request, const std::string& chosen, const std::string& pattern)
{
    const std::string& ext = request.defaultExtension;
    // A pair's name always ends in its own extension, in any letter case.
    if (request.rule == SaveRule::Pair && NamesFile(chosen) && !ext.empty() &&
        Lower(ExtensionOf(chosen)) != Lower(ext))
        return chosen + "." + ext;
    return ApplyDefaultExtension(chosen, pattern, ext);
}

std::string OpenedName(const FileRequest& request, const std::string& chosen)
{
    const std::string& ext = request.defaultExtension;
    if (request.save || request.folder || ext.empty() || !NamesFile(chosen) || !ExtensionOf(chosen).empty())
        return chosen;
    std::error_code ec;
    // The name as typed wins when it exists. The default extension is tried only after that, and
    // if that file is missing too, the typed name goes back to the caller.
    if (fs::exists(chosen, ec))
        return chosen;
    const std::string withDefault = chosen + "." + ext;
    return fs::is_regular_file(withDefault, ec) ? withDefault : chosen;
}

// Hands back the previous handler so that a caller can put it back later, as ScopedFileAnswers
// does.
Handler SetHandler(Handler handler)
{
    Handler old = std::move(Installed());
    Installed() = std::move(handler);
    return old;
}

std::optional<Answer> Ask(const FileRequest& request)
{
    std::optional<Answer> a = RunDialog(request);
    if (a && request.save && !request.folder) {
        // The name must be completed before the refusal check: typing "run" may mean "run.gsd",
        // and that is the file to be compared with the open recordings.
        a->path = SavedName(request, a->path, a->pattern);
        // A save has one target, so the list is rebuilt to match the completed path.
        a->paths = {a->path};
        if (recordings::Refused(a->path, request.mayReplace))
            return std::nullopt;
    } else if (a && !request.folder) {
        a->path = OpenedName(request, a->path);
        for (std::string& p : a->paths) p = OpenedName(request, p);
    }
    return a;
}

FolderSource SetDefaultFolder(FolderSource source)
{
    FolderSource old = std::move(DefaultSource());
    DefaultSource() = std::move(source);
    return old;
}

// The last answered folder comes first and is not checked again. The default source is called only
// while there is none, and its folder is used only if it exists; the data root is the last resort.
std::string StartFolder()
{
    if (!LastFolder().empty())
        return LastFolder();
    if (DefaultSource())
        if (const std::string folder = DefaultSource()(); IsFolder(folder))
            return folder;
    return folders::DataRoot().string();
}

namespace {

// A request that names what every dialog names; the rest keeps its defaults.
FileRequest Request(bool save, const std::string& defaultExtension, const std::string& initialName,
                    const std::string& filter, int selectedFilter = 0,
                    SaveRule rule = SaveRule::AsTyped)
{
    FileRequest r;
    r.rule = rule;
    r.save = save;
    r.defaultExtension = defaultExtension;
    r.initialName = initialName;
    r.filter = filter;
    r.selectedFilter = selectedFilter;
    return r;
}

}  // namespace

std::optional<std::string> AskSaveFileName(const std::string& defaultExtension,
                                           const std::string& initialName, const std::string& filter,
                                           SaveRule rule, const std::vector<std::string>& mayReplace)
{
    FileRequest r = Request(true, defaultExtension, initialName, filter, 0, rule);
    r.mayReplace = mayReplace;
    const std::optional<Answer> a = Ask(r);
    return a ? std::optional<std::string>(a->path) : std::nullopt;
}

std::optional<Answer> AskSaveFile(const std::string& defaultExtension, const std::string& initialName,
                                  const std::string& filter, int selectedFilter)
{
    return Ask(Request(true, defaultExtension, initialName, filter, selectedFilter));
}

std::optional<std::string> AskOpenFileName(const std::string& defaultExtension, const std::string& filter,
                                           const std::string& initialName)
{
    const std::optional<Answer> a = Ask(Request(false, defaultExtension, initialName, filter));
    return a ? std::optional<std::string>(a->path) : std::nullopt;
}

std::optional<Answer> AskOpenFile(const std::string& defaultExtension, const std::string& filter,
                                  const std::string& initialName, int selectedFilter,
                                  const std::string& title)
{
    FileRequest r = Request(false, defaultExtension, initialName, filter, selectedFilter);
    r.title = title;
    return Ask(r);
}

std::vector<std::string> AskOpenFileNames(const std::string& defaultExtension, const std::string& filter,
                                          const std::string& initialName)
{
    FileRequest r = Request(false, defaultExtension, initialName, filter);
    r.multiple = true;
    const std::optional<Answer> a = Ask(r);
    return a ? a->paths : std::vector<std::string>{};
}

std::optional<std::string> AskFolderName(const std::string& title, const std::string& initialFolder)
{
    // The initial folder travels as the initial name. With the folder flag set, OpeningFolder
    // opens in it rather than in its parent, even if it does not exist.
    FileRequest r = Request(false, {}, initialFolder, {});
    r.folder = true;
    r.title = title;
    const std::optional<Answer> a = Ask(r);
    return a ? std::optional<std::string>(a->path) : std::nullopt;
}

std::optional<Answer> AskSaveFileAnswer(const std::string& initialName, const std::string& filter,
                                        int selectedFilter)
{
    std::optional<Answer> a = RunDialog(Request(true, {}, initialName, filter, selectedFilter));
    if (!a)
        return std::nullopt;
    // The entry decides: its own extension is appended unless the name
    // already ends in it.
    std::string ext = a->pattern;
    // "*.png" leaves "png", so "plot.v1" becomes "plot.v1.png" and "plot.PNG" stays. "*.*" leaves
    // "*", which appends nothing.
    if (ext.rfind("*.", 0) == 0)
        ext = ext.substr(2);
    if (!ext.empty() && ext != "*" && Lower(ExtensionOf(a->path)) != Lower(ext))
        a->path += "." + ext;
    a->paths = {a->path};
    if (recordings::Refused(a->path))
        return std::nullopt;
    return a;
}

// Compares patterns exactly, letter case included. The result counts entries from 0, the first of
// equal patterns wins, and -1 means none matches.
int FilterIndex(const std::string& filter, const std::string& pattern)
{
    const std::vector<FilterEntry> entries = ParseFilter(filter);
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].pattern == pattern)
            return int(i);
    return -1;
}

std::string SingleExtensionFilter(const std::string& ext)
{
    // For "gsd" this gives "gsd Files(*.gsd)|*.gsd|All Files(*.*)|*.*||", which ParseFilter reads
    // as two entries.
    return ext + " Files(*." + ext + ")|*." + ext + "|All Files(*.*)|*.*||";
}

ScopedFileAnswers::ScopedFileAnswers(std::vector<std::optional<std::string>> answers, bool selected)
    : ScopedFileAnswers(std::vector<std::optional<Answer>>{}, 0)
{
    m_selected = selected;
    // The delegated constructor has already reversed its empty list, so these answers are added
    // last to first to be taken from the back in the caller's order.
    for (auto it = answers.rbegin(); it != answers.rend(); ++it)
        m_answers.push_back(*it ? std::optional<Answer>(Answer{**it, {}, {}}) : std::nullopt);
}

ScopedFileAnswers::ScopedFileAnswers(std::vector<std::optional<Answer>> answers, int)
    : m_answers(std::move(answers)), m_oldLastFolder(std::exchange(LastFolder(), std::string()))
{
    std::reverse(m_answers.begin(), m_answers.end());
    // The handler captures this object by address, so the object must outlive its installation;
    // the destructor takes the handler out again.
    m_old = SetHandler([this](const FileRequest& r) -> std::optional<Answer> {
        m_requests.push_back(r);
        // Once the answers run out, further requests are cancelled, though they are still
        // recorded.
        if (m_answers.empty())
            return std::nullopt;
        std::optional<Answer> next = m_answers.back();
        m_answers.pop_back();
        if (!next)
            return std::nullopt;
        if (next->pattern.empty() && !r.folder) {
            const auto entries = ParseFilter(r.filter);
            // With m_selected set, a selectedFilter of 2 picks the third entry. An index past the
            // end falls back to the first entry, and a filter without entries gives "*.*".
            const std::size_t at =
                m_selected && r.selectedFilter > 0 ? std::size_t(r.selectedFilter) : 0;
            next->pattern = at < entries.size() ? entries[at].pattern
                            : entries.empty()  ? std::string("*.*")
                                               : entries.front().pattern;
        }
        return next;
    });
}

ScopedFileAnswers::~ScopedFileAnswers()
{
    // Nested objects must end in reverse order of creation, since each puts back the handler and
    // folder it found.
    SetHandler(std::move(m_old));
    LastFolder() = std::move(m_oldLastFolder);
}

}  // namespace filedialog
