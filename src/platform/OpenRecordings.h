// The one refusal of every write whose file the user names: a save dialog's
// answer, a name typed into a window's edit, a tool's output parameter. Such
// a write never replaces a file an open measurement was read from.
//
// Whoever holds measurements registers a source of their files for as long
// as it holds them (ScopedSource): the canvas document registers the
// recordings of its measurements (exporting::RecordingsOf), a tool the files
// it reads. Every save dialog asks Refused() about the file it answers
// (filedialog::Ask); a window that takes a typed name, and a tool for each
// output, ask it themselves. Files are compared by identity (device and
// inode, links resolved), never by the spelling of their paths; a name that
// names no file is no one's recording.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace recordings {

// The files no user-named write may replace, for the lifetime of the object.
class ScopedSource {
public:
    explicit ScopedSource(std::function<std::vector<std::string>()> files);
    ~ScopedSource();
    ScopedSource(const ScopedSource&) = delete;
    ScopedSource& operator=(const ScopedSource&) = delete;

private:
    int m_id;
};

// The files of every registered source.
std::vector<std::string> Open();

// True when `a` and `b` name the same existing file.
bool SameFile(const std::string& a, const std::string& b);

// True, after showing "Error[VIEW 0188]: The export file is the
// measurement's own data file! Nothing is written." and the path, when
// `path` is one of `files`; the caller then writes nothing.
bool RefusedOver(const std::string& path, const std::vector<std::string>& files);

// The check of a user-named write: RefusedOver(path, Open()), leaving out
// the files of `mayReplace` (a save of a measurement back onto its own file,
// which is what Save does).
bool Refused(const std::string& path, const std::vector<std::string>& mayReplace = {});

}  // namespace recordings
