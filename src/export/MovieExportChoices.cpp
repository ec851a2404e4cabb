/*
 * Keeps one set of chooser settings for the whole program run and works out what the chooser shows
 * for them. The settings live in a single shared object handed out by reference, so a change made
 * through it is seen by later callers. The other functions depend on their arguments alone: they
 * build the example file names, pick the option groups to enable and read the typed speed.
 */
#include "export/MovieExportChoices.h"

#include "platform/TextFile.h"

#include <cctype>
#include <limits>

namespace exporting {

MovieExportChoices& RememberedMovieExportChoices()
{
    static MovieExportChoices choices;
    return choices;
}

MovieExportTexts MakeMovieExportTexts(const std::string& name, std::int32_t start, std::int32_t end,
                                      std::int32_t step, bool header)
{
    const char* n = name.c_str();
    // Both ends count, and a step below 1 divides as 1: frames 5 to 20 in steps of 5 give 15 / 5 +
    // 1 = 4.
    const std::int32_t count = (end - start) / (step < 1 ? 1 : step) + 1;
    MovieExportTexts t;
    t.range = text::FormatC("%s\r\nFrame No.=%d - %d, Step =%d", n, start, end, step);
    t.tiff = text::FormatC("%s.tif (1 file )", n);
    t.avi = text::FormatC("%s.avi (1 file )", n);
    t.bmp = text::FormatC("%s-%05dfrm.bmp - \r\n%s-%05dfrm.bmp(%d file )", n, start, n, end, count);
    t.jpg = text::FormatC("%s-%05dfrm.jpg - \r\n%s-%05dfrm.jpg(%d file )", n, start, n, end, count);
    t.binary = text::FormatC(header ? "%s.dhb (1 file )" : "%s.dnb (1 file )", n);
    t.ascii = text::FormatC(header ? "%s.dha (1 file )" : "%s.dna (1 file )", n);
    t.csv = text::FormatC("%s.csv (1 file )", n);
    return t;
}

MovieExportEnabling MovieExportEnablingFor(std::int32_t format, bool displayTimeChecked)
{
    MovieExportEnabling e;
    switch (format) {
    case EXPORT_FORMAT_MULTI_TIFF:
    case EXPORT_FORMAT_MULTI_BMP:
    case EXPORT_FORMAT_MULTI_JPG:
        e.displayTime = true;
        e.position = displayTimeChecked;
        break;
    case EXPORT_FORMAT_AVI:
        e.speed = true;
        e.displayTime = true;
        e.position = displayTimeChecked;
        break;
    case EXPORT_FORMAT_SIMPLE_BINARY:
    case EXPORT_FORMAT_SIMPLE_ASCII:
        e.analog = true;
        e.header = true;
        break;
    // The 16-bit grey TIFF, CSV and format 0 end here with every group off.
    default:
        break;
    }
    return e;
}

std::uint32_t ParseDisplaySpeed(const std::string& s)
{
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    if (i == s.size() || !std::isdigit(static_cast<unsigned char>(s[i])))
        return 0;
    std::uint64_t v = 0;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
        v = v * 10 + std::uint64_t(s[i] - '0');
        // Checked after each digit, so the 64-bit product cannot overflow however long the input
        // is. Trailing text is ignored: "12fps" gives 12, "-5" gives 0.
        if (v > std::numeric_limits<std::uint32_t>::max())
            return std::numeric_limits<std::uint32_t>::max();
    }
    return std::uint32_t(v);
}

}  // namespace exporting
