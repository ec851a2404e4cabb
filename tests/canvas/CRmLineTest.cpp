// The line object and its 64-byte record (byte layout: docs/FORMATS.md).
#include "canvas/CRmLine.h"

#include "canvas/CanvasSize.h"
#include "platform/ByteRecord.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <array>

namespace {

class CRmLineTest : public ::testing::Test {
protected:
    // The canvas size is shared state outside the fixture, and the MoveTo test below changes it to
    // 500 x 300, so it is set again before each test. The expected 974 and 2350 there rest on 1024
    // and 2400.
    void SetUp() override { canvas::SetCanvasSize(QSize(1024, 2400)); }
};

TEST_F(CRmLineTest, NewLineIsBlackSolidWidthOneWithoutArrows)
{
    CRmLine line(QPoint(1, 2), QPoint(3, 4));
    EXPECT_EQ(line.GetStart(), QPoint(1, 2));
    EXPECT_EQ(line.GetEnd(), QPoint(3, 4));
    EXPECT_EQ(line.GetColor(), 0u);
    EXPECT_EQ(line.GetPenStyle(), LINE_PEN_SOLID);
    EXPECT_EQ(line.GetLineWidth(), 1);
    EXPECT_EQ(line.GetArrows(), 0);
    // A line made without points has width 0, where the two-point constructor gives 1.
    CRmLine empty;
    EXPECT_EQ(empty.GetLineWidth(), 0);
}

TEST_F(CRmLineTest, RecordIsPackedAtItsOffsetsWithZeroReserve)
{
    // The negative coordinates show that the fields are signed, and 70000 does not fit into 16
    // bits, so a narrower field would fail here.
    CRmLine line(QPoint(-3, 70000), QPoint(110, -10));
    line.SetColor(0x00332211);  // red 0x11, green 0x22, blue 0x33
    line.SetPenStyle(LINE_PEN_DOT);
    line.SetLineWidth(4);
    line.SetArrows(3);
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    ASSERT_TRUE(line.WriteRecord(buf));
    const QByteArray bytes = buf.data();
    ASSERT_EQ(bytes.size(), 64);
    std::span<const std::uint8_t> b(reinterpret_cast<const std::uint8_t*>(bytes.constData()), 64);
    EXPECT_EQ(rec::Get<std::int32_t>(b, 0), -3);
    EXPECT_EQ(rec::Get<std::int32_t>(b, 4), 70000);
    EXPECT_EQ(rec::Get<std::int32_t>(b, 8), 110);
    EXPECT_EQ(rec::Get<std::int32_t>(b, 12), -10);
    // Red comes first because the colour value is 0x00BBGGRR and is stored little-endian:
    // 0x00332211 becomes the bytes 11 22 33 00.
    EXPECT_EQ(b[16], 0x11);
    EXPECT_EQ(b[17], 0x22);
    EXPECT_EQ(b[18], 0x33);
    EXPECT_EQ(b[19], 0x00);
    EXPECT_EQ(rec::Get<std::int32_t>(b, 20), 2);
    EXPECT_EQ(rec::Get<std::int32_t>(b, 24), 4);
    EXPECT_EQ(rec::Get<std::int32_t>(b, 28), 3);
    for (std::size_t k = 32; k < 64; ++k) EXPECT_EQ(b[k], 0) << "reserved byte " << k;
}

TEST_F(CRmLineTest, ReadRecordTakesFieldsAsStoredAndIgnoresReserve)
{
    std::array<std::uint8_t, 64> bytes{};
    bytes.fill(0xAB);                        // reserved garbage must not matter
    rec::Put<std::int32_t>(bytes, 0, 5000);  // beyond the canvas: not clamped
    rec::Put<std::int32_t>(bytes, 4, 6);
    rec::Put<std::int32_t>(bytes, 8, 7);
    rec::Put<std::int32_t>(bytes, 12, 8);
    rec::Put<std::uint32_t>(bytes, 16, 0x0000FF00);
    rec::Put<std::int32_t>(bytes, 20, 1);
    rec::Put<std::int32_t>(bytes, 24, 9);
    rec::Put<std::int32_t>(bytes, 28, 2);
    QBuffer buf;
    buf.setData(reinterpret_cast<const char*>(bytes.data()), 64);
    buf.open(QIODevice::ReadOnly);
    CRmLine line;
    ASSERT_TRUE(line.ReadRecord(buf));
    EXPECT_EQ(line.GetStart(), QPoint(5000, 6));
    EXPECT_EQ(line.GetEnd(), QPoint(7, 8));
    EXPECT_EQ(line.GetColor(), 0x0000FF00u);
    EXPECT_EQ(line.GetPenStyle(), 1);
    EXPECT_EQ(line.GetLineWidth(), 9);
    EXPECT_EQ(line.GetArrows(), 2);

    // The same through the byte reader, and the record written back has a
    // zero reserve.
    rec::ByteReader reader(bytes);
    CRmLine again;
    ASSERT_TRUE(again.ReadRecord(reader));
    rec::ByteWriter writer;
    again.WriteRecord(writer);
    ASSERT_EQ(writer.Bytes().size(), 64u);
    // The eight fields fill bytes 0 to 31 and come back unchanged, while the 0xAB filling of bytes
    // 32 to 63 must not be carried into the new record.
    for (std::size_t k = 0; k < 32; ++k) EXPECT_EQ(writer.Bytes()[k], bytes[k]);
    for (std::size_t k = 32; k < 64; ++k) EXPECT_EQ(writer.Bytes()[k], 0);
}

TEST_F(CRmLineTest, ShortReadFailsAndLeavesTheLine)
{
    CRmLine line(QPoint(1, 1), QPoint(2, 2));
    QBuffer buf;
    // One byte short of a record. With each byte 1, a coordinate taken from this buffer would read
    // 0x01010101 and show up in the getters below.
    buf.setData(QByteArray(63, '\x01'));
    buf.open(QIODevice::ReadOnly);
    EXPECT_FALSE(line.ReadRecord(buf));
    // Ten bytes hold the whole start point and a part of the end point, so the length has to be
    // checked before the first field is assigned.
    std::array<std::uint8_t, 10> few{};
    rec::ByteReader reader(few);
    EXPECT_FALSE(line.ReadRecord(reader));
    EXPECT_EQ(line.GetStart(), QPoint(1, 1));
    EXPECT_EQ(line.GetEnd(), QPoint(2, 2));
    EXPECT_EQ(line.GetLineWidth(), 1);
}

TEST_F(CRmLineTest, ArrowHeadArms)
{
    struct Case {
        QPoint tip, tail, arm1, arm2;
    };
    // Each arm ends 14 pixels back from the tip and 3 to the side: tip (110, 10) pointing right
    // gives x = 96 and y = 7 or 13. The order of the arms counts too. On horizontal lines it flips
    // with the direction, on vertical ones arm1 has the smaller x both ways.
    const Case cases[] = {
        {{110, 10}, {10, 10}, {96, 7}, {96, 13}},  // head at the end, pointing right
        {{0, 0}, {0, 100}, {-3, 14}, {3, 14}},     // head at the start, pointing up
        {{10, 10}, {110, 10}, {24, 13}, {24, 7}},  // pointing left
        {{0, 100}, {0, 0}, {-3, 86}, {3, 86}},     // pointing down
    };
    for (const Case& c : cases) {
        QPoint a1, a2;
        ASSERT_TRUE(CRmLine::ArrowHeadArms(c.tip, c.tail, a1, a2));
        EXPECT_EQ(a1, c.arm1) << c.tip.x() << "," << c.tip.y();
        EXPECT_EQ(a2, c.arm2) << c.tip.x() << "," << c.tip.y();
    }
    QPoint a1, a2;
    // Equal points give no direction to draw along, which is reported by the return value.
    EXPECT_FALSE(CRmLine::ArrowHeadArms(QPoint(5, 5), QPoint(5, 5), a1, a2));
}

TEST_F(CRmLineTest, MoveToKeepsLengthAndStaysInsideTheCanvas)
{
    struct Case {
        QPoint to, start, end;
    };
    // The start is corrected per axis: a value at or past the canvas size becomes the size minus
    // 50, so 1031 gives 974 and 2400 gives 2350, while 1023 stays. The end follows by the old
    // offset (50, 20) and may lie outside, as 1073 does.
    const Case cases[] = {
        {{100, 200}, {100, 200}, {150, 220}},
        {{1024 + 7, 40}, {974, 40}, {1024, 60}},
        {{1023, 2400}, {1023, 2350}, {1073, 2370}},
        {{-20, -30}, {-20, -30}, {30, -10}},  // negative values are not corrected
    };
    for (const Case& c : cases) {
        CRmLine line(QPoint(10, 10), QPoint(60, 30));
        line.MoveTo(c.to);
        EXPECT_EQ(line.GetStart(), c.start);
        EXPECT_EQ(line.GetEnd(), c.end);
    }
    // The limit follows the canvas size in force at the call: 500 becomes 450, and 299 is still
    // below 300.
    canvas::SetCanvasSize(QSize(500, 300));
    CRmLine line(QPoint(10, 10), QPoint(60, 30));
    line.MoveTo(QPoint(500, 299));
    EXPECT_EQ(line.GetStart(), QPoint(450, 299));
}

TEST_F(CRmLineTest, RectSpansBothPointsWithMargin)
{
    // The points are given right to left, so the rectangle has to sort x by itself. The margin is
    // 5 on each side: 10 - 5 = 5 and 60 + 5 = 65.
    CRmLine line(QPoint(60, 30), QPoint(10, 50));
    const QRect r = line.GetRect();
    EXPECT_EQ(r.left(), 5);
    EXPECT_EQ(r.top(), 25);
    // Left plus width is compared because QRect::right() is one less than that sum.
    EXPECT_EQ(r.left() + r.width(), 65);
    EXPECT_EQ(r.top() + r.height(), 55);
}

}  // namespace
