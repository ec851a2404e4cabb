#include "export/ExportText.h"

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

}  // namespace exporting
