// The drawing objects shared by the wave graphs, the measurement's drawing
// and the analysis windows, and the few drawing primitives they need with
// the pixel rules of a GDI device context:
//
// - a line from a to b covers a and stops one pixel before b, so the joints
//   of a polyline are painted once (this matters under raster operations);
// - a rectangle (l, t, r, b) covers the pixels l <= x < r, t <= y < b, its
//   outline drawn with the pen and its inside filled with the brush;
// - an ellipse is inscribed in the same pixel rectangle;
// - text is placed by a reference point and an alignment (left, right or
//   centre; top, bottom or baseline).
//
// The raster operations of the device context map to composition modes:
// merge-pen-not-screen = RasterOp_SourceOrNotDestination, mask-pen =
// RasterOp_SourceAndDestination, copy = SourceOver with opaque colours.
// Raster operations need a painter on an RGB32 or ARGB32 image.
#pragma once

#include <QBrush>
#include <QColor>
#include <QPainter>
#include <QPen>
#include <QPoint>
#include <QString>

#include <cstdint>

// Solid pen, width 1, (100, 100, 100): time axes, vertical scale bars.
extern const QPen GREY_PEN;
// Solid pen, width 1, (0, 255, 0): overlay curve of the merge partner.
extern const QPen GREEN_PEN;
// Solid pen, width 1, (0, 0, 255): region pixels on the image.
extern const QPen BLUE_PEN;
// Solid brush, (0, 0, 255): region pixels on the image.
extern const QBrush BLUE_BRUSH;
// Dotted pen, width 1, (0, 0, 255): frame cursor lines, threshold lines.
extern const QPen DOTTED_BLUE_PEN;

namespace gdi {

// A COLORREF (0x00BBGGRR) as a QColor.
inline QColor FromColorRef(std::uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Solid cosmetic pen of the given colour and width (0 or 1 = one pixel).
QPen SolidPen(const QColor& color, int width = 1);

// Raster operations of a GDI device context.
enum class Rop { Copy, MergePenNot, MaskPen };
void SetRop(QPainter& p, Rop rop);
Rop GetRop(const QPainter& p);

// A painter that draws polylines the way the device context does: MoveTo
// sets the current position, LineTo draws to the point without its last
// pixel and moves there.
class PenPath {
public:
    explicit PenPath(QPainter& p) : m_p(p) {}
    void MoveTo(int x, int y) { m_cur = QPoint(x, y); }
    void MoveTo(QPoint pt) { m_cur = pt; }
    void LineTo(int x, int y);
    void LineTo(QPoint pt) { LineTo(pt.x(), pt.y()); }
    QPoint Current() const { return m_cur; }

private:
    QPainter& m_p;
    QPoint m_cur{0, 0};
};

// True when the painter maps points by a whole-pixel shift only, so that a
// rectangle of one pixel's width covers exactly the pixels its points would.
bool WholePixelShift(const QPainter& p);
// True when the painter paints a QImage 1:1 (a whole-pixel shift at most),
// source-over at full opacity: an opaque colour then lands unchanged on the
// very pixels a shape covers.
bool PaintsImagePlainly(const QPainter& p);

// Line from a to b without b's pixel.
void Line(QPainter& p, QPoint a, QPoint b);
// The same line, only its pixels inside `keep` (those a clip to `keep`
// would leave); the walk stops once it has left `keep` for good.
void Line(QPainter& p, QPoint a, QPoint b, const QRect& keep);
// Rectangle (l, t, r, b): outline with the painter's pen, inside with its brush.
void Rectangle(QPainter& p, int l, int t, int r, int b);
// Ellipse inscribed in the rectangle (l, t, r, b).
void Ellipse(QPainter& p, int l, int t, int r, int b);

enum HAlign { AlignLeft, AlignRight, AlignCenter };
enum VAlign { AlignTop, AlignBottom, AlignBaseline };
// Text with its reference point at (x, y) in the painter's font, with a
// transparent background. Raster operations do not act on text.
void Text(QPainter& p, int x, int y, const QString& text, HAlign h, VAlign v,
          const QColor& color = QColor(0, 0, 0));
// The baseline origin of a text `advance` wide with the font's ascent and
// descent, its reference point at (x, y).
QPoint TextOrigin(int x, int y, int advance, int ascent, int descent, HAlign h, VAlign v);

}  // namespace gdi
