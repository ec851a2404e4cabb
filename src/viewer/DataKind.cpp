/*
 * Maps a kind index to its label, its listed extensions and the dropped files it takes. The label
 * and extension tables are indexed by kind, so their entries and the cases of DropAccepts must
 * keep one order.
 */
#include "viewer/DataKind.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace viewer {

const char* DataKindText(int kind)
{
    static constexpr std::array<const char*, kDataKindCount> texts = {
        "Sarnex", "Holvex01", "RizoVav02", "Unified Form", "Ziziruze", "TIFF", "ALL"};
    // The range test comes before the cast, which would turn a negative kind into a huge index.
    return kind >= 0 && kind < kDataKindCount ? texts[std::size_t(kind)] : "";
}

const std::vector<std::string>& DataKindExtensions(int kind)
{
    static const std::array<std::vector<std::string>, kDataKindCount> table = {{
        {".rsh"},
        {".dml", ".dmh"},
        {".dmm"},
        {".gsd"},
        {".FRM", ".afm"},
        {".tiff", ".tif"},
        {".rsh", ".dml", ".dmh", ".dmm", ".gsd", ".FRM", ".afm", ".tiff", ".tif"},
    }};
    static const std::vector<std::string> none;
    return kind >= 0 && kind < kDataKindCount ? table[std::size_t(kind)] : none;
}

std::string ExtensionOf(const std::string& path)
{
    const auto dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

std::string LowerCase(std::string s)
{
    // tolower needs a value in the unsigned char range; a plain char above 127 could arrive
    // negative.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool DropAccepts(int kind, const std::string& path)
{
    const std::string e = ExtensionOf(path);
    switch (kind) {
    case 0: return e == ".rsh";
    case 1: return e == ".dml" || e == ".dmh";
    case 2: return e == ".dmm";
    case 3: return e == ".gsd";
    case 4: return e == ".FRM";
    // Takes even a path without an extension; CopyDataSet then decides by extension what it
    // copies.
    case 5: return true;
    case 6:
        return e == ".rsh" || e == ".dml" || e == ".dmh" || e == ".dmm" || e == ".FRM" ||
               e == ".gsd";
    default: return false;
    }
}

}  // namespace viewer
