// Copy, delete and rename of data sets, the groups of files that make one
// recording: a Sarnex ".rsh" with the files of its Data-File-List, a ".gsd"
// with its ".gsh", a ".FRM" with its "I.FRI" reference; the other formats are
// one file. Extensions compare exactly here (".FRM" but not ".frm").
//
// No data is lost: every file name a ".rsh" lists must be a plain name in its
// folder (checked before any file is touched), a copy replaces its target
// only once it is complete, a rename never replaces an existing file (each
// move is one step that fails where the new name is taken), and a set whose
// rename fails half way is put back as it was. A set with a file of a
// recording another program or tool of the user holds is neither deleted
// nor renamed (recordings::RefusedByOthers, checked after the question):
// nothing of it is removed or moved. Questions and reports go through
// msg::Show with the programs' texts.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace viewer {

// Not empty, not "." or "..", and no "/" or "\".
bool IsPlainFileName(const std::string& name);

// The text of the rename dialog's refusal, or "" when the new name is taken.
std::string CheckNewName(const std::string& name);

class DataSetFiles {
public:
    explicit DataSetFiles(std::filesystem::path folder) : m_folder(std::move(folder)) {}
    const std::filesystem::path& Folder() const { return m_folder; }

    // One file into the folder under its own name. An existing target is
    // offered for replacement ("already exits!", Cancel answers false).
    bool CopyOneFile(const std::string& source);
    // One data set (by the source's extension) into the folder.
    void CopyDataSet(const std::string& source);
    // The dropped paths that fit `kind`, in order, while `goOn` answers true
    // (asked before each set; the set being copied is finished).
    void CopyDroppedFiles(const std::vector<std::string>& paths, int kind,
                          const std::function<bool(const std::string& shown)>& goOn = {});

    // Deletes the data sets of the named rows, each with its confirmation.
    void DeleteRows(const std::vector<std::string>& names);
    // A Sarnex set: the ".rsh" and its listed files, one confirmation.
    void DeleteRshSet(const std::string& rshPath);

    // Renames the set of the row `name` to `newBase` (the extension stays).
    // Same name: nothing. Returns true when the set now carries the new name.
    bool RenameDataSet(const std::string& name, const std::string& newBase);
    bool RenameGsd(const std::string& oldPath, const std::string& newPath);
    bool RenameRshSet(const std::string& rshPath, const std::string& oldBase,
                      const std::string& newBase);

    // The files of a ".rsh" set: the ".rsh" and its Data-File-List in its
    // folder. false (with a message) when the list cannot be read or names a
    // file outside the folder; `notFound` is the text of the first case.
    bool RshSetFiles(const std::string& rshPath, const std::string& notFound,
                     std::vector<std::string>& files);

private:
    std::filesystem::path m_folder;
};

// The companion paths: the file name's ".gsd" -> ".gsh" and "S.FRM" ->
// "I.FRI" (each occurrence, in the file name only, never in its folder).
std::string GshPathOf(const std::string& path);
std::string FriPathOf(const std::string& path);

}  // namespace viewer
