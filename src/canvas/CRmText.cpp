/*
 * Splits a text into lines, measures and paints them, and converts the text with its font, colour
 * and position to and from a fixed-size record. Measure and Draw share one pass, MeasureLines,
 * which leaves the line size, line count and widest width in members. GetRect only reads those
 * members, so after a change of text or font it gives the old size until one of the two runs
 * again. Records that are read in have their position clamped, while SetRecord takes it as it
 * stands.
 */
#include "canvas/CRmText.h"

#include "canvas/CanvasSize.h"
#include "canvas/DrawingObjects.h"
#include "canvas/FontFromLogFont.h"
#include "canvas/RecordIo.h"
#include "platform/ByteRecord.h"

#include <QFontMetrics>
#include <QPainter>
#include <QString>

#include <algorithm>

using rec::Get;
using rec::Put;

namespace {

// The longest prefix of at most `limit` bytes that ends on a UTF-8
// character boundary.
std::size_t Utf8Prefix(std::string_view s, std::size_t limit)
{
    if (s.size() <= limit)
        return s.size();
    // s[n] is the first byte left out, so a cut that already falls on a boundary stops the loop at
    // once. With limit 80 and a two-byte character at bytes 79 and 80, n steps back to 79 and the
    // whole character is dropped.
    std::size_t n = limit;
    // Step back over continuation bytes to the lead byte of the character
    // that the limit cuts, and leave that character out.
    while (n > 0 && (std::uint8_t(s[n]) & 0xC0) == 0x80) --n;
    if (n == 0)
        return limit;  // not UTF-8 at all: keep the bytes as they are
    return n;
}

RmTextRecord RecordOf(const CRmText& text)
{
    RmTextRecord r;
    text.GetRecord(r);
    return r;
}

}  // namespace

// ---- RmTextRecord ----------------------------------------------------------

void RmTextRecord::Pack(std::span<std::uint8_t> o) const
{
    rec::CheckRange(o.size(), 0, kSize);
    std::fill_n(o.begin(), kSize, std::uint8_t(0));
    // A record filled by other means than GetRecord may hold a longer text; the cap keeps it from
    // running into the position at offset 80.
    const std::size_t n = std::min(text.size(), kTextBytes);
    for (std::size_t k = 0; k < n; ++k) o[k] = std::uint8_t(text[k]);
    Put<std::int32_t>(o, 80, position.x());
    Put<std::int32_t>(o, 84, position.y());
    rec::PutBytes(o, 88, logFont.bytes);
    Put<std::uint32_t>(o, 148, color);
}

RmTextRecord RmTextRecord::Unpack(std::span<const std::uint8_t> i)
{
    rec::CheckRange(i.size(), 0, kSize);
    RmTextRecord r;
    // A text that fills all 80 bytes has no zero after it, so the count must also stop at
    // kTextBytes.
    std::size_t n = 0;
    while (n < kTextBytes && i[n] != 0) ++n;
    r.text.assign(reinterpret_cast<const char*>(i.data()), n);
    r.position = QPoint(Get<std::int32_t>(i, 80), Get<std::int32_t>(i, 84));
    rec::GetBytes(i, 88, r.logFont.bytes);
    r.color = Get<std::uint32_t>(i, 148);
    return r;
}

// ---- CRmText -----------------------------------------------------------------

CRmText::CRmText(QPoint position, const std::string& text)
    : m_text(text), m_position(position), m_logFont(RmLogFont::SystemFont())
{
}

void CRmText::SetPosition(QPoint p)
{
    m_position = canvas::KeepInside(p, 50, 50);
}

std::vector<std::string> CRmText::SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t pos = 0;
    // "a\r\n\r\nb" gives "a", "" and "b", so blank lines in the middle are kept. A lone "\n" does
    // not separate lines.
    while (pos < text.size()) {
        const std::size_t next = text.find("\r\n", pos);
        if (next == std::string_view::npos) {
            lines.emplace_back(text.substr(pos));
            break;
        }
        lines.emplace_back(text.substr(pos, next - pos));
        pos = next + 2;
    }
    return lines;
}

void CRmText::MeasureLines(QPainter& painter, bool draw)
{
    painter.save();
    // The font must be set before fontMetrics() is called below, because the metrics describe the
    // painter's current font.
    painter.setFont(FontFromLogFont(m_logFont));
    if (draw) {
        painter.setPen(gdi::FromColorRef(m_color));
        painter.setBackgroundMode(Qt::TransparentMode);
    }
    const QFontMetrics fm = painter.fontMetrics();
    const std::vector<std::string> lines = SplitLines(m_text);
    m_maxLineWidth = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i].data(), qsizetype(lines[i].size()));
        // This is overwritten for each line, so its width ends up as that of the last line; the
        // widest is kept apart in m_maxLineWidth. The height depends only on the font.
        m_lineSize = QSize(fm.horizontalAdvance(line), fm.height());
        m_maxLineWidth = std::max(m_maxLineWidth, std::int32_t(m_lineSize.width()));
        if (draw) {
            // Lines are stacked with a gap of 3 pixels, and drawText expects the baseline, hence
            // the ascent. With position y 100, height 16 and ascent 13, the line with index 2 has
            // its top at 138 and its baseline at 151.
            const int y = m_position.y() + (m_lineSize.height() + 3) * int(i);
            painter.drawText(QPoint(m_position.x(), y + fm.ascent()), line);
        }
    }
    m_lineCount = std::int32_t(lines.size());
    painter.restore();
}

QRect CRmText::Measure(QPainter& painter)
{
    MeasureLines(painter, false);
    const int left = m_position.x() - 5;
    const int top = m_position.y() - 5;
    const int right = m_position.x() + m_maxLineWidth + 5;
    const int bottom = m_position.y() + (m_lineSize.height() + 3) * m_lineCount + 5;
    return QRect(left, top, right - left, bottom - top);
}

QRect CRmText::GetRect() const
{
    // Before any measurement the line count and widest width are 0, so the rectangle is empty.
    return QRect(m_position.x(), m_position.y(), m_maxLineWidth,
                 (m_lineSize.height() + 3) * m_lineCount);
}

void CRmText::Draw(QPainter& painter)
{
    MeasureLines(painter, true);
}

void CRmText::GetRecord(RmTextRecord& r) const
{
    r.text = m_text.substr(0, Utf8Prefix(m_text, RmTextRecord::kTextBytes));
    r.position = m_position;
    r.logFont = m_logFont;
    r.color = m_color;
}

void CRmText::SetRecord(const RmTextRecord& r)
{
    m_text = r.text;
    m_color = r.color;
    m_position = r.position;
    m_logFont = r.logFont;
}

void CRmText::TakeRecordRead(const RmTextRecord& r)
{
    m_text = r.text;
    m_color = r.color;
    m_logFont = r.logFont;
    // Goes through SetPosition so that a text stored for a larger canvas still lands inside the
    // present one.
    SetPosition(r.position);
}

bool CRmText::WriteRecord(QIODevice& file) const
{
    return recordio::Write(file, RecordOf(*this));
}

bool CRmText::ReadRecord(QIODevice& file)
{
    const auto r = recordio::Read<RmTextRecord>(file);
    if (r)
        TakeRecordRead(*r);
    return r.has_value();
}

void CRmText::WriteRecord(rec::ByteWriter& out) const
{
    recordio::Write(out, RecordOf(*this));
}

bool CRmText::ReadRecord(rec::ByteReader& in)
{
    const auto r = recordio::Read<RmTextRecord>(in);
    if (r)
        TakeRecordRead(*r);
    return r.has_value();
}
