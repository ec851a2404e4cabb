#include "canvas/DrawingObjects.h"

#include "canvas/NewImage.h"
#include "canvas/TextMeasure.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainterPath>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace {

QPen MakePen(QColor color, Qt::PenStyle style = Qt::SolidLine)
{
    QPen pen(color);
    pen.setWidth(1);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    if (style == Qt::CustomDashLine) {
        // The device context's dotted cosmetic pen: 3 pixels on, 3 off.
        pen.setDashPattern(QVector<qreal>{3, 3});
    } else {
        pen.setStyle(style);
    }
    return pen;
}

// The pen that plots single pixels.
QPen PixelPen(const QColor& color)
{
    QPen dot(color);
    dot.setWidth(1);
    dot.setCosmetic(true);
    return dot;
}

// The corners of (l, t, r, b) put in order; false when it covers no pixel.
bool OrderBox(int& l, int& t, int& r, int& b)
{
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    return r - l >= 1 && b - t >= 1;
}

}  // namespace

const QPen GREY_PEN = MakePen(QColor(100, 100, 100));
const QPen GREEN_PEN = MakePen(QColor(0, 255, 0));
const QPen BLUE_PEN = MakePen(QColor(0, 0, 255));
const QBrush BLUE_BRUSH = QBrush(QColor(0, 0, 255));
const QPen DOTTED_BLUE_PEN = MakePen(QColor(0, 0, 255), Qt::CustomDashLine);

namespace gdi {

QPen SolidPen(const QColor& color, int width)
{
    QPen pen = MakePen(color);
    if (width > 1) {
        pen.setWidth(width);
        pen.setCosmetic(false);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    return pen;
}

void SetRop(QPainter& p, Rop rop)
{
    switch (rop) {
    case Rop::Copy:
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        break;
    case Rop::MergePenNot:
        p.setCompositionMode(QPainter::RasterOp_SourceOrNotDestination);
        break;
    case Rop::MaskPen:
        p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        break;
    }
}

Rop GetRop(const QPainter& p)
{
    switch (p.compositionMode()) {
    case QPainter::RasterOp_SourceOrNotDestination:
        return Rop::MergePenNot;
    case QPainter::RasterOp_SourceAndDestination:
        return Rop::MaskPen;
    default:
        return Rop::Copy;
    }
}

bool WholePixelShift(const QPainter& p)
{
    const QTransform t = p.combinedTransform();
    return t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) &&
           t.dy() == std::floor(t.dy());
}

bool PaintsImagePlainly(const QPainter& p)
{
    return p.device() && p.device()->devType() == QInternal::Image &&
           p.compositionMode() == QPainter::CompositionMode_SourceOver && p.opacity() == 1.0 &&
           WholePixelShift(p);
}

namespace {

// Writes runs of pixels straight into the painter's RGB32 image where the
// painter would do nothing but combine each pixel with a colour: no clip,
// full opacity, a whole-pixel shift, and a mode that combines the bits of
// the colour and of an opaque pixel one by one (opaque source-over and the
// raster operations). What the mode makes of each bit is read from the
// paint engine itself, by filling a black and a white pixel.
class DirectRuns {
public:
    static std::optional<DirectRuns> For(QPainter& p, const QColor& color)
    {
        QPaintDevice* device = p.device();
        if (!device || device->devType() != QInternal::Image || p.hasClipping() || p.opacity() != 1.0)
            return std::nullopt;
        auto* image = static_cast<QImage*>(device);
        if (image->format() != QImage::Format_RGB32 || image->devicePixelRatio() != 1.0 ||
            !image->isDetached())
            return std::nullopt;
        const QPainter::CompositionMode mode = p.compositionMode();
        const bool bitwise = (mode == QPainter::CompositionMode_SourceOver && color.alpha() == 255) ||
                             mode == QPainter::RasterOp_SourceOrNotDestination ||
                             mode == QPainter::RasterOp_SourceAndDestination ||
                             mode == QPainter::RasterOp_SourceOrDestination;
        if (!bitwise)
            return std::nullopt;
        const QTransform t = p.combinedTransform();
        DirectRuns out;
        out.m_image = image;
        out.m_dx = int(t.dx());
        out.m_dy = int(t.dy());
        const auto [r0, r1] = Probe(mode, color);
        out.m_set = r0 & r1;      // bits that become 1
        out.m_keep = ~r0 & r1;    // bits that keep the pixel's bit
        out.m_flip = r0 & ~r1;    // bits that take the pixel's bit inverted
        return out;
    }

