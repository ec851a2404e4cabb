/*
 * Paints a vertical strip of level colours, draws it with an optional scale and stores its
 * position. The constructor fills the rows straight from the colour table; Update then repaints
 * them from a display block, through a signed or an unsigned row builder. Update keeps a pointer
 * to that block, which the row helpers and Draw read, so the block must outlive its use here. An
 * empty pixel buffer marks a failed allocation, and Update and Draw then do nothing.
 */
#include "canvas/CRmColBar.h"

#include "canvas/CanvasSize.h"
#include "canvas/DrawingObjects.h"
#include "canvas/FontFromLogFont.h"
#include "canvas/RecordIo.h"
#include "kernels/WaveFilters.h"
#include "data/CRmData.h"
#include "platform/ByteRecord.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"

#include <QImage>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

namespace {
// A measurement deletes its colour bar through this.
[[maybe_unused]] const bool kOwnedDeleter = InstallRmOwnedDeleter<CRmColBar>();
}  // namespace

void RmColorBarRecord::Pack(std::span<std::uint8_t> out) const
{
    rec::CheckRange(out.size(), 0, kSize);
    std::fill(out.begin(), out.begin() + kSize, std::uint8_t(0));
    rec::Put<std::int32_t>(out, 0, position.x());
    rec::Put<std::int32_t>(out, 4, position.y());
}

RmColorBarRecord RmColorBarRecord::Unpack(std::span<const std::uint8_t> in)
{
    RmColorBarRecord r;
    r.position = QPoint(rec::Get<std::int32_t>(in, 0), rec::Get<std::int32_t>(in, 4));
    return r;
}

namespace {

// The bar's font: cell height 14 of the suite font (in place of
// "Microsoft Sans Serif").
QFont BarFont()
{
    RmLogFont lf;
    rec::Put<std::int32_t>(lf.bytes, 0, 14);
    lf.bytes[23] = 128;  // Shift-JIS character set
    lf.bytes[26] = 2;    // proof quality
    return FontFromLogFont(lf);
}

}  // namespace

CRmColBar::CRmColBar(const ColorTable& table, QPoint position)
    : m_position(position), m_colorTable(table)
{
    // A failed allocation does not leave the constructor: the bar still exists, with a position
    // and a palette but no pixels or font.
    try {
        m_pixels.Resize(kWidth, kHeight);
    } catch (const std::bad_alloc&) {
        m_pixels = DibBuffer();
        msg::Report("Error[RM 0200]: Colorbar memory error");
        return;
    }
    // Until the first Update, row r simply shows table entry r, from entry 0 at the bottom to
    // entry 199 at the top.
    for (std::int32_t row = 0; row < kHeight; ++row) {
        const std::uint8_t* e = m_colorTable.Entry(row);
        PaintRow(row, e[0], e[1], e[2]);
    }
    m_font = BarFont();
    m_hasFont = true;
}

CRmColBar::~CRmColBar() = default;

void CRmColBar::SetPosition(QPoint p, bool round)
{
    p = canvas::KeepInside(p, 200, 100);
    m_position = round ? canvas::SnapToGrid(p) : p;
}

QRect CRmColBar::GetRect() const
{
    const int x = m_position.x(), y = m_position.y();
    // Spans x - 2 to x + 15, wider than the 10 drawn columns. The scale labels end at x - 5 and
    // lie outside it.
    return QRect(x - 2, y, 17, kHeight);
}

const std::uint8_t* CRmColBar::RowPixel(std::int32_t row) const
{
    if (m_pixels.Empty() || row < 0 || row >= kHeight)
        return nullptr;
    return m_pixels.Row(row);
}

void CRmColBar::PaintRow(std::int32_t row, std::uint8_t b, std::uint8_t g, std::uint8_t r)
{
    std::uint8_t* px = m_pixels.Row(row);
    for (int i = 0; i < kWidth; ++i) {
        px[3 * i] = b;
        px[3 * i + 1] = g;
        px[3 * i + 2] = r;
    }
}

