/*
 * Measures a font once, at construction, and scales every later coordinate by the two base numbers
 * taken from it, so a changed font needs a new object.
 */
#include "platform/gui/DialogUnits.h"

#include <QFont>
#include <QFontMetrics>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace dialogs {

namespace {

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c)
{
    const long long p = static_cast<long long>(a) * b;
    // Adds half of c before dividing: 7 units at base 6 give (84 + 4) / 8 = 11 for 10.5.
    const long long q = (std::llabs(p) * 2 + c) / (2LL * c);
    return static_cast<int>(p < 0 ? -q : q);
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font)
{
    const QFontMetrics fm(font);
    const int letters =
        fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // A letter sum of 390 gives (15 + 1) / 2 = 8.
    m_baseX = std::max(1, (letters / 26 + 1) / 2);
    m_baseY = std::max(1, fm.height());
}

DialogUnits::DialogUnits(const QWidget* widget) : DialogUnits(widget ? widget->font() : QFont()) {}

int DialogUnits::X(int units) const { return MulDiv(units, m_baseX, 4); }

int DialogUnits::Y(int units) const { return MulDiv(units, m_baseY, 8); }

}  // namespace dialogs
