// A text annotation on the canvas: one or more lines (separated by "\r\n")
// in a chosen font and colour, and its 216-byte record (canvas file and
// clipboard).
#pragma once

#include "data/RmRecords.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QIODevice;
class QPainter;

namespace rec {
class ByteWriter;
class ByteReader;
}  // namespace rec

// RmTextRecord, 216 bytes little endian: the text's first 80 bytes (0; zero
// bytes after a shorter text, no terminator for 80 bytes or more), position
// x, y (80), LOGFONTA (88), colour bytes R, G, B, 0 (148), 64 reserved bytes
// written as zero and ignored when read.
struct RmTextRecord {
    static constexpr std::size_t kSize = 216;
    static constexpr std::size_t kTextBytes = 80;
    std::string text;  // at most 80 bytes
    QPoint position;
    RmLogFont logFont;
    std::uint32_t color = 0;  // 0x00BBGGRR

    void Pack(std::span<std::uint8_t> out) const;
    static RmTextRecord Unpack(std::span<const std::uint8_t> in);
    bool operator==(const RmTextRecord&) const = default;
};

class CRmText {
public:
    // Text and position as given, the stock system font, colour 0 (black).
    CRmText(QPoint position, const std::string& text);
    // Empty text, all members 0; used before ReadRecord or SetRecord.
    CRmText() = default;
    virtual ~CRmText() = default;

    const std::string& GetText() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }
    std::uint32_t GetColor() const { return m_color; }
    void SetColor(std::uint32_t color) { m_color = color; }
    void GetLogFont(RmLogFont& logFont) const { logFont = m_logFont; }
    void SetLogFont(const RmLogFont& logFont) { m_logFont = logFont; }
    QPoint GetPosition() const { return m_position; }
    // p kept 50 pixels inside the canvas' right and bottom edges.
    void SetPosition(QPoint p);

    // Lines of a text: up to each "\r\n"; the rest after the last one is the
    // last line, so a text ending in "\r\n" has no empty last line and the
    // empty text has none.
    static std::vector<std::string> SplitLines(std::string_view text);

    // Measures the lines in the painter's device and returns the selection
    // frame (x - 5, y - 5, x + widest + 5, y + (line height + 3) x lines + 5);
    // rectangles here have exclusive right and bottom edges:
    // QRect(l, t, r - l, b - t).
    QRect Measure(QPainter& painter);
    // (x, y, x + widest, y + (line height + 3) x lines) of the last
    // measurement or drawing, without margin.
    QRect GetRect() const;
    void Draw(QPainter& painter);

    QSize GetLineSize() const { return m_lineSize; }
    std::int32_t GetLineCount() const { return m_lineCount; }
    std::int32_t GetMaxLineWidth() const { return m_maxLineWidth; }

    // Stores at most the first 80 bytes of the text; a cut never splits a
    // UTF-8 character.
    void GetRecord(RmTextRecord& record) const;
    // Text, colour, position (not clamped) and font as stored.
    void SetRecord(const RmTextRecord& record);
    // 216 bytes; ReadRecord takes the position through SetPosition (clamped
    // into the canvas). A short read returns false and leaves the text
    // unchanged.
    bool WriteRecord(QIODevice& file) const;
    bool ReadRecord(QIODevice& file);
    void WriteRecord(rec::ByteWriter& out) const;
    bool ReadRecord(rec::ByteReader& in);

private:
    void MeasureLines(QPainter& painter, bool draw);
    void TakeRecordRead(const RmTextRecord& record);

    std::string m_text;
    QPoint m_position;
    RmLogFont m_logFont;
    std::uint32_t m_color = 0;
    QSize m_lineSize;
    std::int32_t m_lineCount = 0;
    std::int32_t m_maxLineWidth = 0;
};
