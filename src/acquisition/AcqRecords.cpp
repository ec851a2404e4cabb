/*
 * Turns the cardiac settings and the default data name into fixed byte records and back, supplies
 * the start values of the setup and pulse records, and checks typed numbers. Both directions of
 * the cardiac record walk one field table, so a field is read from the offset it was written to.
 * The name record spells out its offsets in both of its methods, which have to change together.
 */
#include "acquisition/AcqRecords.h"

#include "platform/ByteRecord.h"

#include <array>

namespace {

// The 25 fields in record order.
std::array<std::int32_t CardiacSetup::*, 25> CardiacFields()
{
    // A field's place here is its byte offset divided by 4: trgOffset is entry 17 and lies at byte
    // 68, reserved72 is entry 18 and lies at byte 72. Swapping two entries changes the stored
    // layout without a compile error, since all the fields are int32.
    return {&CardiacSetup::plsWidth,   &CardiacSetup::s1,          &CardiacSetup::s1On,
            &CardiacSetup::s2,         &CardiacSetup::s2On,        &CardiacSetup::s3,
            &CardiacSetup::s3On,       &CardiacSetup::s4,          &CardiacSetup::s4On,
            &CardiacSetup::numS1,      &CardiacSetup::contMode,    &CardiacSetup::autoDecOn,
            &CardiacSetup::autoDecStep, &CardiacSetup::autoDecRep, &CardiacSetup::pause,
            &CardiacSetup::trgSrc,     &CardiacSetup::trgSel,      &CardiacSetup::trgOffset,
            &CardiacSetup::reserved72, &CardiacSetup::cardShutterDelay,
            &CardiacSetup::reserved80, &CardiacSetup::daqDelay,    &CardiacSetup::reserved88,
            &CardiacSetup::reserved92, &CardiacSetup::reserved96};
}

bool CheckNumeric(std::string_view text, bool allowMinus)
{
    int dots = 0, minus = 0;
    for (char c : text) {
        // Text after the first line end is not looked at, so a value that still carries its CR LF
        // passes.
        if (c == '\r' || c == '\n')
            break;
        if (c == '.')
            ++dots;
        else if (c == '-' && allowMinus)
            ++minus;
        else if (c < '0' || c > '9')
            return false;
    }
    return dots <= 2 && minus <= 1;
}

}  // namespace

void CardiacSetup::Pack(std::span<std::uint8_t> out) const
{
    const auto fields = CardiacFields();
    for (std::size_t i = 0; i < fields.size(); ++i) rec::Put<std::int32_t>(out, 4 * i, this->*fields[i]);
}

CardiacSetup CardiacSetup::Unpack(std::span<const std::uint8_t> in)
{
    CardiacSetup c;
    const auto fields = CardiacFields();
    for (std::size_t i = 0; i < fields.size(); ++i) c.*fields[i] = rec::Get<std::int32_t>(in, 4 * i);
    return c;
}

void AcqDataName::Pack(std::span<std::uint8_t> out) const
{
    // The two texts take bytes 0 to 7 and 8 to 15 and the int16 takes 16 and 17, which makes up
    // kSize.
    rec::PutChars(out, 0, 8, header);
    rec::PutChars(out, 8, 8, lastDate);
    rec::Put<std::int16_t>(out, 16, nextNo);
}

AcqDataName AcqDataName::Unpack(std::span<const std::uint8_t> in)
{
    AcqDataName n;
    n.header = rec::GetChars(in, 0, 8);
    n.lastDate = rec::GetChars(in, 8, 8);
    n.nextNo = rec::Get<std::int16_t>(in, 16);
    return n;
}

AqsSetup DefaultAqsSetup()
{
    AqsSetup s;
    s.setReserved0(15);
    s.setReserved2(4);
    s.setCameraType(0);
    s.setSampling(100);
    s.setFramesPerPage(512);
    s.setPageCount(1);
    s.setInterval(2);
    s.setAverages(1);
    s.setReserved24(100);
    s.setReserved26(1);
    s.setOffset1(50);
    s.setOffset2(50);
    s.setReserved32(100);
    s.setReserved34(1);
    s.setShutterDelay(300);
    s.setSeDelay(1);
    s.setWidth(96);
    s.setHeight(64);
    return s;
}

AqsPulseInfo DefaultAqsPulseInfo()
{
    AqsPulseInfo p;
    for (int ch : {1, 2}) {
        p.setDelay(ch, 10);
        p.setDuration(ch, 1);
        p.setCount(ch, 1);
        p.setPulseInterval(ch, 10);
        p.setUsed(ch, 1);
    }
    return p;
}

bool IsNumericText(std::string_view text) { return CheckNumeric(text, false); }
bool IsSignedNumericText(std::string_view text) { return CheckNumeric(text, true); }
