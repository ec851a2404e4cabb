// The CMsg record: archive strings, field order and offsets, reading back,
// and which records a measurement sends.
#include "data/CMsg.h"

#include "data/CRmData.h"
#include "platform/ByteRecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes ints so the byte lists can be written as plain hex values; each one is cut to its low 8
// bits.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> list)
{
    std::vector<std::uint8_t> v;
    for (int b : list) v.push_back(std::uint8_t(b));
    return v;
}

// Runs one string through a fresh writer, so index 0 of the result is the first byte of the length
// prefix and the text follows the prefix directly.
std::vector<std::uint8_t> ArchiveBytes(const std::string& s)
{
    rec::ByteWriter w;
    WriteArchiveString(w, s);
    return w.Take();
}

}  // namespace

// Pins where the length prefix changes its width. Up to 254 it is one byte, from 255 to 0xFFFD it
// is FF and a 16-bit little-endian count, and from 0xFFFE on it is FF FF FF and a 32-bit count.
// 0xFFFE must already take the long form: in 16 bits it would be written FF FE FF, which is the
// marker of the two-byte text form read in the next test.
TEST(ArchiveString, LengthPrefixes)
{
    struct Case {
        std::size_t length;
        std::vector<std::uint8_t> prefix;
    };
    // Each width is tested on both sides of its limit. For example 256 is 0x0100, so its prefix is
    // FF 00 01, low byte first.
    const Case cases[] = {
        {0, Bytes({0x00})},
        {1, Bytes({0x01})},
        {254, Bytes({0xFE})},
        {255, Bytes({0xFF, 0xFF, 0x00})},
        {256, Bytes({0xFF, 0x00, 0x01})},
        {0xFFFD, Bytes({0xFF, 0xFD, 0xFF})},
        {0xFFFE, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        {0xFFFF, Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00})},
        {0x10000, Bytes({0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'a');
        // The letters cycle so that a dropped or shifted byte changes the text; a run of one
        // letter would hide it.
        for (std::size_t i = 0; i < text.size(); ++i) text[i] = char('a' + i % 26);
        const std::vector<std::uint8_t> bytes = ArchiveBytes(text);
        ASSERT_EQ(bytes.size(), c.prefix.size() + c.length);
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(),
                                            bytes.begin() + std::ptrdiff_t(c.prefix.size())),
                  c.prefix);
        EXPECT_EQ(std::string(bytes.begin() + std::ptrdiff_t(c.prefix.size()), bytes.end()), text);

        // The position is both input and output: reading starts at it and leaves it behind the
        // string, here at the end of the buffer.
        std::size_t pos = 0;
        std::string back;
        ASSERT_EQ(ReadArchiveString(bytes, pos, back), ArchiveRead::Ok);
        EXPECT_EQ(pos, bytes.size());
        EXPECT_EQ(back, text);
        // Cut anywhere inside: more bytes are needed and nothing moves.
        for (std::size_t cut : {std::size_t(0), c.prefix.size() - 1, bytes.size() - 1}) {
            if (cut >= bytes.size())
                continue;
            // For 255 characters the cuts keep 0, 2 and 257 bytes: nothing, half of the 16-bit
            // count, and a text one byte short.
            std::size_t p = 0;
            std::string ignored;
            EXPECT_EQ(ReadArchiveString({bytes.data(), cut}, p, ignored), ArchiveRead::NeedMore);
            // The position must stay where it was, so that a caller can try again from the same
            // place once more bytes have come.
            EXPECT_EQ(p, 0u);
        }
    }
}

// After the marker the second prefix counts UTF-16 units, not bytes: 3 units take 6 bytes. The
// reader gives the text back as UTF-8, so 0x00FC becomes C3 BC and 0x5C71 becomes E5 B1 B1.
TEST(ArchiveString, ReadsTheTwoByteForm)
{
    // FF FE FF, then a second prefix, then UTF-16LE: "Aü山".
    const auto bytes = Bytes({0xFF, 0xFE, 0xFF, 0x03, 0x41, 0x00, 0xFC, 0x00, 0x71, 0x5C, 0x99});
    std::size_t pos = 0;
    std::string text;
    ASSERT_EQ(ReadArchiveString(bytes, pos, text), ArchiveRead::Ok);
    EXPECT_EQ(text, "A\xC3\xBC\xE5\xB1\xB1");
    // Marker 3, prefix 1 and text 6 make 10 of the 11 bytes; the trailing 0x99 belongs to whatever
    // comes next and must not be consumed.
    EXPECT_EQ(pos, bytes.size() - 1);

    // With a 16-bit second prefix (300 characters).
    std::vector<std::uint8_t> wide = Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01});
    for (int i = 0; i < 300; ++i) {
        wide.push_back('w');
        wide.push_back(0);
    }
    pos = 0;
    ASSERT_EQ(ReadArchiveString(wide, pos, text), ArchiveRead::Ok);
    EXPECT_EQ(text, std::string(300, 'w'));
    pos = 0;
    // Without its last byte the text holds 299 whole units and one half, which must count as
    // incomplete although the missing byte is only a zero.
    wide.pop_back();
    EXPECT_EQ(ReadArchiveString(wide, pos, text), ArchiveRead::NeedMore);
}