    // Logical rectangle r; the pixels outside the image are left out, as the
    // paint engine leaves them out.
    void Fill(const QRect& r)
    {
        const QRect d = r.translated(m_dx, m_dy).intersected(m_image->rect());
        if (d.isEmpty())
            return;
        uchar* bits = m_image->bits();
        const std::size_t stride = std::size_t(m_image->bytesPerLine());
        for (int y = d.top(); y <= d.bottom(); ++y) {
            auto* row = reinterpret_cast<quint32*>(bits + std::size_t(y) * stride);
            for (int x = d.left(); x <= d.right(); ++x)
                row[x] = m_set | (row[x] & m_keep) | (~row[x] & m_flip);
        }
    }

    // The image's pixels as logical coordinates.
    QRect LogicalRect() const { return m_image->rect().translated(-m_dx, -m_dy); }

    // The walk of Line from (x, y) with error term err towards (x1, y1), the
    // end pixel left out, each pixel inside `clip` (logical, inside the
    // image) combined in place; it stops once it has left `clip` for good.
    void Walk(int x, int y, int x1, int y1, int dx, int dy, int sx, int sy, int err,
              const QRect& clip)
    {
        const int left = clip.left(), right = clip.right(), top = clip.top(), bottom = clip.bottom();
        auto* const base = reinterpret_cast<quint32*>(m_image->bits());
        const std::ptrdiff_t stride = m_image->bytesPerLine() / std::ptrdiff_t(sizeof(quint32));
        const std::ptrdiff_t stepX = sx, stepY = sy * stride;
        std::ptrdiff_t at = (std::ptrdiff_t(y) + m_dy) * stride + x + m_dx;
        const quint32 set = m_set, keep = m_keep, flip = m_flip;
        while (x != x1 || y != y1) {
            if (x >= left && x <= right && y >= top && y <= bottom) {
                quint32& px = base[at];
                px = set | (px & keep) | (~px & flip);
            } else if ((sx > 0 ? x > right : x < left) || (sy > 0 ? y > bottom : y < top)) {
                break;
            }
            const int e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x += sx;
                at += stepX;
            }
            if (e2 <= dx) {
                err += dx;
                y += sy;
                at += stepY;
            }
        }
    }

private:
    // The engine's results for a black and a white opaque pixel.
    static std::pair<quint32, quint32> Probe(QPainter::CompositionMode mode, const QColor& color)
    {
        struct Known {
            QPainter::CompositionMode mode;
            QRgb rgba;
            quint32 r0, r1;
        };
        thread_local std::vector<Known> known;
        const QRgb rgba = color.rgba();
        for (const Known& k : known) {
            if (k.mode == mode && k.rgba == rgba)
                return {k.r0, k.r1};
        }
        QImage probe = imagefile::NewImage(2, 1, QImage::Format_RGB32);
        probe.setPixel(0, 0, 0xff000000u);
        probe.setPixel(1, 0, 0xffffffffu);
        {
            QPainter q(&probe);
            q.setCompositionMode(mode);
            q.fillRect(QRect(0, 0, 2, 1), color);
        }
        const auto* px = reinterpret_cast<const quint32*>(probe.constBits());
        if (known.size() >= 64)
            known.clear();
        known.push_back({mode, rgba, px[0], px[1]});
        return {px[0], px[1]};
    }