// With bit 0 set and a nonzero Fmax the gain is 80000 / (fmax * divValue), truncated: 2000 and 4
// give 10. A quotient that is infinite, not a number or too large for int32 becomes 0, and 0
// becomes 1, because the row builders divide by the result.
std::int32_t CRmColBar::EffectiveWaveGain(const RmInfoBlock& block)
{
    std::int32_t gw = block.waveGain;
    if ((block.divFlags & 1) && block.fmax != 0) {
        const float product = float(block.fmax) * block.divValue;
        const double q = 80000.0 / double(product);
        gw = std::isfinite(q) && std::fabs(q) < 2147483647.0 ? std::int32_t(q) : 0;
    }
    return gw == 0 ? 1 : gw;
}

// The offset is added in 16 bits, then gain and divisors are applied and the result is held to 0
// to 255. Level 100 with offset 0 and gain 640 gives 1000, then grey 100.
std::uint8_t CRmColBar::MonitorGrey(std::int32_t level) const
{
    const std::int16_t v = std::int16_t(std::int16_t(level) + std::int16_t(m_info->monitorOffset));
    const std::int32_t grey = (std::int32_t(v) * m_info->monitorGain / 64) / 10;
    return std::uint8_t(std::clamp(grey, 0, 255));
}

// A coloured row of display level l: the colour table (blended with white
// in the filter mode "Transparent&Filter") or, without pseudo colour, grey.
void CRmColBar::ColourRow(std::int32_t row, std::int32_t l)
{
    // Rows beyond the threshold can carry any int32 level, so it is limited to a table index
    // first.
    l = std::clamp(l, 0, 255);
    const std::uint8_t* e = m_colorTable.Entry(l);
    std::array<int, 3> c{e[0], e[1], e[2]};
    // Averaging with 255 lightens each channel: 55 becomes 155, and 255 stays.
    if (m_info->filterMode == 2)
        for (int& v : c)
            v = (v + 255) / 2;
    PaintRow(row, std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2]));
}

// Converts wave level b to display level L = displayBase - b * imageGain / waveGain. With base 128
// and gains 10 and 20, level 100 gives 78. Rows beyond the threshold get the display colour, the
// others the monitor grey of b.
void CRmColBar::BuildSignedRow(std::int32_t row, std::int32_t b)
{
    // Taken in 64 bits and kept to int32: the block's fields may be anything.
    const std::int32_t L = std::int32_t(std::clamp<std::int64_t>(
        std::int64_t(m_info->displayBase) - std::int64_t(b) * m_info->imageGain / m_waveGain,
        INT32_MIN, INT32_MAX));
    // The bar compares with the fixed centre 128 of the signed display.
    if (wavefilters::IsBeyondThreshold(L, 128, m_info->threshold, m_info->eliminateNeg != 0)) {
        if (m_info->pseudoColor) {
            ColourRow(row, L);
        } else {
            // L from 0 to 255 maps to greys from 255 down to 127, so these rows stay in the bright
            // half.
            const std::uint8_t grey = std::uint8_t((510 - std::clamp(L, 0, 255)) / 2);
            PaintRow(row, grey, grey, grey);
        }
        return;
    }
    const std::uint8_t grey = MonitorGrey(b);
    PaintRow(row, grey, grey, grey);
}

// The display level is b * imageGain / waveGain with no base: 50 with gains 10 and 5 gives 100. A
// level equal to the threshold already counts as coloured.
void CRmColBar::BuildUnsignedRow(std::int32_t row, std::int32_t b)
{
    const std::int32_t C = std::int32_t(std::clamp<std::int64_t>(
        std::int64_t(b) * m_info->imageGain / m_waveGain, INT32_MIN, INT32_MAX));
    if (C < m_info->threshold) {
        const std::uint8_t grey = MonitorGrey(b);
        PaintRow(row, grey, grey, grey);
        return;
    }
    if (m_info->pseudoColor) {
        ColourRow(row, C);
    } else {
        const std::uint8_t grey = std::uint8_t(std::clamp(C, 0, 255));
        PaintRow(row, grey, grey, grey);
    }
}

void CRmColBar::Update(const RmInfoBlock& block)
{
    m_info = &block;
    if (m_pixels.Empty())
        return;
    // Must be set before the loop, as both row builders divide by it.
    m_waveGain = EffectiveWaveGain(block);
    for (std::int32_t row = 0; row < kHeight; ++row) {
        // The signed bar runs from level 100 at the bottom to -99 at the top, the unsigned one
        // from 0 at the bottom to 199 at the top.
        if (block.unsignedDisplay == 0)
            BuildSignedRow(row, 100 - row);
        else
            BuildUnsignedRow(row, row);
    }
}

