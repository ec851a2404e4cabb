// Save, open and folder dialogs as one seam for every window of every
// program: the request names the default extension, the initial name and the
// filter in its stored form ("csv Files(*.csv)|*.csv|All Files(*.*)|*.*||");
// the programs install the Qt dialogs (platform/gui/QtFileDialogs.h), tests
// install their answers. Without a handler every dialog is cancelled. No
// window decides extensions on its own: the save calls apply the naming
// rule the request names (SaveRule: the typed name, or a file pair's), the
// open calls take a bare name for the file of the default extension when
// only that one exists (OpenedName). The
// seam also decides the folder each dialog opens in
// (`FileRequest::startFolder`). No file outside platform/gui uses QFileDialog
// (tests/layering checks it). docs/ARCHITECTURE.md lists every save dialog
// with the rule it takes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace filedialog {

// How a save dialog names the file it answers.
enum class SaveRule {
    // Every save: a typed extension stays as typed, whatever entry is
    // chosen ("pix.txt" writes "pix.txt"); a name without one gets the
    // chosen entry's own extension, or, under an entry without one ("*.*"),
    // the default one. The caller writes its format to that name, or
    // decides by its extension where it writes several.
    AsTyped,
    // A file pair known by its data file's extension (a ".gsd" and the
    // ".gsh" beside it): a name that does not end in the default extension
    // gets it appended, whatever entry is chosen ("isoV.run2" becomes
    // "isoV.run2.gsd"), as the pair's writers name their files, so that the
    // replace question names the file written and the pair never lands on
    // a sibling's header.
    Pair,
};

struct FileRequest {
    bool save = true;
    std::string defaultExtension;  // without the dot ("csv")
    std::string initialName;       // path or name proposed (a folder: the folder shown first)
    std::string filter;            // stored form, see above
    int selectedFilter = 0;        // the entry the dialog opens with (0: the first)
    bool folder = false;           // chooses a folder (save and filter unused)
    bool multiple = false;         // an open dialog that takes several files
    // An open dialog that takes only a file that exists (the dialog says
    // "File not found" and stays); every other open takes the name typed.
    bool mustExist = false;
    std::string title;             // empty: "Save As", "Open" or "Select Folder"
    bool overwritePrompt = true;   // save dialogs ask before replacing a file
    SaveRule rule = SaveRule::AsTyped;  // how a save names its file
    // The folder the dialog opens in, set by the seam (callers leave it
    // empty): the folder of the proposed name when it names one, else the
    // folder the last file dialog of the run ended in, else the default
    // folder (see SetDefaultFolder).
    std::string startFolder;
    // Files this save may write back on purpose (a measurement's own .gsd
    // on Save As). Every other file an open measurement was read from is
    // refused (recordings::Refused) when the dialog answers it.
    std::vector<std::string> mayReplace;
};

struct FilterEntry {
    std::string label;    // "csv Files(*.csv)"
    std::string pattern;  // "*.csv"
};
// The entries of a stored filter, in order.
std::vector<FilterEntry> ParseFilter(const std::string& filter);
// The extension an entry's pattern names ("*.gsd": "gsd"), "" for none
// ("*.*", several patterns, wildcards).
std::string OwnExtension(const std::string& pattern);

// The name a save dialog answers, by the request's rule (see SaveRule):
// `chosen` as typed, `pattern` the filter entry it was chosen under. A
// request without a default extension leaves every name as it is.
// Extensions are what follows the last "." of the file name and are
// compared without regard to case.
std::string SavedName(const FileRequest& request, const std::string& chosen, const std::string& pattern);
// The name an open dialog answers: a name without an extension that names
// no file, where the name plus "." plus the request's default extension
// names one, stands for that file (as a save gives such a name its default
// extension). Every other name stays as chosen: one that names a file as
// it stands, one with an extension, and one that names nothing either way
// (the dialog answers it, and the caller reports the file it cannot open).
std::string OpenedName(const FileRequest& request, const std::string& chosen);
// The typed-name rule alone (SaveRule::AsTyped).
std::string ApplyDefaultExtension(const std::string& chosen, const std::string& pattern,
                                  const std::string& defaultExtension);

// The dialog as installed: the chosen path and the filter entry it was chosen
// under, or nothing for Cancel. A dialog of several files answers them all in
// `paths` (`path` is the first).
struct Answer {
    std::string path;
    std::string pattern;
    std::vector<std::string> paths;
};
using Handler = std::function<std::optional<Answer>(const FileRequest&)>;
Handler SetHandler(Handler handler);  // returns the one it replaces

