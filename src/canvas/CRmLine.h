// A straight line annotation on the canvas, with pen style, width, colour and
// optional arrow heads, and its 64-byte record (canvas file and clipboard).
#pragma once

#include <QPoint>
#include <QRect>

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

class QIODevice;
class QPainter;

namespace rec {
class ByteWriter;
class ByteReader;
}  // namespace rec

// Arrow-head bits of CRmLine::m_arrows.
enum : std::int32_t {
    LINE_ARROW_AT_END = 1,    // "---->"
    LINE_ARROW_AT_START = 2,  // "<----"
};

// Pen styles of CRmLine::m_penStyle ("SOLID", "DASH", "DOT").
enum : std::int32_t {
    LINE_PEN_SOLID = 0,
    LINE_PEN_DASH = 1,
    LINE_PEN_DOT = 2,
};

// RmLineRecord, 64 bytes little endian: start x, y (0), end x, y (8),
// colour bytes R, G, B, 0 (16), pen style (20), width (24), arrows (28),
// 32 reserved bytes written as zero and ignored when read.
struct RmLineRecord {
    static constexpr std::size_t kSize = 64;
    QPoint start;
    QPoint end;
    std::uint32_t color = 0;  // 0x00BBGGRR
    std::int32_t penStyle = 0;
    std::int32_t lineWidth = 0;
    std::int32_t arrows = 0;

    void Pack(std::span<std::uint8_t> out) const;
    static RmLineRecord Unpack(std::span<const std::uint8_t> in);
    bool operator==(const RmLineRecord&) const = default;
};

class CRmLine {
public:
    // A line of colour 0, solid pen of width 1, no arrows.
    CRmLine(QPoint start, QPoint end);
    // All members 0; used before ReadRecord or SetRecord.
    CRmLine() = default;
    virtual ~CRmLine() = default;

    QPoint GetStart() const { return m_start; }
    QPoint GetEnd() const { return m_end; }
    void SetEnd(QPoint end) { m_end = end; }
    std::uint32_t GetColor() const { return m_color; }
    void SetColor(std::uint32_t color) { m_color = color; }
    std::int32_t GetPenStyle() const { return m_penStyle; }
    void SetPenStyle(std::int32_t style) { m_penStyle = style; }
    std::int32_t GetLineWidth() const { return m_lineWidth; }
    void SetLineWidth(std::int32_t width) { m_lineWidth = width; }
    std::int32_t GetArrows() const { return m_arrows; }
    void SetArrows(std::int32_t arrows) { m_arrows = arrows; }

    // Moves the line so that it starts at p (p kept 50 pixels inside the
    // canvas' right and bottom edges); length and direction stay.
    void MoveTo(QPoint p);

    // (min x - 5, min y - 5, max x + 5, max y + 5) as a rectangle whose
    // right and bottom edges are exclusive: QRect(l, t, r - l, b - t).
    QRect GetRect() const;

    void Draw(QPainter& painter) const;
    // An open head of two 15-pixel strokes at +-15 degrees at `tip`,
    // pointing away from `tail`, drawn with a solid pen of the line's width
    // and colour. A line of zero length has no direction: no head.
    void DrawArrowHead(QPainter& painter, QPoint tip, QPoint tail) const;
    // The two arm ends of that head; false (no head) when tip == tail.
    static bool ArrowHeadArms(QPoint tip, QPoint tail, QPoint& arm1, QPoint& arm2);

    void GetRecord(RmLineRecord& record) const;
    void SetRecord(const RmLineRecord& record);
    // 64 bytes; false when the device did not take or give them all
    // (a short read leaves the line unchanged).
    bool WriteRecord(QIODevice& file) const;
    bool ReadRecord(QIODevice& file);
    void WriteRecord(rec::ByteWriter& out) const;
    bool ReadRecord(rec::ByteReader& in);

private:
    QPoint m_start;
    QPoint m_end;
    std::uint32_t m_color = 0;
    std::int32_t m_penStyle = 0;
    std::int32_t m_lineWidth = 0;
    std::int32_t m_arrows = 0;
};