// Fixes the byte layout that sender and receiver share. Three numbers fill bytes 0 to 9, then come
// two prefixed paths, two info blocks of 624 bytes, two geometry blocks of 72 bytes and the
// overlay path. Everything behind the first path moves with the string lengths, so the later
// offsets are given relative to the first info block.
TEST(CMsgRecord, FieldOrderAndOffsets)
{
    CMsg m;
    m.m_dataPath = "/data/a.gsd";                // 11 bytes
    m.m_colorTablePath = std::string(300, 'c');  // 3-byte prefix
    m.m_overlayPicturePath = "pic.bmp";
    m.m_info1.title = "one";
    m.m_info1.zoom = -2;
    // Stands in for a partner measurement. The test only needs an aligned address that is not
    // null, since the record shows a partner as 1 or 0 and not as an address.
    alignas(8) static char partner[8];
    m.m_info1.mergePartner = reinterpret_cast<CRmData*>(partner);
    m.m_info2.title = "two";
    m.m_geometry1.width = 256;
    m.m_geometry2.frameCount = 999;
    const std::vector<std::uint8_t> b = m.Serialize();

    EXPECT_EQ(rec::Get<std::uint16_t>(b, 0), 0);
    EXPECT_EQ(rec::Get<std::int32_t>(b, 2), 1);
    EXPECT_EQ(rec::Get<std::int32_t>(b, 6), 0);
    EXPECT_EQ(b[10], 11);
    EXPECT_EQ(std::string(b.begin() + 11, b.begin() + 22), "/data/a.gsd");
    EXPECT_EQ(b[22], 0xFF);
    EXPECT_EQ(rec::Get<std::uint16_t>(b, 23), 300);
    // The first path ends at 10 + 1 + 11 = 22, the 3-byte prefix of the second at 25, and its 300
    // characters put the info block at 325.
    const std::size_t info1 = 25 + 300;
    EXPECT_EQ(rec::GetChars(b, info1, 80), "one");
    EXPECT_EQ(rec::Get<std::int32_t>(b, info1 + 516), -2);
    EXPECT_EQ(rec::Get<std::uint32_t>(b, info1 + 436), 1u);  // partner set
    EXPECT_EQ(rec::GetChars(b, info1 + 624, 80), "two");
    EXPECT_EQ(rec::Get<std::uint32_t>(b, info1 + 624 + 436), 0u);
    EXPECT_EQ(rec::Get<std::int16_t>(b, info1 + 1248), 256);
    EXPECT_EQ(rec::Get<std::uint16_t>(b, info1 + 1320 + 12), 999);
    EXPECT_EQ(b[info1 + 1392], 7);
    EXPECT_EQ(std::string(b.begin() + std::ptrdiff_t(info1 + 1393), b.end()), "pic.bmp");

    // Read back, and a second message on the same stream.
    std::vector<std::uint8_t> stream = b;
    // A second message directly behind the first shows that reading stops at the end of one
    // message and reports how many bytes it took.
    CMsg second;
    second.m_dataPath = "x";
    const auto sb = second.Serialize();
    stream.insert(stream.end(), sb.begin(), sb.end());
    CMsg r;
    std::size_t used = 0;
    ASSERT_EQ(CMsg::Deserialize(stream, r, used), ArchiveRead::Ok);
    EXPECT_EQ(used, b.size());
    EXPECT_EQ(r.m_dataPath, m.m_dataPath);
    EXPECT_EQ(r.m_colorTablePath, m.m_colorTablePath);
    EXPECT_EQ(r.m_overlayPicturePath, m.m_overlayPicturePath);
    EXPECT_EQ(r.m_info1Partner, 1u);
    EXPECT_EQ(r.m_info2Partner, 0u);
    // A pointer means nothing to the receiver, so it comes back null; whether the sender had a
    // partner is told by m_info1Partner alone.
    EXPECT_EQ(r.m_info1.mergePartner, nullptr);
    EXPECT_EQ(r.m_info1.zoom, -2);
    EXPECT_EQ(r.m_geometry2.frameCount, 999);
    CMsg r2;
    std::size_t used2 = 0;
    ASSERT_EQ(CMsg::Deserialize({stream.data() + used, stream.size() - used}, r2, used2),
              ArchiveRead::Ok);
    EXPECT_EQ(r2.m_dataPath, "x");
    EXPECT_EQ(used + used2, stream.size());
    // A stream that ends inside a message is not a message.
    for (std::size_t cut : {std::size_t(5), std::size_t(24), info1 + 100, b.size() - 1}) {
        // The cuts fall inside the leading numbers, between the two length bytes of the second
        // path, inside the first info block, and one byte before the end of the overlay path.
        CMsg t;
        std::size_t u = 0;
        EXPECT_EQ(CMsg::Deserialize({b.data(), cut}, t, u), ArchiveRead::NeedMore) << cut;
    }
}

