// Small pieces every point-picking dialog of the Calculation page uses: the
// scroll-bar action as the dialogs' scroll code, a wrapped text label at a
// fixed place, and a 0x00BBGGRR colour as a QColor.
#pragma once

#include "processing/PointPickRules.h"

#include <QColor>
#include <QRect>

#include <cstdint>

class QLabel;
class QWidget;

namespace pickdialog {

processing::ScrollCode CodeOf(int sliderAction);
// A word-wrapped label; `id` (optional) becomes its object name.
QLabel* Text(QWidget* parent, const char* text, QRect r, const char* id = nullptr);
inline QColor ColorOf(std::uint32_t c)
{
    return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
}

}  // namespace pickdialog
