/*
 * Copies, deletes and renames recordings, which may consist of several files. The extension,
 * compared with its case, picks the path: a .rsh names its files in a list that RshSetFiles reads,
 * a .gsd has a .gsh beside it, and a .FRM is copied together with its .FRI. Deleting and renaming
 * ask HeldElsewhere before they touch the disk, and moves go through RenameNoReplace, which
 * refuses a taken name. Renaming a .rsh set works in steps, and a step that fails has the earlier
 * ones put back.
 */
#include "viewer/DataSetFiles.h"

#include "platform/AtomicFile.h"
#include "platform/OpenRecordings.h"
#include "platform/RawFile.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "viewer/DataKind.h"
#include "viewer/HeaderSummary.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace viewer {

namespace fs = std::filesystem;

namespace {

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to)
{
    // An empty `from` would match at every position, and the loop would not end.
    if (from.empty())
        return s;
    // The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
    // again: "a" to "aa" turns "aba" into "aabaa".
    for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
        s.replace(p, from.size(), to);
    return s;
}

// Replaces in the part after the last "/" only.
std::string ReplaceInName(const std::string& path, const std::string& from, const std::string& to)
{
    // A folder that carries the same text keeps its name: run1 to run2 turns "/run1/run1.rsh" into
    // "/run1/run2.rsh".
    const auto slash = path.rfind('/');
    const std::size_t at = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(0, at) + ReplaceAll(path.substr(at), from, to);
}

std::string NameOf(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path)
{
    // Callers append "/" and a name. A file in the root folder gives "", which leads back to a
    // root path, and a bare name gives ".", the working folder.
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool Exists(const std::string& path)
{
    // symlink_status does not follow links, so a link whose target is gone still counts as a taken
    // name.
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

// An OK/Cancel question with `defaultAnswer` as the button Return presses;
// true on OK.
bool Ask(const std::string& text, msg::Answer defaultAnswer)
{
    return msg::Show(text, msg::Buttons::OkCancel, defaultAnswer) == msg::Answer::Ok;
}

// Copies the bytes of source into target, replacing target only when all
// were written.
bool CopyBytes(const std::string& source, const std::string& target)
{
    RawFile in;
    if (!in.Open(source))
        return false;
    platform::AtomicFile out{fs::path(target)};
    bool ok = out.Ok();
    std::vector<char> buf(1 << 20);
    std::uint64_t copied = 0;
    while (ok) {
        // A read shorter than the buffer ends the loop. A file of exactly 2 MiB takes two full
        // reads and a third that returns 0.
        const std::size_t n = in.Read(buf.data(), buf.size());
        if (n > 0)
            ok = out.Write(buf.data(), n);
        copied += n;
        if (n < buf.size())
            break;
    }
    // A read that stopped before the end is an error, not a shorter file.
    ok = ok && copied >= in.Size();
    return ok && out.Commit();
}

// Moves `from` to `to` unless `to` exists, in one step: no file that
// appears at `to` meanwhile is replaced.
bool RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // These two codes mean that the call or its flag is not supported here. Another error, such as
    // a name already taken, is final and must not reach the fallback.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without that rename: a new link fails as well where the
    // name is taken.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    // Between link and unlink the file has both names. When the old one cannot be removed the new
    // one goes again, so a failed move leaves the file under its old name only.
    if (::unlink(from.c_str()) != 0) {
        ::unlink(to.c_str());
        return false;
    }
    return true;
}

// True, after its message, when another program or tool of the user holds
// one of `files` as a recording (or who holds what cannot be told): nothing
// of the set is then removed or moved.
bool HeldElsewhere(const std::vector<std::string>& files)
{
    for (const std::string& f : files)
        if (recordings::RefusedByOthers(f))
            return true;
    return false;
}

}  // namespace

// Keeps a name joined to a folder directly inside it: "a..b" passes, "../a.dml" does not. A zero
// byte is refused because c_str() would end the path there.
bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

// Returns the message to show, or an empty string for a usable name; RenameDataSet tests only
// whether it is empty. A dot is allowed, so "run.1" passes.
std::string CheckNewName(const std::string& name)
{
    if (name.empty())
        return "ERROR: Please input new name! ";
    if (name.find_first_of("\\/<>*?|:;\"") != std::string::npos)
        return "ERROR: The Invalid character is used! ";
    return std::string();
}