// Runs the save dialog; the answer is named by `rule` (see SaveRule).
std::optional<std::string> AskSaveFileName(const std::string& defaultExtension,
                                           const std::string& initialName,
                                           const std::string& filter,
                                           SaveRule rule = SaveRule::AsTyped,
                                           const std::vector<std::string>& mayReplace = {});
// The same dialog opening with the entry `selectedFilter` and answering the
// entry chosen (for windows that offer the last choice again); the path is
// named by the request's rule.
std::optional<Answer> AskSaveFile(const std::string& defaultExtension, const std::string& initialName,
                                  const std::string& filter, int selectedFilter);
// Runs the save dialog where the chosen filter entry decides the type: a
// name without that entry's own extension ("*.png": "png", compared without
// regard to case) gets it appended, also when it carries another one. The
// answer names the path and the entry's pattern.
// `selectedFilter` is the entry the dialog opens with.
std::optional<Answer> AskSaveFileAnswer(const std::string& initialName, const std::string& filter,
                                        int selectedFilter = 0);
// The index of `pattern` among the entries of a stored filter, -1 when none.
int FilterIndex(const std::string& filter, const std::string& pattern);
// Runs the open dialog (initialName: the path or name proposed, if any).
std::optional<std::string> AskOpenFileName(const std::string& defaultExtension,
                                           const std::string& filter,
                                           const std::string& initialName = {});
// The open dialog opening with the entry `selectedFilter`, answering the path
// and the entry chosen.
std::optional<Answer> AskOpenFile(const std::string& defaultExtension, const std::string& filter,
                                  const std::string& initialName, int selectedFilter,
                                  const std::string& title = {});
// The open dialog of several files: the chosen paths, empty for Cancel.
std::vector<std::string> AskOpenFileNames(const std::string& defaultExtension, const std::string& filter,
                                          const std::string& initialName = {});
// The folder dialog: the chosen folder, nothing for Cancel.
std::optional<std::string> AskFolderName(const std::string& title, const std::string& initialFolder);
// A request as the caller built it (title, prompt, folder): the answer as
// the handler gave it, a save's path named by the request's rule. A save
// whose path is a file an open measurement was read from (and not one of
// the request's mayReplace) is refused with its message
// (recordings::Refused, VIEW 0188) and answers nothing, as for Cancel: no
// save dialog of any program answers a recording.
std::optional<Answer> Ask(const FileRequest& request);

// The folder dialogs open in before any file dialog of the run has ended
// with a file: the folder `source` names (a program gives its user's data
// folder) when that is an existing folder, else the data root. An empty
// source stands for the data root. Returns the one it replaces.
using FolderSource = std::function<std::string()>;
FolderSource SetDefaultFolder(FolderSource source);
// The folder a dialog whose proposed name names no folder opens in: the
// folder of the file the last file dialog of the run answered, else the
// default folder above. A path a dialog answers without a folder lies in it.
std::string StartFolder();

// The stored filter that names one extension three times:
// "<ext> Files(*.<ext>)|*.<ext>|All Files(*.*)|*.*||".
std::string SingleExtensionFilter(const std::string& ext);

// Answers given in order while alive (tests); nothing left: Cancel. While
// alive, the run's last dialog folder starts empty (the dialogs open in the
// default folder until one answers) and comes back afterwards. A path
// alone is answered under the request's first filter entry (or, with
// `selected`, under the entry the dialog opens with); an Answer names its
// entry. A dialog of several files takes one answer's `paths` (or its path).
// The requests are kept for the test to look at.
class ScopedFileAnswers {
public:
    explicit ScopedFileAnswers(std::vector<std::optional<std::string>> answers, bool selected = false);
    // Answers that name their filter entry (or paths, for several files).
    static ScopedFileAnswers Chosen(std::vector<std::optional<Answer>> answers)
    {
        return ScopedFileAnswers(std::move(answers), 0);
    }
    ~ScopedFileAnswers();
    ScopedFileAnswers(const ScopedFileAnswers&) = delete;
    ScopedFileAnswers& operator=(const ScopedFileAnswers&) = delete;
    const std::vector<FileRequest>& Requests() const { return m_requests; }

private:
    ScopedFileAnswers(std::vector<std::optional<Answer>> answers, int);
    std::vector<std::optional<Answer>> m_answers;
    bool m_selected = false;
    std::vector<FileRequest> m_requests;
    Handler m_old;
    std::string m_oldLastFolder;
};

}  // namespace filedialog