std::vector<std::string> CRmColBar::DfLabels(const RmInfoBlock& block)
{
    std::vector<std::string> labels;
    // The sign is turned after scaling, so the top label is the negative one. Fmax 1000 and image
    // gain 10 give -40.96 at the top and 40.96 at the bottom.
    for (const int n : {4096, 2048, 0, -2048, -4096}) {
        const double d = double(n) * 100.0 / (double(block.fmax) * double(block.imageGain));
        const float v = -float(d);
        // An image gain of 0 has no finite scale: the label shows dashes.
        labels.push_back(std::isfinite(v) ? text::FormatC("%.2f", double(v)) : "-----");
    }
    return labels;
}

void CRmColBar::Draw(QPainter& dc) const
{
    if (m_pixels.Empty())
        return;
    const int x = m_position.x(), y = m_position.y();
    // An Fmax of 0 would be a divisor in DfLabels, so the bar then falls back to the plain centre
    // line.
    const bool labels = m_info && (m_info->divFlags & 0x10) && m_info->fmax != 0;
    // Without labels every pixel lies in the bar and its centre line: a clip
    // (parts of the canvas rendered again) missing them leaves nothing to do.
    if (!labels && dc.hasClipping() &&
        !dc.clipRegion().intersects(QRect(QPoint(x - 5, y), QPoint(x + 15, y + kHeight))))
        return;
    // Pen, brush, font and raster operation all change below; the restore at the end hands the
    // painter back as it came.
    dc.save();
    dc.setRenderHint(QPainter::SmoothPixmapTransform, false);
    dc.setCompositionMode(QPainter::CompositionMode_SourceOver);

    // 1. The bitmap, bottom-up rows, squeezed into 10 x 200.
    const QImage img = m_pixels.ToQImage();
    // The pixels of one row are all equal, so halving the width loses no information, and the
    // height stays 1:1.
    dc.drawImage(QRect(x, y, 10, kHeight), img);

    // 2. Black outline, hollow.
    dc.setPen(gdi::SolidPen(QColor(0, 0, 0)));
    dc.setBrush(Qt::NoBrush);
    gdi::Rectangle(dc, x, y, x + 10, y + kHeight);

    if (labels) {
        // 3. The dF/Fmax scale.
        dc.setFont(m_font);
        gdi::Text(dc, x + 5, y, QStringLiteral("dF/Fmax(%)"), gdi::AlignCenter, gdi::AlignBottom);
        const std::vector<std::string> texts = DfLabels(*m_info);
        for (int i = 0; i < 5; ++i) {
            // Five marks 50 pixels apart span the full height, from 0 to 200.
            const int t = 50 * i;
            gdi::Line(dc, QPoint(x - 5, y + t), QPoint(x + 10, y + t));
            gdi::Text(dc, x - 5, y + t, QString::fromStdString(texts[std::size_t(i)]),
                      gdi::AlignRight, gdi::AlignTop);
        }
        gdi::SetRop(dc, gdi::Rop::MergePenNot);
        gdi::Line(dc, QPoint(x, y + 100), QPoint(x + 10, y + 100));
    } else {
        // 4. The centre line only.
        gdi::SetRop(dc, gdi::Rop::MergePenNot);
        gdi::Line(dc, QPoint(x - 5, y + 100), QPoint(x + 15, y + 100));
    }
    dc.restore();
}

bool CRmColBar::WriteRecord(QIODevice& file) const
{
    return recordio::Write(file, RmColorBarRecord{m_position});
}

bool CRmColBar::ReadRecord(QIODevice& file)
{
    // A failed read leaves the position unchanged. A position that was read still passes the
    // limits of SetPosition, but is not snapped to the grid.
    const auto r = recordio::Read<RmColorBarRecord>(file);
    if (r)
        SetPosition(r->position, false);
    return r.has_value();
}

void CRmColBar::WriteRecord(rec::ByteWriter& out) const
{
    recordio::Write(out, RmColorBarRecord{m_position});
}

bool CRmColBar::ReadRecord(rec::ByteReader& in)
{
    const auto r = recordio::Read<RmColorBarRecord>(in);
    if (r)
        SetPosition(r->position, false);
    return r.has_value();
}
