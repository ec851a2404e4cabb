/*
 * Builds names for measurements and exports from paths, titles and lists of names already used. A
 * unique name starts from a plain title or a count of equal titles, and its number rises until the
 * name is free in the given lists and, for mapping names, among the shared sections as well.
 * Length limits are in bytes and are kept by shortening the title, so the number stays whole.
 * Nothing is reserved: the caller must put a name to use before asking for the next one.
 */
#include "view/DataNaming.h"

#include "platform/Folders.h"
#include "platform/SafeFileName.h"
#include "platform/SharedSection.h"
#include "platform/TextFile.h"

#include <algorithm>

namespace view {
namespace {

// Cuts s to at most n bytes without splitting a UTF-8 sequence.
std::string CutUtf8(const std::string& s, std::size_t n)
{
    // Also guarantees that s[end] below is inside the string.
    if (s.size() <= n)
        return s;
    // s[end] is the first byte dropped. If it continues a character, the cut moves back to that
    // character's lead byte: "aé" (3 bytes) cut to 2 leaves "a".
    std::size_t end = n;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    return s.substr(0, end);
}

std::string NumberedName(const std::string& title, int number)
{
    if (number == 0)
        return CutUtf8(title, kMaxMappingName);
    const std::string suffix = text::FormatC("(%02d)", number);
    // "(01)" takes 4 bytes, so at most 75 bytes of the title remain.
    return CutUtf8(title, kMaxMappingName - suffix.size()) + suffix;
}

// Numbers tried after the first before giving up (the frame store then
// reports the name it cannot create).
constexpr int kMaxTries = 10000;

}  // namespace

std::string DataFileTitle(std::string_view path)
{
    std::string name = folders::LastPathComponent(path);
    // "a.b.dat" gives "a.b"; ".dat" keeps its whole name, since its dot comes first.
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot != 0)
        name.resize(dot);
    return name;
}

bool SectionExistsNow(const std::string& name)
{
    return platform::SharedSection::Exists(name);
}

std::string MakeUniqueDataName(std::string_view path, const std::vector<std::string>& otherPaths,
                               const std::vector<std::string>& namesInUse,
                               const SectionExistsFn& sectionExists)
{
    // The name also names files and shared sections: a title taken from a
    // received name ("x/..") is made a safe single name first.
    const std::string title = folders::SafeFileName(DataFileTitle(path));
    // Both sides go through SafeFileName, so different raw titles that become the same safe name
    // count as equal.
    const int sameTitle = static_cast<int>(std::count_if(
        otherPaths.begin(), otherPaths.end(),
        [&](const std::string& p) { return folders::SafeFileName(DataFileTitle(p)) == title; }));

    auto taken = [&](const std::string& name) {
        if (std::find(namesInUse.begin(), namesInUse.end(), name) != namesInUse.end())
            return true;
        // An empty sectionExists limits the check to memory. The "back" name is tested too,
        // because the background's section will need it.
        return sectionExists && (sectionExists(name) || sectionExists(name + "back"));
    };

    std::string name = NumberedName(title, sameTitle);
    // The count is only a first guess. If rec was deleted and rec(01) remains, the count of 1
    // proposes rec(01), which is taken, so rec(02) follows. After the last try the name is
    // returned even if taken.
    for (int n = sameTitle + 1; taken(name) && n <= sameTitle + kMaxTries; ++n)
        name = NumberedName(title, n);
    return name;
}

std::string MakeWholeMappingName(std::string_view name, const std::vector<std::string>& namesInUse,
                                 const SectionExistsFn& sectionExists)
{
    const std::string whole = folders::SafeFileName(name);
    auto taken = [&](const std::string& n) {
        if (std::find(namesInUse.begin(), namesInUse.end(), n) != namesInUse.end())
            return true;
        return sectionExists && (sectionExists(n) || sectionExists(n + "back"));
    };
    // Unlike MakeUniqueDataName this starts from the plain name without counting titles, as the
    // name may already carry a counter of its own.
    std::string mapping = NumberedName(whole, 0);
    for (int n = 1; taken(mapping) && n <= kMaxTries; ++n)
        mapping = NumberedName(whole, n);
    return mapping;
}

int CountDataWithTitle(std::string_view title, const std::vector<std::string>& paths)
{
    return static_cast<int>(std::count_if(paths.begin(), paths.end(), [&](const std::string& p) {
        return DataFileTitle(p) == title;
    }));
}

std::string CutDerivedBase(std::string_view base)
{
    // 74 bytes leave room for a counter of 5, such as "(999)".
    return CutUtf8(std::string(base), kMaxDerivedBase);
}

std::string MakeCountedName(std::string_view base, const std::vector<std::string>& paths,
                            const std::vector<std::string>& displayNames)
{
    const std::string whole(base);
    auto inUse = [&](const std::string& name) {
        return std::find(displayNames.begin(), displayNames.end(), name) != displayNames.end();
    };
    // The count uses the uncut base, while the names tested below are cut to the field length.
    int n = CountDataWithTitle(whole, paths);
    auto named = [&](int k) {
        if (k == 0)
            return CutUtf8(whole, kMaxNameField);
        const std::string counter = text::FormatC("(%d)", k);
        return CutUtf8(whole, kMaxNameField - counter.size()) + counter;
    };
    std::string name = named(n);
    // The number is raised before use, so the name just found taken is not tried again.
    for (int tries = 0; inUse(name) && tries < kMaxTries; ++tries) name = named(++n);
    return name;
}

std::string MakeDerivedName(std::string_view base, const std::vector<std::string>& paths,
                            const std::vector<std::string>& displayNames)
{
    // Cutting first means that titles are counted against the shortened base, the form that
    // earlier derived names start with.
    return MakeCountedName(CutDerivedBase(base), paths, displayNames);
}

std::string ExportBaseName(std::string_view displayName, std::string_view path, bool currentFolder)
{
    return currentFolder ? std::string(displayName) : PathWithoutExtension(path);
}

std::string PathBeforeLastDot(std::string_view path)
{
    const std::size_t dot = path.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(path.substr(0, dot));
}

std::string ExportBaseNameBeforeDot(std::string_view displayName, std::string_view path, bool currentFolder)
{
    return currentFolder ? std::string(displayName) : PathBeforeLastDot(path);
}

std::string PathWithoutExtension(std::string_view path)
{
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.find_last_of("/\\");
    // A dot before the last separator belongs to a folder: "/a.b/rec" comes back whole.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::string(path);
    return std::string(path.substr(0, dot));
}

}  // namespace view
