/*
 * Converts between the stored font record and a QFont, with both directions using the same fixed
 * byte offsets. Reading accepts a height of either sign, while writing always stores a negative
 * one, so a size of 1 to 1000 pixels survives the round trip unscaled.
 */
#include "canvas/FontFromLogFont.h"

#include "data/RmRecords.h"
#include "platform/ByteRecord.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// Ascent + descent of DejaVu Sans per em: a cell height of h pixels is a
// pixel size of h / 1.164.
constexpr double kCellPerEm = 1.164;
constexpr const char* kSuiteFamily = "DejaVu Sans";
}  // namespace

QFont FontFromLogFont(const RmLogFont& lf)
{
    using rec::Get;
    const std::int32_t height = Get<std::int32_t>(lf.bytes, 0);
    const std::int32_t weight = Get<std::int32_t>(lf.bytes, 16);
    const bool italic = lf.bytes[20] != 0;
    const bool underline = lf.bytes[21] != 0;
    const bool strikeOut = lf.bytes[22] != 0;
    const std::string face = lf.FaceName();

    QFont font;
    if (face.empty() || face == "System")
        font.setFamily(QString::fromLatin1(kSuiteFamily));
    else
        font.setFamilies(
            QStringList{QString::fromLocal8Bit(face.c_str()), QString::fromLatin1(kSuiteFamily)});
    // A zero height keeps these 16 pixels. Negating in 64 bits matters because the lowest 32-bit
    // value has no positive counterpart. A cell height of 19 gives 19 / 1.164 = 16.3, hence 16
    // pixels.
    int pixels = 16;
    if (height < 0)
        pixels = int(std::min<std::int64_t>(-std::int64_t(height), 1000));
    else if (height > 0)
        pixels = std::max(1, int(std::lround(std::min(height, 1000) / kCellPerEm)));
    font.setPixelSize(std::max(1, pixels));
    // QFont weights run from 1 to 1000, so larger values are clamped; zero or less becomes Normal.
    if (weight > 0)
        font.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
    else
        font.setWeight(QFont::Normal);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
    return font;
}

RmLogFont LogFontFromFont(const QFont& font)
{
    using rec::Put;
    RmLogFont lf;
    int pixels = font.pixelSize();
    // A font sized in points reports a pixel size of -1; at 96 dpi, 12 points become 16 pixels.
    if (pixels <= 0)
        pixels = int(std::lround(font.pointSizeF() * 96.0 / 72.0));
    Put<std::int32_t>(lf.bytes, 0, -std::max(1, pixels));
    Put<std::int32_t>(lf.bytes, 16, std::int32_t(font.weight()));
    lf.bytes[20] = font.italic() ? 1 : 0;
    lf.bytes[21] = font.underline() ? 1 : 0;
    lf.bytes[22] = font.strikeOut() ? 1 : 0;
    lf.bytes[23] = 1;  // default character set
    const QByteArray face = font.family().toLocal8Bit();
    rec::PutChars(lf.bytes, 28, 32, std::string_view(face.constData(), std::size_t(face.size())));
    return lf;
}