    QImage* m_image = nullptr;
    int m_dx = 0, m_dy = 0;
    quint32 m_set = 0, m_keep = 0, m_flip = 0;
};

// Paints pixels handed over one at a time as runs: consecutive pixels of one
// column (or one row) become one rectangle one pixel wide; each pixel is
// painted exactly once, as drawPoints paints it, in the painter's
// composition mode.
class RunPainter {
public:
    RunPainter(QPainter& p, const QColor& color)
        : m_p(p), m_color(color), m_direct(DirectRuns::For(p, color))
    {
    }
    ~RunPainter() { Flush(); }
    void Add(QPoint q)
    {
        if (m_kind == Kind::Empty) {
            m_start = m_last = q;
            m_kind = Kind::Single;
            return;
        }
        if (m_kind == Kind::Single) {
            if (q.x() == m_start.x() && std::abs(q.y() - m_start.y()) == 1) {
                m_kind = Kind::Column;
                m_step = q.y() - m_start.y();
                m_last = q;
                return;
            }
            if (q.y() == m_start.y() && std::abs(q.x() - m_start.x()) == 1) {
                m_kind = Kind::Row;
                m_step = q.x() - m_start.x();
                m_last = q;
                return;
            }
        } else if (m_kind == Kind::Column) {
            if (q.x() == m_start.x() && q.y() == m_last.y() + m_step) {
                m_last = q;
                return;
            }
        } else if (q.y() == m_start.y() && q.x() == m_last.x() + m_step) {
            m_last = q;
            return;
        }
        Flush();
        m_start = m_last = q;
        m_kind = Kind::Single;
    }
    void Flush()
    {
        if (m_kind != Kind::Empty) {
            const QRect run(QPoint(std::min(m_start.x(), m_last.x()), std::min(m_start.y(), m_last.y())),
                            QPoint(std::max(m_start.x(), m_last.x()), std::max(m_start.y(), m_last.y())));
            if (m_direct)
                m_direct->Fill(run);
            else
                m_p.fillRect(run, m_color);
        }
        m_kind = Kind::Empty;
    }

private:
    enum class Kind { Empty, Single, Column, Row };
    QPainter& m_p;
    QColor m_color;
    std::optional<DirectRuns> m_direct;
    Kind m_kind = Kind::Empty;
    QPoint m_start, m_last;
    int m_step = 0;
};

}  // namespace

void Line(QPainter& p, QPoint a, QPoint b)
{
    Line(p, a, b, QRect());
}