std::string GshPathOf(const std::string& path)
{
    return ReplaceInName(path, ".gsd", ".gsh");
}

std::string FriPathOf(const std::string& path)
{
    // Changes the letter before the extension as well: "run1S.FRM" gives "run1I.FRI". A name
    // without "S.FRM" comes back unchanged.
    return ReplaceInName(path, "S.FRM", "I.FRI");
}

bool DataSetFiles::RshSetFiles(const std::string& rshPath, const std::string& notFound,
                               std::vector<std::string>& files)
{
    const RshFileList list = ReadRshFileList(rshPath);
    if (!list.ok) {
        msg::Report(notFound + rshPath);
        return false;
    }
    const std::string folder = FolderOf(rshPath);
    // The result holds the listed files in list order without the .rsh, which callers put in front
    // themselves. After a false return it may hold only part of the list and must not be used.
    files.clear();
    for (const std::string& name : list.names) {
        // One such name refuses the whole set, so copying, deleting and renaming stay within the
        // folder of the .rsh.
        if (!IsPlainFileName(name)) {
            msg::Report("ERROR: The data file list names a file outside its folder!\n" + rshPath +
                        "\n" + name);
            return false;
        }
        files.push_back(folder + "/" + name);
    }
    return true;
}

// True means the target folder has the file, also when source and target turn out to be the same
// one. False covers both a Cancel and a failed copy, and CopyDataSet ends a .rsh set on either.
bool DataSetFiles::CopyOneFile(const std::string& source)
{
    const std::string target = (m_folder / NameOf(source)).string();
    if (Exists(target)) {
        if (!Ask("already exits!\n" + target, msg::Answer::Cancel))
            return false;
        std::error_code ec;
        if (fs::equivalent(source, target, ec))
            return true;  // the file itself: nothing to copy
    }
    if (!CopyBytes(source, target)) {
        msg::Report("file copy failure!\n" + target);
        return false;
    }
    return true;
}

void DataSetFiles::CopyDataSet(const std::string& source)
{
    const std::string e = ExtensionOf(source);
    if (e == ".rsh") {
        std::vector<std::string> files;
        if (!RshSetFiles(source, " Error:File Not Found\n", files))
            return;
        // The .rsh goes first. Files copied before a refusal or failure stay in the target folder.
        files.insert(files.begin(), source);
        for (const std::string& f : files)
            if (!CopyOneFile(f))
                return;
    } else if (e == ".dml" || e == ".dmh" || e == ".dmm") {
        CopyOneFile(source);
    } else if (e == ".FRM") {
        CopyOneFile(source);
        CopyOneFile(FriPathOf(source));
    } else if (e == ".gsd") {
        // The two copies do not depend on each other: the .gsh is tried whatever became of the
        // .gsd.
        CopyOneFile(source);
        CopyOneFile(GshPathOf(source));
    } else {
        msg::Report(" Sorry! cannnot copy now");
    }
}

void DataSetFiles::CopyDroppedFiles(const std::vector<std::string>& paths, int kind,
                                    const std::function<bool(const std::string&)>& goOn)
{
    for (const std::string& path : paths) {
        if (!DropAccepts(kind, path))
            continue;
        const auto dot = path.rfind('.');
        // The callback gets the path without its extension, "/d/run1" for "/d/run1.rsh", and only
        // for paths the kind accepts. False ends the whole run, not just this file; an empty
        // function lets all of them through.
        if (goOn && !goOn(dot == std::string::npos ? path : path.substr(0, dot)))
            break;
        CopyDataSet(path);
    }
}

void DataSetFiles::DeleteRshSet(const std::string& rshPath)
{
    std::vector<std::string> files;
    if (!RshSetFiles(rshPath, " Error:File Not Found!\n", files))
        return;
    files.insert(files.begin(), rshPath);
    std::string question = "Delete OK? \n";
    for (const std::string& f : files)
        question += f + "\n";
    // After Cancel the second test is not made, so no message about a held file appears. One held
    // file keeps the whole set from being deleted.
    if (!Ask(question, msg::Answer::Cancel) || HeldElsewhere(files))
        return;
    // A file that cannot be removed is reported and the rest are still tried.
    for (const std::string& f : files)
        if (std::remove(f.c_str()) != 0)
            msg::Report("file delete failure" + f);
}

