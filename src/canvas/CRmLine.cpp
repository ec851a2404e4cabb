/*
 * Keeps a straight line as two end points plus pen attributes, paints it with QPainter and
 * converts it to and from a fixed-size byte record. For saving, GetRecord copies the members into
 * an RmLineRecord, whose Pack defines the byte layout; loading goes back through Unpack's layout
 * and SetRecord, and touches the line only if a record was obtained. The device and byte-buffer
 * overloads share these steps, so both kinds of output hold the same fields.
 */
#include "canvas/CRmLine.h"

#include "canvas/CanvasSize.h"
#include "canvas/DrawingObjects.h"
#include "canvas/RecordIo.h"
#include "platform/ByteRecord.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

using rec::Get;
using rec::Put;

namespace {

RmLineRecord RecordOf(const CRmLine& line)
{
    RmLineRecord r;
    line.GetRecord(r);
    return r;
}

// The line's pen: its colour, at least one pixel wide, round ends and joints.
QPen LinePen(std::uint32_t color, std::int32_t width, Qt::PenStyle style)
{
    QPen pen(gdi::FromColorRef(color));
    // A default-constructed line has width 0, which Qt would treat as a cosmetic pen that ignores
    // the painter's scaling; raising it to 1 avoids that.
    pen.setWidth(std::max(1, width));
    pen.setStyle(style);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

}  // namespace

// ---- RmLineRecord ----------------------------------------------------------

void RmLineRecord::Pack(std::span<std::uint8_t> o) const
{
    rec::CheckRange(o.size(), 0, kSize);
    // Bytes 32 to 63 are not written below, so this fill is what makes the reserved part zero.
    std::fill_n(o.begin(), kSize, std::uint8_t(0));
    Put<std::int32_t>(o, 0, start.x());
    Put<std::int32_t>(o, 4, start.y());
    Put<std::int32_t>(o, 8, end.x());
    Put<std::int32_t>(o, 12, end.y());
    Put<std::uint32_t>(o, 16, color);
    Put<std::int32_t>(o, 20, penStyle);
    Put<std::int32_t>(o, 24, lineWidth);
    Put<std::int32_t>(o, 28, arrows);
}

RmLineRecord RmLineRecord::Unpack(std::span<const std::uint8_t> i)
{
    // The offsets must match those in Pack. Values are taken as stored: Draw paints an unknown pen
    // style solid, and LinePen raises a width below 1.
    rec::CheckRange(i.size(), 0, kSize);
    RmLineRecord r;
    r.start = QPoint(Get<std::int32_t>(i, 0), Get<std::int32_t>(i, 4));
    r.end = QPoint(Get<std::int32_t>(i, 8), Get<std::int32_t>(i, 12));
    r.color = Get<std::uint32_t>(i, 16);
    r.penStyle = Get<std::int32_t>(i, 20);
    r.lineWidth = Get<std::int32_t>(i, 24);
    r.arrows = Get<std::int32_t>(i, 28);
    return r;
}

// ---- CRmLine -----------------------------------------------------------------

CRmLine::CRmLine(QPoint start, QPoint end) : m_start(start), m_end(end), m_lineWidth(1) {}

void CRmLine::MoveTo(QPoint p)
{
    p = canvas::KeepInside(p, 50, 50);
    // The end must move before m_start is overwritten, because the shift is measured from the old
    // start. Since p is already clamped, both ends move by the same distance: start (10,10), end
    // (30,40) and p (100,100) give end (120,130).
    m_end += p - m_start;
    m_start = p;
}

QRect CRmLine::GetRect() const
{
    // Min and max make the result independent of the line's direction, and the margin gives even a
    // horizontal line some height. Ends (40,10) and (10,30) give QRect(5, 5, 40, 30).
    const int left = std::min(m_start.x(), m_end.x()) - 5;
    const int top = std::min(m_start.y(), m_end.y()) - 5;
    const int right = std::max(m_start.x(), m_end.x()) + 5;
    const int bottom = std::max(m_start.y(), m_end.y()) + 5;
    return QRect(left, top, right - left, bottom - top);
}

void CRmLine::Draw(QPainter& painter) const
{
    painter.save();
    // Dashes and dots show only on thin lines; wider lines are solid.
    Qt::PenStyle style = Qt::SolidLine;
    if (m_lineWidth <= 1) {
        if (m_penStyle == LINE_PEN_DASH)
            style = Qt::DashLine;
        else if (m_penStyle == LINE_PEN_DOT)
            style = Qt::DotLine;
    }
    painter.setPen(LinePen(m_color, m_lineWidth, style));
    painter.drawLine(m_start, m_end);
    painter.restore();
    // The line's own pen is already restored here; DrawArrowHead sets a solid one, so a dashed
    // line still gets solid heads.
    if (m_arrows & LINE_ARROW_AT_END)
        DrawArrowHead(painter, m_end, m_start);
    if (m_arrows & LINE_ARROW_AT_START)
        DrawArrowHead(painter, m_start, m_end);
}

bool CRmLine::ArrowHeadArms(QPoint tip, QPoint tail, QPoint& arm1, QPoint& arm2)
{
    const double a = tip.x(), b = tip.y(), c = tail.x(), d = tail.y();
    const double len = std::sqrt((a - c) * (a - c) + (b - d) * (b - d));
    // Guards the divisions by len below; arm1 and arm2 stay untouched in this case.
    if (len == 0.0)
        return false;
    // The constant as the drawing has always used it.
    constexpr double kPi = 3.141592;
    // Angle of the shaft in degrees, from -180 to 0. Tip (100,0) and tail (0,0) give asin 90 and
    // theta 0, so the arms lie at +15 and -15 degrees and end at (86,-3) and (86,3).
    const double theta = std::asin((a - c) / len) * 180.0 / kPi - 90.0;
    const double phi1 = (theta + 15.0) * kPi / 180.0;
    const double phi2 = (theta - 15.0) * kPi / 180.0;
    // The arcsine sees only the horizontal part of the direction, so this sign puts the arms on
    // the tail's side vertically: above a tip that lies below its tail.
    const double s = (b - d > 0) ? -1.0 : 1.0;
    // Truncating towards zero keeps both arms symmetric: 3.88 becomes 3 and -3.88 becomes -3.
    arm1 = QPoint(tip.x() - int(std::trunc(15.0 * std::cos(phi1))),
                  tip.y() - int(std::trunc(15.0 * s * std::sin(phi1))));
    arm2 = QPoint(tip.x() - int(std::trunc(15.0 * std::cos(phi2))),
                  tip.y() - int(std::trunc(15.0 * s * std::sin(phi2))));
    return true;
}

void CRmLine::DrawArrowHead(QPainter& painter, QPoint tip, QPoint tail) const
{
    QPoint arm1, arm2;
    if (!ArrowHeadArms(tip, tail, arm1, arm2))
        return;
    painter.save();
    painter.setPen(LinePen(m_color, m_lineWidth, Qt::SolidLine));
    painter.drawLine(arm1, tip);
    painter.drawLine(tip, arm2);
    painter.restore();
}

void CRmLine::GetRecord(RmLineRecord& r) const
{
    r.start = m_start;
    r.end = m_end;
    r.color = m_color;
    r.penStyle = m_penStyle;
    r.lineWidth = m_lineWidth;
    r.arrows = m_arrows;
}

void CRmLine::SetRecord(const RmLineRecord& r)
{
    // The points are not clamped as in MoveTo, so a stored line comes back exactly. A new stored
    // attribute has to be added here, in GetRecord, in Pack and in Unpack.
    m_start = r.start;
    m_end = r.end;
    m_color = r.color;
    m_penStyle = r.penStyle;
    m_lineWidth = r.lineWidth;
    m_arrows = r.arrows;
}

bool CRmLine::WriteRecord(QIODevice& file) const
{
    return recordio::Write(file, RecordOf(*this));
}

bool CRmLine::ReadRecord(QIODevice& file)
{
    const auto r = recordio::Read<RmLineRecord>(file);
    if (r)
        SetRecord(*r);
    return r.has_value();
}

void CRmLine::WriteRecord(rec::ByteWriter& out) const
{
    recordio::Write(out, RecordOf(*this));
}

bool CRmLine::ReadRecord(rec::ByteReader& in)
{
    const auto r = recordio::Read<RmLineRecord>(in);
    if (r)
        SetRecord(*r);
    return r.has_value();
}
