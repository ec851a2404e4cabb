/*
 * Builds the message for a measurement, turns it into bytes and reads it back.
 * CMsg::ForMeasurement fills the fields from live measurement data, Serialize appends them to a
 * byte writer in wire order, and Deserialize walks the same order with a position that each read
 * moves forward. No total length or field tag is sent, so the two functions must change together.
 * Strings go through WriteArchiveString and ReadArchiveString, whose length prefixes grow in
 * steps. Incomplete input gives NeedMore, and the caller can try again once it holds more bytes.
 */
#include "data/CMsg.h"

#include "data/CRmData.h"
#include "data/FrameStorePublish.h"
#include "platform/ByteRecord.h"

#include <QString>

#include <limits>

namespace {

// Each wider form starts with the all-ones marker of the narrower one, so a length equal to a
// marker must move up a step. 254 is written as FE, 255 as FF FF 00.
void WriteLength(rec::ByteWriter& out, std::uint64_t n)
{
    if (n < 0xFF) {
        out.Write<std::uint8_t>(std::uint8_t(n));
        return;
    }
    out.Write<std::uint8_t>(0xFF);
    // The limit is 0xFFFE, not 0xFFFF, because a reader takes that value as the mark of two-byte
    // characters. 65533 gives FF FD FF, while 65534 gives FF FF FF FE FF 00 00.
    if (n < 0xFFFE) {
        out.Write<std::uint16_t>(std::uint16_t(n));
        return;
    }
    out.Write<std::uint16_t>(0xFFFF);
    if (n < 0xFFFFFFFFull) {
        out.Write<std::uint32_t>(std::uint32_t(n));
        return;
    }
    out.Write<std::uint32_t>(0xFFFFFFFFu);
    out.Write<std::uint64_t>(n);
}

// Reads a length prefix; `wide` is set when the two-byte marker was met.
bool ReadLength(std::span<const std::uint8_t> b, std::size_t& pos, std::uint64_t& n, bool& wide)
{
    // The subtraction is unsigned, so pos must never exceed b.size(). Comparing what is left also
    // avoids the overflow that pos + k could have.
    auto have = [&](std::size_t k) { return b.size() - pos >= k; };
    wide = false;
    if (!have(1))
        return false;
    std::uint8_t b8 = b[pos++];
    if (b8 < 0xFF) {
        n = b8;
        return true;
    }
    if (!have(2))
        return false;
    std::uint16_t w = rec::Get<std::uint16_t>(b, pos);
    pos += 2;
    // FF FE FF 03 sets wide and gives n = 3, so six bytes of text follow. The marker is looked for
    // only once: after it, 0xFFFE is an ordinary length.
    if (w == 0xFFFE) {
        // Two-byte characters follow; then a second prefix.
        wide = true;
        if (!have(1))
            return false;
        b8 = b[pos++];
        if (b8 < 0xFF) {
            n = b8;
            return true;
        }
        if (!have(2))
            return false;
        w = rec::Get<std::uint16_t>(b, pos);
        pos += 2;
    }
    if (w < 0xFFFF) {
        n = w;
        return true;
    }
    if (!have(4))
        return false;
    const std::uint32_t d = rec::Get<std::uint32_t>(b, pos);
    pos += 4;
    if (d < 0xFFFFFFFFu) {
        n = d;
        return true;
    }
    if (!have(8))
        return false;
    n = rec::Get<std::uint64_t>(b, pos);
    pos += 8;
    return true;
}

// On success out is a view into b, not a copy, so it is valid only as long as those bytes are. On
// failure pos and out stay as they were.
bool ReadFixed(std::span<const std::uint8_t> b, std::size_t& pos, std::size_t n,
               std::span<const std::uint8_t>& out)
{
    if (b.size() - pos < n)
        return false;
    out = b.subspan(pos, n);
    pos += n;
    return true;
}

}  // namespace

