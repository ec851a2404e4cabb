// Drawing shared by the frequency windows' 550 x 300 plot panels: the plot
// box from (100, 50) to (500, 250) with its grid, frame, axis ticks and the
// texts placed as the panels place them.
#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <string>

class QPainter;

namespace freqpanel {

inline constexpr int kPanelWidth = 550;
inline constexpr int kPanelHeight = 300;

// A white 550 x 300 panel.
QImage NewPanel();

// The grid (RGB 255, 255, 128: verticals x = 140 .. 460 every 40, rows
// y = 250 .. 50 every 50) and the black frame of the plot box.
void DrawGridAndFrame(QPainter& p);
// Ticks (x, y0)-(x, y1) at x = 140 .. 460 every 40.
void DrawXTicks(QPainter& p, int y0, int y1);
// The line at y across the box with ticks (x, y - 5)-(x, y + 5).
void DrawZeroLine(QPainter& p, int y);
// Ticks (95, y)-(105, y) at y = 250, 200, 150, 100, 50.
void DrawYTicks(QPainter& p);

enum class Align { Left, Right, Center };
// Text with its top (or its baseline) at y, placed left, right or centred on x.
void Text(QPainter& p, int x, int y, const std::string& text, Align align = Align::Left,
          bool baseline = false);

// A COLORREF (0x00BBGGRR) as a Qt colour.
QColor FromColorRef(std::uint32_t c);
// A coordinate held within what a painter draws safely.
int ClampCoord(double v);

}  // namespace freqpanel