void DataSetFiles::DeleteRows(const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        if (!IsPlainFileName(name))
            continue;
        const std::string path = (m_folder / name).string();
        const std::string e = ExtensionOf(name);
        if (e == ".rsh") {
            DeleteRshSet(path);
        } else if (e == ".dmh" || e == ".dml" || e == ".dmm" || e == ".FRM") {
            // The order of the tests matters: remove runs only after OK and once the file is known
            // not to be held. A Cancel skips this row, and the loop goes on to the next.
            if (Ask("Delete OK? \n" + path + "\n", msg::Answer::Cancel) && !HeldElsewhere({path}) &&
                std::remove(path.c_str()) != 0)
                msg::Report("file delete failure" + path);
        } else if (e == ".gsd") {
            const std::string gsh = GshPathOf(path);
            if (Ask("Delete OK? \n" + path + "\n" + gsh, msg::Answer::Cancel) &&
                !HeldElsewhere({path, gsh})) {
                if (std::remove(path.c_str()) != 0)
                    msg::Report("file delete failure" + path);
                if (std::remove(gsh.c_str()) != 0)
                    msg::Report("file delete failure" + gsh);
            }
        } else {
            msg::Report("Sorry! cannot delete now");
        }
    }
}

// Splits at the last dot, so "run.1.dml" has the base "run.1", and the new base "x" gives "x.dml".
// The same base returns true without touching the disk; an extension not handled here returns
// false without a message.
bool DataSetFiles::RenameDataSet(const std::string& name, const std::string& newBase)
{
    if (!IsPlainFileName(name) || !CheckNewName(newBase).empty())
        return false;
    const auto dot = name.rfind('.');
    const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    if (newBase == base)
        return true;
    const std::string oldPath = (m_folder / name).string();
    const std::string newPath = (m_folder / (newBase + ext)).string();
    if (ext == ".rsh")
        return RenameRshSet(oldPath, base, newBase);
    if (ext == ".dmh" || ext == ".dml" || ext == ".dmm" || ext == ".FRM") {
        if (HeldElsewhere({oldPath}))
            return false;
        if (!RenameNoReplace(oldPath, newPath)) {
            msg::Report("ERROR: can not rename! " + oldPath);
            return false;
        }
        return true;
    }
    if (ext == ".gsd")
        return RenameGsd(oldPath, newPath);
    return false;
}

bool DataSetFiles::RenameGsd(const std::string& oldPath, const std::string& newPath)
{
    if (oldPath == newPath)
        return true;
    const std::string oldGsh = GshPathOf(oldPath);
    const std::string newGsh = GshPathOf(newPath);
    if (HeldElsewhere({oldPath, oldGsh}))
        return false;
    // Neither new name may replace a file that exists.
    if (Exists(newGsh) && Exists(oldGsh)) {
        // Reached only when there is a .gsh to move: without one, a .gsh already lying at the new
        // name does not stop the .gsd.
        msg::Report(" Error: can nor created!\n" + newGsh);
        return false;
    }
    // Once this move succeeds, the returns below all give true: the data has its new name, and
    // trouble with the header is only reported.
    if (!RenameNoReplace(oldPath, newPath)) {
        msg::Report("ERROR: can not rename! " + oldPath);
        return false;
    }
    // A .gsh longer than a header text is read moves whole, as it is: a copy
    // of what is read would lose the rest.
    std::error_code ec;
    // The regular-file test must come first: for a missing file file_size returns the largest
    // value, which would pass the comparison.
    if (fs::is_regular_file(oldGsh, ec) && fs::file_size(oldGsh, ec) > text::kHeaderTextMax) {
        if (!RenameNoReplace(oldGsh, newGsh))
            msg::Report(" Error: can nor created!\n" + newGsh);
        return true;
    }
    const auto lines = text::ReadHeaderLines(oldGsh);
    // Without a header that can be read, the .gsd is renamed alone.
    if (!lines)
        return true;
    std::vector<std::string> out;
    out.reserve(lines->size());
    // rfind with position 0 tests whether the line starts with DataName. That line gets the whole
    // new path, as in "DataName = /d/b.gsd"; the others are kept as read.
    for (const std::string& line : *lines)
        out.push_back(line.rfind("DataName", 0) == 0 ? "DataName = " + newPath : line);
    // The header takes its new name first, never over a file that has come
    // there meanwhile, and is then rewritten where it lies; a rewrite that
    // fails puts it back under its old name.
    if (!RenameNoReplace(oldGsh, newGsh)) {
        msg::Report(" Error: can nor created!\n" + newGsh);
        return true;
    }
    if (!text::WriteLines(newGsh, out, text::LineEnd::CrLf)) {
        RenameNoReplace(newGsh, oldGsh);
        msg::Report(" Error: can nor created!\n" + newGsh);
    }
    return true;
}

