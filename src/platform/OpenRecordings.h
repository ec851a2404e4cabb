// The one refusal of every write whose file the user names: a save dialog's
// answer, a name typed into a window's edit, a tool's output parameter, and
// every file the one writer (platform/AtomicFile.h) writes. Such a write
// never replaces a file an open measurement was read from, in this process
// or in any other program or tool of the suite run by the same user.
//
// Whoever holds measurements registers a source of their files for as long
// as it holds them (ScopedSource): the canvas document registers the
// recordings of its measurements (exporting::RecordingsOf), Tovrelle the
// file its panel shows, a tool the files it reads. Files are compared by
// identity (device and inode, links resolved), never by the spelling of
// their paths; a name that names no file is no one's recording.
//
// The set is per user. Each process that holds a published source writes
// its program's name and, for each of its sources' files, the file's
// identity and the absolute name it was opened by into one small file of
// its own in the runtime folder (folders::RuntimeFolder()/recordings/<pid>),
// replaced whole on every change (and at once when a save of this process
// replaces one of its files) and removed when its last published source
// goes. A file is held by another process when it has a published identity
// or is the file a published name names now: a held file stays held
// whatever replaces it. A check reads the files of the other live processes
// (each to a bound, only once its process is found alive) and removes those
// of processes that have ended or whose names name no process; a holder
// whose own file has gone or was overwritten writes it again at its next
// check.
//
// The set fails closed: where it cannot be used (a runtime folder that is
// not private to the user, a "recordings" that is no folder of the user's,
// a live process's file that cannot be read) a holder says so once (VIEW
// 0191) and every write onto an existing regular file is refused (VIEW
// 0190): which file another program holds cannot be told.
//
// Only recordings a measurement was read from are published. A source that
// merely lists files (Glimsett's file list, which it keeps its own CSV save
// from replacing) is registered Share::ThisProcess: another program may
// well write a new file into, or over a file of, a folder Glimsett shows.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace recordings {

enum class Share {
    // Refused to the writes of every program and tool of this user.
    AllPrograms,
    // Refused to the writes of this process only.
    ThisProcess,
};

// The files no user-named write may replace, for the lifetime of the object.
// `files` is called on the thread that constructs the source (the program's
// main thread), from the constructor on: declare the source after the
// members it reads.
class ScopedSource {
public:
    explicit ScopedSource(std::function<std::vector<std::string>()> files,
                          Share share = Share::AllPrograms);
    ~ScopedSource();
    ScopedSource(const ScopedSource&) = delete;
    ScopedSource& operator=(const ScopedSource&) = delete;

private:
    int m_id;
};

// Tells that the files of a published source may have changed (a
// measurement read, made from another or deleted). The published set is
// written anew once control is back in the program's event loop, or at the
// next check of this process (IsOpenRecording), whichever comes first; never
// from within the change itself, when the holder's lists may be half-made.
void SourcesChanged();
// Writes the published set now (called on the main thread).
void Publish();

// The files of every source registered in this process.
std::vector<std::string> Open();

// True when `path` names a file of a source of this process or a file
// another live process of this user holds, or an existing regular file
// while the set cannot be used. On the main thread the sources are asked;
// on any other (an export's writer thread) the files they named when the
// main thread last asked them count (the files those names name now), so
// that no holder's lists are read while the main thread changes them.
bool IsOpenRecording(const std::string& path);

// True when `a` and `b` name the same existing file.
bool SameFile(const std::string& a, const std::string& b);

// Shows "Error[VIEW 0188]: The export file is the measurement's own data
// file! Nothing is written." and the path.
void ReportRefused(const std::string& path);

// True, after ReportRefused(path), when `path` is one of `files`; the
// caller then writes nothing.
bool RefusedOver(const std::string& path, const std::vector<std::string>& files);

// The check of every write (the one writer's, a save dialog's answer, a
// typed name, a tool's output): true, after its message, when `path` names
// - a file of a source of this process, other than the files of
//   `mayReplace` (a save of a measurement back onto its own file, which is
//   what Save does): VIEW 0188 (ReportRefused);
// - a file another program or tool of the user holds, `mayReplace` or not:
//   "Error[VIEW 0189]: The file is a recording open in <program> (process
//   <pid>)! Nothing is written." and the path;
// - an existing regular file while the set cannot be used: "Error[VIEW
//   0190]: The recordings open in the other programs cannot be known
//   (<why>)! Nothing is written." and the path.
bool Refused(const std::string& path, const std::vector<std::string>& mayReplace = {});

// The check of a removal or rename of `path` (Glimsett's Delete and
// Rename): true, after its message, when another program or tool of the
// user holds the file (VIEW 0189) or the set cannot be used (VIEW 0190).
// This process's own sources do not count.
bool RefusedByOthers(const std::string& path);

// Tells that a write of this process has replaced `path` (the one writer
// calls it after every commit): when `path` is one of this process's
// published files, the publication is written anew with the identities its
// files have now, before the caller goes on.
void Replaced(const std::string& path);

}  // namespace recordings
