/*
 * Checks the byte layout of binary records and the bounds of access to them. Values are put at
 * explicit offsets and compared with a byte table written by hand, so a mistake shared by Put and
 * Get cannot hide. The sequential writer and reader are then checked against each other, including
 * where the reader stands after a failed read.
 */
#include "platform/ByteRecord.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace rec;

TEST(ByteRecord, FieldsLandAtTheirOffsetsLittleEndian)
{
    std::array<std::uint8_t, 40> buf{};
    // The fields are packed without gaps, so most start at unaligned offsets: the 4-byte integer
    // at 3, the 8-byte one at 7, the double at 19.
    Put<std::int8_t>(buf, 0, -2);
    Put<std::uint16_t>(buf, 1, 0x1234);
    Put<std::int32_t>(buf, 3, -2);
    Put<std::int64_t>(buf, 7, 0x0102030405060708LL);
    Put<float>(buf, 15, 1.5f);
    Put<double>(buf, 19, -0.25);
    PutChars(buf, 27, 6, "abc");

    const std::array<std::uint8_t, 33> expect{
        0xFE, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x08, 0x07, 0x06, 0x05,
        0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0xD0, 0xBF, 'a',  'b',  'c',  0,    0,    0};
    for (std::size_t i = 0; i < expect.size(); ++i)
        EXPECT_EQ(buf[i], expect[i]) << "byte " << i;

    EXPECT_EQ(Get<std::int8_t>(buf, 0), -2);
    EXPECT_EQ(Get<std::uint16_t>(buf, 1), 0x1234);
    // The same bytes may be read as another type of equal width; only the interpretation of the
    // top bit differs, as with -2 and 0xFFFFFFFE below.
    EXPECT_EQ(Get<std::int16_t>(buf, 1), 0x1234);
    EXPECT_EQ(Get<std::int32_t>(buf, 3), -2);
    EXPECT_EQ(Get<std::uint32_t>(buf, 3), 0xFFFFFFFEu);
    EXPECT_EQ(Get<std::int64_t>(buf, 7), 0x0102030405060708LL);
    EXPECT_EQ(Get<float>(buf, 15), 1.5f);
    EXPECT_EQ(Get<double>(buf, 19), -0.25);
    EXPECT_EQ(GetChars(buf, 27, 6), "abc");
}

TEST(ByteRecord, CharFieldsCutAndTerminate)
{
    std::array<std::uint8_t, 8> buf;
    // A non-zero fill shows what PutChars touches: the field is bytes 2 to 5, and its neighbours 1
    // and 6 must keep 0xCD.
    buf.fill(0xCD);
    PutChars(buf, 2, 4, "abcdef");  // 3 characters and a NUL
    EXPECT_EQ(buf[1], 0xCD);
    EXPECT_EQ(buf[5], 0);
    EXPECT_EQ(buf[6], 0xCD);
    EXPECT_EQ(GetChars(buf, 2, 4), "abc");
    // A field without NUL yields all its bytes and no more.
    std::array<std::uint8_t, 4> full{'w', 'x', 'y', 'z'};
    EXPECT_EQ(GetChars(full, 0, 4), "wxyz");
    EXPECT_EQ(GetChars(full, 1, 2), "xy");
}

TEST(ByteRecord, AccessOutsideTheBufferThrows)
{
    std::array<std::uint8_t, 8> buf{};
    EXPECT_NO_THROW(Put<std::int64_t>(buf, 0, 1));
    // The end of the access counts, not just its start: 5 + 4 = 9 is past 8.
    EXPECT_THROW(Put<std::int32_t>(buf, 5, 1), std::out_of_range);
    EXPECT_THROW(Get<std::int16_t>(buf, 7), std::out_of_range);
    EXPECT_THROW(Get<std::int8_t>(buf, 8), std::out_of_range);
    // Adding the size to this offset wraps round to 0, so a check of the form offset + size <=
    // length would let it through.
    EXPECT_THROW(Get<std::int8_t>(buf, std::size_t(-1)), std::out_of_range);
    EXPECT_THROW(GetChars(buf, 4, 5), std::out_of_range);
    // The field's width is what must fit, even when the text is shorter.
    EXPECT_THROW(PutChars(buf, 0, 9, "x"), std::out_of_range);
    std::array<std::uint8_t, 3> out{};
    EXPECT_THROW(GetBytes(buf, 6, out), std::out_of_range);
}

TEST(ByteRecord, SequentialWriterAndReaderAgree)
{
    ByteWriter w;
    w.Write<std::uint8_t>(0xFF);
    w.Write<std::uint16_t>(300);
    w.Write<float>(-3.0f);
    const std::array<std::uint8_t, 2> raw{9, 8};
    w.WriteBytes(raw);
    // 1 + 2 + 4 + 2 bytes: the writer adds no padding.
    ASSERT_EQ(w.Bytes().size(), 9u);

    ByteReader r(w.Bytes());
    EXPECT_EQ(r.Read<std::uint8_t>(), 0xFF);
    EXPECT_EQ(r.Read<std::uint16_t>(), 300);
    EXPECT_EQ(r.Read<float>(), -3.0f);
    std::array<std::uint8_t, 2> back{};
    r.ReadBytes(back);
    EXPECT_EQ(back, raw);
    EXPECT_EQ(r.Remaining(), 0u);
    EXPECT_THROW(r.Read<std::uint8_t>(), std::out_of_range);

    // A view of the next bytes: the bytes themselves, the position moved on,
    // nothing moved when fewer remain.
    ByteReader v(w.Bytes());
    v.Read<std::uint8_t>();
    const std::span<const std::uint8_t> view = v.ReadSpan(2);
    // The same address means the view is no copy, so it is valid only while the writer's bytes
    // stay in place.
    EXPECT_EQ(view.data(), w.Bytes().data() + 1);
    EXPECT_EQ(view.size(), 2u);
    EXPECT_EQ(v.Position(), 3u);
    // At position 3 of 9, six bytes remain: seven must fail, and exactly six must still succeed
    // afterwards.
    EXPECT_THROW(v.ReadSpan(7), std::out_of_range);
    EXPECT_EQ(v.Position(), 3u);
    EXPECT_EQ(v.ReadSpan(6).size(), 6u);
    EXPECT_EQ(v.Remaining(), 0u);
}