// The second info and geometry come from the partner when there is one and either the merge
// display is on or the image source is 1. Otherwise they repeat the measurement's own. The picture
// path is sent only for image source 2, and only when the partner is not sent.
TEST(CMsgRecord, WhatAMeasurementSends)
{
    CRmData partner("/data/partner.gsd");
    partner.m_info.title = "partner";
    partner.m_geometry.width = 77;
    struct Case {
        const char* name;
        std::uint8_t mergeOn;
        std::int16_t imageSource;
        bool withPartner;
        const char* picture;
        bool partnerSent;
        const char* overlay;
    };
    const Case cases[] = {
        {"merge display", 1, 0, true, "", true, ""},
        {"partner's background", 0, 1, true, "", true, ""},
        {"merge flag without partner", 1, 0, false, "", false, ""},
        {"picture file", 0, 2, false, "/pics/under.bmp", false, "/pics/under.bmp"},
        {"picture source without picture", 0, 2, false, "", false, ""},
        {"picture source with partner", 0, 2, true, "/pics/under.bmp", false, "/pics/under.bmp"},
        {"merge display wins over picture", 1, 2, true, "/pics/under.bmp", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRmData data("/data/run/a.gsd");
        data.m_info.title = "own";
        data.m_geometry.width = 33;
        data.m_info.mergeOn = c.mergeOn;
        data.m_info.imageSource = c.imageSource;
        data.m_info.mergePartner = c.withPartner ? &partner : nullptr;
        data.m_backgroundPicturePath = c.picture;
        const CMsg m = CMsg::ForMeasurement(data, "/setup/color.csv");
        EXPECT_EQ(m.m_dataPath, "/data/run/a.gsd");
        EXPECT_EQ(m.m_colorTablePath, "/setup/color.csv");
        EXPECT_EQ(m.m_reserved1, 1);
        EXPECT_EQ(m.m_reserved2, 0);
        EXPECT_EQ(m.m_close, 0);
        EXPECT_EQ(m.m_info1.title, "own");
        EXPECT_EQ(m.m_geometry1.width, 33);
        // The titles and the widths 33 and 77 tell the two measurements apart, so a block taken
        // from the wrong one is noticed.
        EXPECT_EQ(m.m_info2.title, c.partnerSent ? "partner" : "own");
        EXPECT_EQ(m.m_geometry2.width, c.partnerSent ? 77 : 33);
        EXPECT_EQ(m.m_overlayPicturePath, c.overlay);
        const auto bytes = m.Serialize();
        CMsg back;
        std::size_t used = 0;
        ASSERT_EQ(CMsg::Deserialize(bytes, back, used), ArchiveRead::Ok);
        EXPECT_EQ(back.m_info1Partner, c.withPartner ? 1u : 0u);
        // The second flag belongs to whichever info was sent second. The partner has no partner of
        // its own and gives 0, while a repeat of the own info carries the own flag again.
        EXPECT_EQ(back.m_info2Partner, c.withPartner && !c.partnerSent ? 1u : 0u);
        // The partner outlives this loop pass and serves the next case, so the link is cut before
        // data is destroyed.
        data.m_info.mergePartner = nullptr;
    }
}
