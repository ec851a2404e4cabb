// Save and open file dialogs as one seam for every folder: the request names
// the default extension, the initial name and the filter in its stored form
// ("csv Files(*.csv)|*.csv|All Files(*.*)|*.*||"); the programs install the
// Qt dialogs (platform/gui/QtFileDialogs.h), tests install their answers.
// Without a handler every dialog is cancelled. No window decides extensions
// on its own: AskSaveFileName applies the one extension rule.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace filedialog {

struct FileRequest {
    bool save = true;
    std::string defaultExtension;  // without the dot ("csv")
    std::string initialName;       // path or name proposed
    std::string filter;            // stored form, see above
    int selectedFilter = 0;        // the entry the dialog opens with (0: the first)
};

struct FilterEntry {
    std::string label;    // "csv Files(*.csv)"
    std::string pattern;  // "*.csv"
};
// The entries of a stored filter, in order.
std::vector<FilterEntry> ParseFilter(const std::string& filter);

// The extension rule of the save dialogs: a name whose extension is the
// chosen entry's (compared without regard to case) or any name under "*.*"
// stays; otherwise the default extension is appended ("a.png" under the BMP
// filter becomes "a.png.bmp"). Extensions are what follows the last "." of
// the file name.
std::string ApplyDefaultExtension(const std::string& chosen, const std::string& pattern,
                                  const std::string& defaultExtension);

// The dialog as installed: the chosen path and the filter entry it was chosen
// under, or nothing for Cancel.
struct Answer {
    std::string path;
    std::string pattern;
};
using Handler = std::function<std::optional<Answer>(const FileRequest&)>;
Handler SetHandler(Handler handler);  // returns the one it replaces

// Runs the save dialog; the answer has the extension rule applied.
std::optional<std::string> AskSaveFileName(const std::string& defaultExtension,
                                           const std::string& initialName,
                                           const std::string& filter);
// Runs the save dialog where the chosen filter entry decides the type: the
// extension rule uses that entry's own extension ("*.png": "png"). The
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

// The stored filter that names one extension three times:
// "<ext> Files(*.<ext>)|*.<ext>|All Files(*.*)|*.*||".
std::string SingleExtensionFilter(const std::string& ext);

// Answers given in order while alive (tests); nothing left: Cancel. The
// requests are kept for the test to look at.
class ScopedFileAnswers {
public:
    explicit ScopedFileAnswers(std::vector<std::optional<std::string>> answers);
    ~ScopedFileAnswers();
    ScopedFileAnswers(const ScopedFileAnswers&) = delete;
    ScopedFileAnswers& operator=(const ScopedFileAnswers&) = delete;
    const std::vector<FileRequest>& Requests() const { return m_requests; }

private:
    std::vector<std::optional<std::string>> m_answers;
    std::vector<FileRequest> m_requests;
    Handler m_old;
};

}  // namespace filedialog