// Bresenham from a towards b, every pixel but b's, with the painter's pen.
// Thin pens are plotted pixel by pixel so that the end pixel is left out
// and the result does not depend on the paint engine's line rasteriser; a
// solid one on an unclipped RGB32 picture is walked in the picture itself,
// each pixel combined with the colour in place; elsewhere a solid one is
// painted as runs of pixels (the same pixels, far fewer calls).
// With `keep` only the pixels inside it are painted: the walk starts at the
// first step that can reach it and stops once it has left it for good.
void Line(QPainter& p, QPoint a, QPoint b, const QRect& keep)
{
    if (a == b)
        return;
    const QPen& pen = p.pen();
    if (pen.style() == Qt::NoPen)
        return;
    if (pen.width() > 1) {
        p.drawLine(a, b);
        return;
    }
    const bool dashed = pen.style() != Qt::SolidLine;
    const QColor color = pen.color();
    const bool runs = !dashed && WholePixelShift(p);
    // A solid line on an unclipped RGB32 picture is walked straight in the
    // image, only inside `keep` and the image (pixels outside the image are
    // left out as the paint engine leaves them out).
    std::optional<DirectRuns> direct;
    if (runs)
        direct = DirectRuns::For(p, color);
    QRect walked = keep;
    if (direct) {
        walked = keep.isNull() ? direct->LogicalRect() : keep.intersected(direct->LogicalRect());
        if (walked.isEmpty())
            return;
    }
    const bool all = walked.isNull();
    int x0 = a.x(), y0 = a.y();
    const int x1 = b.x(), y1 = b.y();
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    const int left = walked.left(), right = walked.right(), top = walked.top(), bottom = walked.bottom();
    auto inside = [&] { return all || (x0 >= left && x0 <= right && y0 >= top && y0 <= bottom); };
    auto gone = [&] {
        return (sx > 0 ? x0 > right : x0 < left) || (sy > 0 ? y0 > bottom : y0 < top);
    };
    int err = dx + dy;
    int step = 0;
    if (!all) {
        // The walk steps along its longer axis every time (the other one by
        // the rounded slope), so it can start at the first step that can
        // reach `keep`: after t steps of a steep line the x offset is
        // floor((2 dx t + D) / (2 D)), D = |dy|, and the same with the axes
        // swapped; the error term follows from the two offsets.
        const std::int64_t D = -dy, n = std::max<std::int64_t>(dx, D);
        const bool steep = D >= dx;
        std::int64_t t = steep ? (sy > 0 ? top - y0 : y0 - bottom) : (sx > 0 ? left - x0 : x0 - right);
        t = std::clamp<std::int64_t>(t, 0, n);
        if (t > 0) {
            const std::int64_t other = steep ? (2 * dx * t + D) / (2 * D) : (2 * D * t + dx) / (2 * dx);
            const std::int64_t i = steep ? other : t, j = steep ? t : other;
            x0 += int(sx * i);
            y0 += int(sy * j);
            err = int(dx + dy + i * dy + j * dx);
            step = int(t);
        }
    }
    if (direct) {
        direct->Walk(x0, y0, x1, y1, dx, dy, sx, sy, err, walked);
        return;
    }
    std::optional<RunPainter> painter;
    if (runs)
        painter.emplace(p, color);
    // Dash pattern of the dotted pen: 3 on, 3 off, restarting with each line.
    thread_local std::vector<QPoint> points;
    points.clear();
    while (!(x0 == x1 && y0 == y1)) {
        if ((!dashed || (step % 6) < 3) && inside()) {
            if (runs)
                painter->Add(QPoint(x0, y0));
            else
                points.push_back(QPoint(x0, y0));
        } else if (!all && gone()) {
            break;
        }
        ++step;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    if (runs)
        return;
    p.save();
    p.setPen(PixelPen(color));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.drawPoints(points.data(), int(points.size()));
    p.restore();
}

void PenPath::LineTo(int x, int y)
{
    Line(m_p, m_cur, QPoint(x, y));
    m_cur = QPoint(x, y);
}

void Rectangle(QPainter& p, int l, int t, int r, int b)
{
    if (!OrderBox(l, t, r, b))
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    const bool hasPen = p.pen().style() != Qt::NoPen;
    const QBrush brush = p.brush();
    if (brush.style() != Qt::NoBrush) {
        const int inset = hasPen ? 1 : 0;
        if (r - l > 2 * inset && b - t > 2 * inset)
            p.fillRect(QRect(l + inset, t + inset, r - l - 2 * inset, b - t - 2 * inset), brush);
    }
    if (hasPen) {
        const QColor c = p.pen().color();
        // The outline as four runs of pixels, each pixel painted once.
        p.fillRect(QRect(l, t, r - l, 1), c);
        if (b - t > 1)
            p.fillRect(QRect(l, b - 1, r - l, 1), c);
        if (b - t > 2) {
            p.fillRect(QRect(l, t + 1, 1, b - t - 2), c);
            if (r - l > 1)
                p.fillRect(QRect(r - 1, t + 1, 1, b - t - 2), c);
        }
    }
    p.restore();
}

void Ellipse(QPainter& p, int l, int t, int r, int b)
{
    if (!OrderBox(l, t, r, b))
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // Inside: the pixels whose centres lie inside the ellipse.
    const QBrush brush = p.brush();
    const bool hasPen = p.pen().style() != Qt::NoPen;
    const long long A = r - l, B = b - t;
    const long long AB2 = A * A * B * B;
    auto inside = [&](int x, int y) {
        const long long X = 2LL * x + 1 - (l + r), Y = 2LL * y + 1 - (t + b);
        return X * X * B * B + Y * Y * A * A < AB2;
    };
    QVector<QPoint> rim;
    for (int y = t; y < b; ++y) {
        for (int x = l; x <= r; ++x) {
            const bool in = x < r && inside(x, y);
            if (!in)
                continue;
            // A pixel is on the rim when one of its four neighbours is outside.
            const bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) ||
                              !inside(x, y + 1) || x == l || x == r - 1 || y == t || y == b - 1;
            if (hasPen && edge) {
                rim.push_back(QPoint(x, y));
            } else if (brush.style() != Qt::NoBrush) {
                p.fillRect(QRect(x, y, 1, 1), brush);
            }
        }
    }
    if (hasPen && !rim.isEmpty()) {
        p.setPen(PixelPen(p.pen().color()));
        p.drawPoints(rim.constData(), int(rim.size()));
    }
    p.restore();
}

QPoint TextOrigin(int x, int y, int advance, int ascent, int descent, HAlign h, VAlign v)
{
    int left = x;
    if (h == AlignRight)
        left = x - advance;
    else if (h == AlignCenter)
        left = x - advance / 2;
    int baseline = y;
    if (v == AlignTop)
        baseline = y + ascent;
    else if (v == AlignBottom)
        baseline = y - descent;
    return QPoint(left, baseline);
}

void Text(QPainter& p, int x, int y, const QString& text, HAlign h, VAlign v,
          const QColor& color)
{
    const TextMeasure m = MeasureText(p.font(), text, false);
    const QPoint origin = TextOrigin(x, y, m.advance, m.ascent, m.descent, h, v);
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setBackgroundMode(Qt::TransparentMode);
    p.setPen(color);
    p.drawText(origin, text);
    p.restore();
}

}  // namespace gdi
