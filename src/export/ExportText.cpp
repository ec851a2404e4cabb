/*
 * Formats doubles as fixed-point text for the exports and writes finished bytes through an
 * AtomicFile, where a failed Write skips the Commit and the caller gets false.
 */
#include "export/ExportText.h"

#include "platform/AtomicFile.h"
#include "platform/TextFile.h"

#include <cmath>

namespace exporting {

std::string FormatFixed(double v, int digits)
{
    if (std::isnan(v))
        return "nan";
    return text::FormatC("%.*f", digits, v);
}

void AppendFixed(std::string& out, double v, int digits) { out += FormatFixed(v, digits); }

bool WriteWholeFile(const std::string& path, const std::string& bytes)
{
    platform::AtomicFile f(path);
    return f.Write(bytes.data(), bytes.size()) && f.Commit();
}

}  // namespace exporting
