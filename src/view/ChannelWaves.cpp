/*
 * Adds analog and ADC waves to a measurement and applies the rules of the analog detail settings.
 * The functions keep no state: they work on the measurement or document passed in, and the scroll
 * functions return a new position for the caller to store. AddAnalogWaves asks ShowsAnalogChannel
 * first, so it does not add a channel twice.
 */
#include "view/ChannelWaves.h"

#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "view/CTarqoDoc.h"

#include <cerrno>
#include <cstdlib>

namespace view::channels {

bool ShowsAnalogChannel(const CRmData& data, int channel)
{
    for (const auto& w : data.m_waves)
        if (w && w->IsAnalog() && w->GetAnalogChannel() == channel)
            return true;
    return false;
}

CRmWave* AddAnalogWaves(CRmData& data, int choice)
{
    const int count = data.m_analogLayout.channelCount;
    CRmWave* last = nullptr;
    if (choice == -1) {
        // With 4 channels of which 2 is shown, this adds 1, 3 and 4; last stays null when no
        // channel was left to add.
        for (int i = 1; i <= count; ++i)
            if (!ShowsAnalogChannel(data, i))
                last = data.AddAnalogWave(i);
        return last;
    }
    if (choice < 1 || choice > count || ShowsAnalogChannel(data, choice))
        return nullptr;
    return data.AddAnalogWave(choice);
}

int AddAdcWaves(CRmData& data, const bool flags[8])
{
    int added = 0;
    for (int a = 1; a <= 8; ++a)
        if (flags[a - 1] && data.AddAdcWave(std::int16_t(a)))
            ++added;
    return added;
}

bool AdcWavesApply(const CRmData& data)
{
    return data.m_extension == ".rsh" && data.m_hx05Format == 0;
}

int ScrollAnalogGain(int p, control::ScrollCode code, int thumb)
{
    return control::ScrollVertical(control::Bar::AnalogGain, p, code, thumb);
}

int ScrollAnalogOffset(int q, control::ScrollCode code, int thumb)
{
    using control::ScrollCode;
    // A page step that would reach or pass an end is ignored, not shortened: from -89 a page up
    // gives -99, from -90 it stays, and line steps cover the rest. A dragged thumb is clamped
    // instead.
    switch (code) {
    case ScrollCode::LineUp: return q >= -99 ? q - 1 : q;
    case ScrollCode::LineDown: return q < 100 ? q + 1 : q;
    case ScrollCode::PageUp: return q >= -89 ? q - 10 : q;
    case ScrollCode::PageDown: return q < 90 ? q + 10 : q;
    case ScrollCode::ThumbPosition:
    case ScrollCode::ThumbTrack: return thumb < -100 ? -100 : (thumb > 100 ? 100 : thumb);
    case ScrollCode::Other: return q;
    }
    return q;
}

bool ParsePreampGain(const std::string& text, std::int16_t& gain)
{
    const char* s = text.c_str();
    while (*s == ' ' || *s == '\t')
        ++s;
    // The first character must be a digit because strtoull accepts a sign and would wrap "-1" to a
    // huge value.
    if (*s < '0' || *s > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(s, &end, 10);
    while (*end == ' ' || *end == '\t')
        ++end;
    if (*end != '\0')
        return false;
    // Both "40000" and a number too long for 64 bits give 32767; errno was cleared above because
    // strtoull leaves it alone on success.
    gain = std::int16_t(errno == ERANGE || v > 32767 ? 32767 : v);
    return true;
}

bool ApplyAnalogToChecked(CTarqoDoc& doc)
{
    CRmData* c = doc.GetCurrentData();
    if (!c)
        return false;
    for (const auto& d : doc.GetDataList()) {
        if (d.get() == c || d->m_selected != 1)
            continue;
        d->m_info.analogDetail = c->m_info.analogDetail;
        d->m_info.analogGain = c->m_info.analogGain;
        d->m_analogLayout.scaleDivisor = c->m_analogLayout.scaleDivisor;
        d->m_analogLayout.valueOffset = c->m_analogLayout.valueOffset;
        d->m_analogLayout.unitFlag = c->m_analogLayout.unitFlag;
        d->m_analogLayout.rangeCode = c->m_analogLayout.rangeCode;
        // Comes after the copying, so that the waves are computed from the new settings.
        d->RecomputeWaves();
    }
    return true;
}

}  // namespace view::channels
