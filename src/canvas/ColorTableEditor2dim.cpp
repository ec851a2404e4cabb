/*
 * Recolours a table by looking up each entry in an unchanged base table through a line set by
 * shift and gain. Start supplies the base; mouse positions or typed values then set the two
 * parameters. Each remap begins from the base again, so successive edits replace one another
 * instead of adding up.
 */
#include "canvas/ColorTableEditor2dim.h"

#include "platform/NumericCast.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cmath>

double ColorTableEditor2dim::GainForIndex(int index)
{
    static constexpr double kSteps[] = {0.1, 0.2, 0.4, 0.6, 0.8, 1.0, 1.5, 2.0, 4.0, 5.0, 6.0};
    index = std::clamp(index, 0, kGainIndexMax);
    return kSteps[index / 20];
}

// Typed fractions rarely equal the double constants: 0.4 as a float is slightly above 0.4 and gets
// 50, not 40. Both fall in the same band of 20, so the gain is still 0.4.
int ColorTableEditor2dim::IndexForGain(float gain)
{
    const double g = gain;
    int index = kDefaultGainIndex;
    if (g == 0.1)
        index = 0;
    if (g > 0.1 && g < 0.2)
        index = 10;
    if (g == 0.2)
        index = 20;
    if (g > 0.2 && g < 0.4)
        index = 30;
    if (g == 0.4)
        index = 40;
    if (g > 0.4 && g < 0.6)
        index = 50;
    if (g == 0.6)
        index = 60;
    if (g > 0.6 && g < 0.8)
        index = 70;
    if (g == 0.8)
        index = 80;
    if (g > 0.8 && g < 1.0)
        index = 90;
    if (g == 1.0)
        index = 100;
    if (g > 1.0 && g < 1.5)
        index = 110;
    if (g == 1.5)
        index = 120;
    if (g > 1.5 && g < 2.0)
        index = 130;
    if (g == 2.0)
        index = 140;
    if (g > 2.0 && g < 4.0)
        index = 150;
    if (g == 4.0)
        index = 160;
    // This range overlaps the two rules before it and must follow them: 3.5 first gets 150, then
    // 170.
    if (g > 3.0 && g < 5.0)
        index = 170;
    if (g == 5.0)
        index = 180;
    if (g > 5.0 && g < 6.0)
        index = 190;
    if (g == 6.0)
        index = 200;
    return index;
}

ColorTable ColorTableEditor2dim::Remap(const ColorTable& base, int shift, int gainIndex)
{
    const double gain = GainForIndex(gainIndex);
    ColorTable out{};
    for (int i = 0; i < 256; ++i) {
        // Entry 127 + shift reads base entry 127 at any gain. With shift 10 and gain 2, entry 147
        // reads 2 x 10 + 127 = 147, while entry 60 gives -27 and is held to 0.
        const int j = std::clamp(TruncD(gain * double(i - shift - 127) + 127.0), 0, 255);
        for (int b = 0; b < 3; ++b)
            out.bytes[std::size_t(i) * 3 + std::size_t(b)] =
                base.bytes[std::size_t(j) * 3 + std::size_t(b)];
    }
    return out;
}

void ColorTableEditor2dim::Start(const ColorTable& base)
{
    m_base = base;
    m_table = base;
    m_shift = 0;
    m_gainIndex = kDefaultGainIndex;
    m_dragging = false;
}

bool ColorTableEditor2dim::InField(QPoint p)
{
    return p.x() >= 50 && p.x() < 306 && p.y() >= 450 && p.y() < 650;
}

bool ColorTableEditor2dim::Press(QPoint p)
{
    if (!InField(p))
        return false;
    m_dragging = true;
    m_shift = p.x() - 178;
    m_gainIndex = 650 - p.y();
    return true;
}

bool ColorTableEditor2dim::Move(QPoint p)
{
    // Leaving the field does not end the drag; the last values hold until the mouse returns.
    if (!m_dragging || !InField(p))
        return false;
    m_shift = p.x() - 178;
    m_gainIndex = 650 - p.y();
    ApplyShiftGain();
    return true;
}

void ColorTableEditor2dim::SetValues(std::string_view shiftText, std::string_view gainText)
{
    const auto shift = text::ParseLongC(shiftText);
    m_shift = int(std::clamp<long>(shift.value_or(0), -127, 127));
    // NaN is rejected first because clamping would let it through.
    if (const auto gain = text::ParseDoubleC(gainText); gain && !std::isnan(*gain)) {
        const float g = std::clamp(float(*gain), 0.1f, 6.0f);
        m_gainIndex = IndexForGain(g);
    }
    ApplyShiftGain();
}

void ColorTableEditor2dim::ApplyShiftGain()
{
    m_table = Remap(m_base, m_shift, m_gainIndex);
}
