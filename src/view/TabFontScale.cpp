/*
 * Chooses the divisor for the side panel's horizontal scale and applies scales to pixel sizes. A
 * divisor or old height that cannot be divided by leaves the size unchanged.
 */
#include "view/TabFontScale.h"

#include "platform/NumericCast.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace view {

namespace {

// Reads a leading number in the C locale as "%f" does; false when none.
bool ReadLeadingNumber(const std::string& text, double& out)
{
    // The "C" locale fixes the point as decimal sign; under a comma locale "4.5" would be read as
    // 4.
    locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    if (!c)
        return false;
    const char* s = text.c_str();
    char* end = nullptr;
    const double v = strtod_l(s, &end, c);
    freelocale(c);
    if (end == s)
        return false;
    out = v;
    return true;
}

}  // namespace

double TabDivisor(const std::string& tabPrm, int engMode, double oldAverageCharWidth)
{
    double d = 0;
    // Trailing text is tolerated: "6x" gives 6, while "0.0" or "-2" falls through to engMode.
    if (tabPrm != "0" && ReadLeadingNumber(tabPrm, d) && d > 0)
        return d;
    if (engMode != 0)
        return 4.5;
    return oldAverageCharWidth > 0 ? oldAverageCharWidth : 1.0;
}

int ScaleHorizontal(int value, double newAverageCharWidth, double divisor)
{
    if (divisor <= 0)
        return value;
    return TruncD(value * newAverageCharWidth / divisor);
}

int ScaleVertical(int value, int newHeight, int oldHeight)
{
    if (oldHeight == 0)
        return value;
    // The 64-bit product avoids overflow before the division.
    return int(static_cast<long long>(value) * newHeight / oldHeight);
}

bool IsTabParameterNumber(const std::string& text)
{
    double d = 0;
    return ReadLeadingNumber(text, d);
}

}  // namespace view
