// Small pieces every point-picking dialog of the Calculation page uses: the
// picture's size and the image's place in it, a wrapped text label at a fixed
// place (scroll-bar actions: view::control::CodeOfAction), a 0x00BBGGRR
// colour as a QColor, the time-constant text and a curve over the frames.
#pragma once

#include "processing/PointPickRules.h"
#include "view/gui/ScrollBarActions.h"

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>

class QLabel;
class QPainter;
class QWidget;

namespace pickdialog {

// The off-screen picture of most of the dialogs (the image above the wave
// graphs), the area the image is fitted to, and the image's corner in it.
inline constexpr int kPictureW = 420, kPictureH = 650;
inline constexpr QSize kImageFit(410, 300);
inline constexpr QPoint kImageAt(10, 10);

// A word-wrapped label; `id` (optional) becomes its object name.
QLabel* Text(QWidget* parent, const char* text, QRect r, const char* id = nullptr);
inline QColor ColorOf(std::uint32_t c)
{
    return QColor(int(c & 0xff), int((c >> 8) & 0xff), int((c >> 16) & 0xff));
}
// "Tcnst=<ms>ms\r\nA =<rate>" of the exponential drift models.
QString TimeConstantText(double milliseconds, double rate);
// A line from (x0, y0) through (x(f), y0 - y(f)) for f = first .. end - 1, in
// the painter's pen.
void DrawFrameCurve(QPainter& dc, QPoint start, int first, int end, const std::function<int(int)>& x,
                    const std::function<int(int)>& y);

}  // namespace pickdialog