// Checks come first and changes after: the list is read, the user asked, held files and taken
// names ruled out. Then the listed files move, and last the .rsh moves and is rewritten, so it
// names the new files only once they are there.
bool DataSetFiles::RenameRshSet(const std::string& rshPath, const std::string& oldBase,
                                const std::string& newBase)
{
    std::vector<std::string> files;
    if (!RshSetFiles(rshPath, " Error:File Not Found!\n", files))
        return false;
    if (oldBase == newBase)
        return true;
    std::string question = "Rename All OK? \n";
    for (const std::string& f : files)
        question += f + "  \n";
    if (!Ask(question, msg::Answer::Cancel))
        return false;
    std::vector<std::string> set = files;
    set.insert(set.begin(), rshPath);
    if (HeldElsewhere(set))
        return false;

    // A listed file follows the rename only as far as its name holds the old base: run1 to run2
    // turns "run1a.dml" into "run2a.dml", while "dark.dml" keeps its name and is passed over
    // below.
    const std::string newRsh = ReplaceInName(rshPath, oldBase, newBase);
    std::vector<std::string> targets;
    for (const std::string& f : files)
        targets.push_back(ReplaceInName(f, oldBase, newBase));
    // Every new name must be free before anything moves.
    for (std::size_t i = 0; i < files.size(); ++i)
        if (targets[i] != files[i] && Exists(targets[i])) {
            msg::Report("ERROR: can not rename! " + files[i]);
            return false;
        }
    if (newRsh != rshPath && Exists(newRsh)) {
        msg::Report(" Error: can nor created!\n" + newRsh);
        return false;
    }

    // `done` counts the entries already gone through. A failure at i = 2 puts back entries 0 and
    // 1; files.size() puts back the whole set.
    const auto putBack = [&](std::size_t done) {
        for (std::size_t k = 0; k < done; ++k)
            if (targets[k] != files[k])
                RenameNoReplace(targets[k], files[k]);
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (targets[i] == files[i])
            continue;
        if (!RenameNoReplace(files[i], targets[i])) {
            putBack(i);
            msg::Report("ERROR: can not rename! " + files[i]);
            return false;
        }
    }

    const auto lines = text::ReadHeaderLines(rshPath);
    if (!lines) {
        putBack(files.size());
        msg::Report(" Error:File Not Found!\n" + rshPath);
        return false;
    }
    std::vector<std::string> out;
    // Keeps the header up to and including the list's marker line; the old names after it are
    // dropped and the new ones written in the same order.
    for (const std::string& line : *lines) {
        out.push_back(line);
        if (line == "Data-File-List")
            break;
    }
    // Names only, without the folder: RshSetFiles refuses an entry with a slash, so a path here
    // would make the set unreadable to it.
    for (const std::string& t : targets)
        out.push_back(NameOf(t));
    // The .rsh takes its new name first, never over a file that has come
    // there meanwhile, and is then rewritten where it lies.
    const bool moves = newRsh != rshPath;
    if (moves && !RenameNoReplace(rshPath, newRsh)) {
        putBack(files.size());
        msg::Report(" Error: can nor created!\n" + newRsh);
        return false;
    }
    // A failed rewrite undoes the steps backwards, first the .rsh if it moved, then the listed
    // files.
    if (!text::WriteLines(newRsh, out, text::LineEnd::CrLf)) {
        if (moves)
            RenameNoReplace(newRsh, rshPath);
        putBack(files.size());
        msg::Report(" Error: can nor created!\n" + newRsh);
        return false;
    }
    return true;
}

}  // namespace viewer