void WriteArchiveString(rec::ByteWriter& out, std::string_view text)
{
    WriteLength(out, text.size());
    out.WriteBytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

ArchiveRead ReadArchiveString(std::span<const std::uint8_t> bytes, std::size_t& pos,
                              std::string& out, std::size_t maxLength)
{
    // Works on a copy of the position, so that every early return leaves the caller's pos at the
    // start of the string.
    std::size_t p = pos;
    std::uint64_t n = 0;
    bool wide = false;
    if (!ReadLength(bytes, p, n, wide))
        return ArchiveRead::NeedMore;
    // Tested before the bytes are counted, so an oversized string is refused at once instead of
    // asking for more. For wide text n counts UTF-16 units, so the UTF-8 result can have more
    // bytes than maxLength.
    if (n > maxLength)
        return ArchiveRead::TooLong;
    const std::uint64_t left = bytes.size() - p;
    // Halving left instead of doubling n keeps a huge announced length from overflowing. With 7
    // bytes left, 3 wide characters fit and 4 need more.
    if (wide ? (n > left / 2) : (n > left))
        return ArchiveRead::NeedMore;
    if (wide) {
        std::u16string u(std::size_t(n), u'\0');
        for (std::size_t i = 0; i < u.size(); ++i)
            u[i] = char16_t(rec::Get<std::uint16_t>(bytes, p + 2 * i));
        out = QString::fromUtf16(u.data(), qsizetype(u.size())).toStdString();
        p += std::size_t(n) * 2;
    } else {
        out.assign(reinterpret_cast<const char*>(bytes.data() + p), std::size_t(n));
        p += std::size_t(n);
    }
    pos = p;
    return ArchiveRead::Ok;
}

CMsg CMsg::ForMeasurement(const CRmData& data, const std::string& colorTableFile)
{
    // The receiver opens the frame stores by the names the message carries.
    rm::PublishFrameStore(data);
    CMsg m;
    m.m_reserved1 = 1;
    m.m_reserved2 = 0;
    m.m_dataPath = data.GetPath();
    m.m_colorTablePath = colorTableFile;
    m.m_info1 = data.m_info;
    m.m_geometry1 = data.m_geometry;
    const CRmData* partner = data.m_info.mergePartner;
    // A partner alone is not enough: without merge display or imageSource 1, the second pair
    // repeats the measurement's own records.
    if (partner && (data.m_info.mergeOn || data.m_info.imageSource == 1)) {
        rm::PublishFrameStore(*partner);
        m.m_info2 = partner->m_info;
        m.m_geometry2 = partner->m_geometry;
    } else {
        // Reached only when the partner's records are not used, so a merged display sends an empty
        // overlay path even with imageSource 2.
        if (data.m_info.imageSource == 2 && !data.m_backgroundPicturePath.empty())
            m.m_overlayPicturePath = data.m_backgroundPicturePath;
        m.m_info2 = data.m_info;
        m.m_geometry2 = data.m_geometry;
    }
    return m;
}

void CMsg::Serialize(rec::ByteWriter& out) const
{
    out.Write<std::uint16_t>(m_close);
    out.Write<std::int32_t>(m_reserved1);
    out.Write<std::int32_t>(m_reserved2);
    WriteArchiveString(out, m_dataPath);
    WriteArchiveString(out, m_colorTablePath);
    std::vector<std::uint8_t> info(RmInfoBlock::kSize);
    // The pointer itself would mean nothing to the receiver, so only 1 or 0 is passed for the
    // slot.
    m_info1.Pack(info, m_info1.mergePartner ? 1u : 0u);
    out.WriteBytes(info);
    m_info2.Pack(info, m_info2.mergePartner ? 1u : 0u);
    out.WriteBytes(info);
    std::vector<std::uint8_t> geometry(RmGeometry::kSize);
    m_geometry1.Pack(geometry);
    out.WriteBytes(geometry);
    m_geometry2.Pack(geometry);
    out.WriteBytes(geometry);
    WriteArchiveString(out, m_overlayPicturePath);
}

std::vector<std::uint8_t> CMsg::Serialize() const
{
    rec::ByteWriter out;
    Serialize(out);
    return out.Take();
}

ArchiveRead CMsg::Deserialize(std::span<const std::uint8_t> bytes, CMsg& msg, std::size_t& consumed,
                              std::size_t maxString)
{
    constexpr std::size_t kPartnerSlot = 436;
    CMsg m;
    std::size_t pos = 0;
    std::span<const std::uint8_t> f;
    // 10 bytes are the uint16 and the two int32 values, read below at offsets 0, 2 and 6. With
    // three empty strings a whole message takes 10 + 3 + 2 x 624 + 2 x 72 = 1405 bytes.
    if (!ReadFixed(bytes, pos, 10, f))
        return ArchiveRead::NeedMore;
    m.m_close = rec::Get<std::uint16_t>(f, 0);
    m.m_reserved1 = rec::Get<std::int32_t>(f, 2);
    m.m_reserved2 = rec::Get<std::int32_t>(f, 6);
    for (std::string* s : {&m.m_dataPath, &m.m_colorTablePath})
        if (const ArchiveRead r = ReadArchiveString(bytes, pos, *s, maxString); r != ArchiveRead::Ok)
            return r;
    if (!ReadFixed(bytes, pos, RmInfoBlock::kSize, f))
        return ArchiveRead::NeedMore;
    m.m_info1 = RmInfoBlock::Unpack(f);
    m.m_info1Partner = rec::Get<std::uint32_t>(f, kPartnerSlot);
    if (!ReadFixed(bytes, pos, RmInfoBlock::kSize, f))
        return ArchiveRead::NeedMore;
    m.m_info2 = RmInfoBlock::Unpack(f);
    m.m_info2Partner = rec::Get<std::uint32_t>(f, kPartnerSlot);
    if (!ReadFixed(bytes, pos, RmGeometry::kSize, f))
        return ArchiveRead::NeedMore;
    m.m_geometry1 = RmGeometry::Unpack(f);
    if (!ReadFixed(bytes, pos, RmGeometry::kSize, f))
        return ArchiveRead::NeedMore;
    m.m_geometry2 = RmGeometry::Unpack(f);
    if (const ArchiveRead r = ReadArchiveString(bytes, pos, m.m_overlayPicturePath, maxString);
        r != ArchiveRead::Ok)
        return r;
    // msg and consumed are set only here, after the last field was read, so a NeedMore or TooLong
    // result leaves both untouched. Bytes beyond consumed belong to the next message.
    msg = std::move(m);
    consumed = pos;
    return ArchiveRead::Ok;
}
