// The colour bar of a measurement: a 20 x 200 strip showing which colour or
// grey the current display settings give each level of the wave scale, with
// an optional dF/Fmax scale. It keeps its own copy of the colour table.
//
// Rectangles returned here have exclusive right and bottom edges:
// QRect(l, t, r - l, b - t).
#pragma once

#include "data/ColorTable.h"
#include "canvas/DibBuffer.h"

#include <QFont>
#include <QPoint>
#include <QRect>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class QIODevice;
class QPainter;
struct RmInfoBlock;

namespace rec {
class ByteWriter;
class ByteReader;
}  // namespace rec

// RmColorBarRecord: the bar's record in a canvas file, 16 bytes: position
// x, y, then 8 reserved bytes written as zero and ignored when read.
struct RmColorBarRecord {
    static constexpr std::size_t kSize = 16;
    QPoint position;

    void Pack(std::span<std::uint8_t> out) const;
    static RmColorBarRecord Unpack(std::span<const std::uint8_t> in);
    bool operator==(const RmColorBarRecord&) const = default;
};

class CRmColBar {
public:
    static constexpr std::int32_t kWidth = 20;
    static constexpr std::int32_t kHeight = 200;
    static constexpr std::int32_t kRowBytes = kWidth * 3;  // 60, a multiple of 4

    CRmColBar(const ColorTable& table, QPoint position);
    virtual ~CRmColBar();
    CRmColBar(const CRmColBar&) = delete;
    CRmColBar& operator=(const CRmColBar&) = delete;

    QPoint GetPosition() const { return m_position; }
    void SetPosition(QPoint p, bool round);
    QRect GetRect() const;
    void SetPalette(const ColorTable& table) { m_colorTable = table; }
    const ColorTable& GetPalette() const { return m_colorTable; }
    void Update(const RmInfoBlock& block);
    void Draw(QPainter& dc) const;

    bool WriteRecord(QIODevice& file) const;
    bool ReadRecord(QIODevice& file);
    void WriteRecord(rec::ByteWriter& out) const;
    bool ReadRecord(rec::ByteReader& in);

    // The 20 x 200 pixels, rows of 60 bytes B, G, R, row 0 at the bottom;
    // empty when they could not be allocated.
    const DibBuffer& GetPixels() const { return m_pixels; }
    // B, G, R of the pixels of bar row `row` (0 = bottom).
    const std::uint8_t* RowPixel(std::int32_t row) const;
    // Effective wave gain of a display block (flags bit 0: from Fmax and the
    // dF/F factor); never 0.
    static std::int32_t EffectiveWaveGain(const RmInfoBlock& block);
    // The dF/Fmax labels from the top, "%.2f" each.
    static std::vector<std::string> DfLabels(const RmInfoBlock& block);

private:
    void BuildSignedRow(std::int32_t row, std::int32_t level);
    void BuildUnsignedRow(std::int32_t row, std::int32_t level);
    std::uint8_t MonitorGrey(std::int32_t level) const;
    void PaintRow(std::int32_t row, std::uint8_t b, std::uint8_t g, std::uint8_t r);
    void ColourRow(std::int32_t row, std::int32_t level);

    const RmInfoBlock* m_info = nullptr;
    DibBuffer m_pixels;  // 20 x 200, 12000 bytes; empty = no pixels
    QPoint m_position;
    ColorTable m_colorTable;
    QFont m_font;
    bool m_hasFont = false;
    std::int32_t m_waveGain = 1;  // effective wave gain of the running Update
};
