/*
 * Finds the data files and folders that a file browser shows, and works out the path from a folder
 * up to its volume. ListDataFiles and SubFolders both read the disk through Entries and then sort;
 * the other functions work on strings alone. VolumeOf picks the root that FolderChain then climbs
 * to. Read errors are not reported: they only make a listing shorter or empty.
 */
#include "view/FileListRules.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace view::filelist {

// The order matters: a listing by name keeps the files grouped in this pattern order. A kind
// outside 0 to 7 has no patterns and so lists nothing.
std::vector<std::string> PatternsOf(int kind)
{
    switch (kind) {
    case 0: return {"*.rsh"};
    case 1: return {"*.dml", "*.dmh"};
    case 2: return {"*.dmm"};
    case 3: return {"*.gsd"};
    case 4: return {"*.FRM", "*.AFM"};
    case 5: return {"*.tif", "*.lsm"};
    case 6: return {"*.avi"};
    case 7:
        return {"*.dml", "*.dmh", "*.rsh", "*.gsd", "*.dmm", "*.FRM", "*.AFM", "*.tif", "*.lsm",
                "*.avi"};
    default: return {};
    }
}

bool MatchesPattern(const std::string& name, const std::string& pattern)
{
    if (pattern.size() < 2 || pattern[0] != '*')
        return false;
    const std::string tail = pattern.substr(1);
    // Something must stand before the extension: a file named just ".tif" does not match "*.tif".
    if (name.size() <= tail.size())
        return false;
    return std::equal(tail.begin(), tail.end(), name.end() - std::ptrdiff_t(tail.size()),
                      [](char a, char b) {
                          // tolower is undefined for negative values other than EOF, which a plain
                          // char can hold for non-ASCII bytes, hence the casts.
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

namespace {

struct Entry {
    std::string name;
    fs::file_time_type time;
};

// The regular files (kind false) or real folders (kind true) of a folder;
// dot names are hidden. Nothing when the folder cannot be read.
std::vector<Entry> Entries(const std::string& folder, bool folders)
{
    std::vector<Entry> out;
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec)
        return out;
    // The error code form does not throw; a read error midway ends the loop and keeps the entries
    // found so far.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        const std::string name = it->path().filename().string();
        std::error_code e2;
        // The link itself is examined, not its target, so a link to a folder never becomes a tree
        // level and cannot lead the tree in a circle.
        const fs::file_status s = it->symlink_status(e2);
        if (e2)
            continue;
        if (folders) {
            if (!fs::is_directory(s) || name.empty() || name[0] == '.')
                continue;
        } else if (!fs::is_regular_file(s)) {
            // A link to a regular file lists as the file it names.
            if (!fs::is_symlink(s) || !fs::is_regular_file(it->status(e2)) || e2)
                continue;
        }
        Entry e{name, {}};
        // If the time cannot be read, the call yields the smallest time value, so the entry stays
        // listed but comes last by date.
        e.time = it->last_write_time(e2);
        out.push_back(std::move(e));
    }
    return out;
}

void SortByDate(std::vector<Entry>& v)
{
    std::sort(v.begin(), v.end(), [](const Entry& a, const Entry& b) {
        // The name decides between equal times, so the order does not depend on how the folder was
        // read.
        return a.time != b.time ? a.time > b.time : a.name < b.name;
    });
}

}  // namespace

std::vector<std::string> ListDataFiles(const std::string& folder, int kind, bool byDate)
{
    const std::vector<Entry> files = Entries(folder, false);
    const std::vector<std::string> patterns = PatternsOf(kind);
    std::vector<Entry> picked;
    std::vector<std::string> out;
    // No two patterns of a kind share an extension, so no file is picked twice. By name, kind 1
    // lists a.dml, b.dml, a.dmh.
    for (const std::string& p : patterns) {
        std::vector<Entry> one;
        for (const Entry& e : files)
            if (MatchesPattern(e.name, p))
                one.push_back(e);
        std::sort(one.begin(), one.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
        picked.insert(picked.end(), one.begin(), one.end());
    }
    if (byDate)
        SortByDate(picked);
    out.reserve(picked.size());
    for (Entry& e : picked) out.push_back(std::move(e.name));
    return out;
}

std::vector<std::string> SubFolders(const std::string& folder, bool byDate)
{
    std::vector<Entry> dirs = Entries(folder, true);
    if (byDate)
        SortByDate(dirs);
    else
        std::sort(dirs.begin(), dirs.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    std::vector<std::string> out;
    for (Entry& e : dirs) out.push_back(std::move(e.name));
    return out;
}

std::string VolumeOf(const std::string& folder, const std::vector<std::string>& roots)
{
    std::string best = "/";
    for (const std::string& r : roots) {
        if (r.empty() || r.size() < best.size())
            continue;
        // The match must end at a folder boundary: "/mnt/a" holds "/mnt/a/x" but not "/mnt/ab".
        // The equal size test comes before the index, which then stays inside the string.
        const bool prefix = folder.compare(0, r.size(), r) == 0 &&
                            (folder.size() == r.size() || r.back() == '/' || folder[r.size()] == '/');
        if (prefix && r.size() > best.size())
            best = r;
    }
    return best;
}

std::vector<std::string> FolderChain(const std::string& folder, const std::string& root)
{
    std::vector<std::string> chain{folder};
    std::string t = folder;
    while (t.size() > root.size()) {
        const std::size_t slash = t.rfind('/');
        if (slash == std::string::npos)
            break;
        t = slash == 0 ? std::string("/") : t.substr(0, slash);
        // A parent shorter than the root is replaced by the root, which ends the climb: from
        // "/mnt/a/b" with root "/mnt/a/", the parent "/mnt/a" becomes "/mnt/a/".
        if (t.size() < root.size())
            t = root;
        chain.push_back(t);
    }
    return chain;
}

std::string VolumeText(const std::string& root)
{
    return "[- " + root + " -]";
}

std::string ChildPath(const std::string& parent, const std::string& name)
{
    if (!parent.empty() && parent.back() == '/')
        return parent + name;
    return parent + "/" + name;
}

}  // namespace view::filelist
