/*
 * Checks how a text object splits its lines, keeps its position on the canvas and converts to and
 * from a 216-byte record. Records are written and read through a QBuffer or the byte reader and
 * writer, or handled as an RmTextRecord that is packed and unpacked directly. The two ways in
 * differ: ReadRecord corrects the position, SetRecord takes it as it is. The fixture sets the
 * shared canvas size before each test, since the corrected positions depend on it.
 */
#include "canvas/CRmText.h"

#include "canvas/CanvasSize.h"
#include "platform/ByteRecord.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <array>

namespace {

class CRmTextTest : public ::testing::Test {
protected:
    void SetUp() override { canvas::SetCanvasSize(QSize(1024, 2400)); }
};

TEST_F(CRmTextTest, SplitLines)
{
    using V = std::vector<std::string>;
    struct Case {
        std::string text;
        V lines;
    };
    // CR LF ends a line rather than separating two. An empty text therefore has no lines, a single
    // CR LF has one empty line, and text after the last CR LF forms a line of its own.
    const Case cases[] = {
        {"", V{}},
        {"abc", V{"abc"}},
        {"first\r\nsecond", V{"first", "second"}},
        {"only\r\n", V{"only"}},  // no empty last line
        {"a\r\n\r\n", V{"a", ""}},
        {"\r\n\r\nx", V{"", "", "x"}},
        {"a\nb\rc", V{"a\nb\rc"}},  // lone LF or CR does not split
        {"\r\n", V{""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CRmText::SplitLines(c.text), c.lines) << "text: " << c.text;
}

TEST_F(CRmTextTest, NewTextTakesTheSystemFontAndBlack)
{
    CRmText text(QPoint(30, 40), "hello");
    EXPECT_EQ(text.GetText(), "hello");
    EXPECT_EQ(text.GetPosition(), QPoint(30, 40));
    EXPECT_EQ(text.GetColor(), 0u);
    RmLogFont lf;
    text.GetLogFont(lf);
    EXPECT_EQ(lf, RmLogFont::SystemFont());
    // Line count and width are still 0 after construction although the text has a line, so a
    // caller must not take them as derived from the text at this point.
    EXPECT_EQ(text.GetLineCount(), 0);
    EXPECT_EQ(text.GetMaxLineWidth(), 0);
}

TEST_F(CRmTextTest, RecordIsPackedAtItsOffsets)
{
    // The layout adds up to 80 bytes of text, 8 of position, 60 of font, 4 of colour and 64 of
    // reserve, which is 216.
    CRmText text(QPoint(-7, 123456), "Hi\r\nthere");
    text.SetColor(0x00030201);
    RmLogFont lf = RmLogFont::SystemFont();
    lf.bytes[20] = 1;  // italic
    text.SetLogFont(lf);
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    ASSERT_TRUE(text.WriteRecord(buf));
    const QByteArray bytes = buf.data();
    ASSERT_EQ(bytes.size(), 216);
    std::span<const std::uint8_t> b(reinterpret_cast<const std::uint8_t*>(bytes.constData()), 216);
    EXPECT_EQ(std::string(bytes.constData(), 9), "Hi\r\nthere");
    for (std::size_t k = 9; k < 80; ++k) EXPECT_EQ(b[k], 0) << k;
    EXPECT_EQ(rec::Get<std::int32_t>(b, 80), -7);
    EXPECT_EQ(rec::Get<std::int32_t>(b, 84), 123456);
    for (std::size_t k = 0; k < 60; ++k) EXPECT_EQ(b[88 + k], lf.bytes[k]) << k;
    EXPECT_EQ(b[148], 1);
    EXPECT_EQ(b[149], 2);
    EXPECT_EQ(b[150], 3);
    EXPECT_EQ(b[151], 0);
    for (std::size_t k = 152; k < 216; ++k) EXPECT_EQ(b[k], 0) << k;
}

TEST_F(CRmTextTest, LongTextKeepsItsFirstEightyBytesWithoutTerminator)
{
    std::string hundred;
    // The letters repeat after 26, so a shifted copy shows as a mismatch, and no byte is zero that
    // could pass for a terminator.
    for (int k = 0; k < 100; ++k) hundred.push_back(char('A' + k % 26));
    CRmText text(QPoint(0, 0), hundred);
    rec::ByteWriter w;
    text.WriteRecord(w);
    ASSERT_EQ(w.Bytes().size(), 216u);
    for (std::size_t k = 0; k < 80; ++k) EXPECT_EQ(w.Bytes()[k], std::uint8_t(hundred[k])) << k;
    rec::ByteReader r(w.Bytes());
    CRmText back;
    ASSERT_TRUE(back.ReadRecord(r));
    // A full field has no terminator, so reading it back has to stop at the field length of 80.
    EXPECT_EQ(back.GetText(), hundred.substr(0, 80));
}

TEST_F(CRmTextTest, CutNeverSplitsAUtf8Character)
{
    // 79 ASCII bytes and a two-byte character: the character is left out
    // whole instead of storing half of it.
    std::string text(79, 'x');
    text += "\xC3\xA9";  // é
    RmTextRecord r;
    // 79 + 2 = 81 bytes is one too many, so the cut goes back to the start of the character. The
    // second text has 78 + 2 = 80 and fits exactly.
    CRmText(QPoint(0, 0), text).GetRecord(r);
    EXPECT_EQ(r.text, std::string(79, 'x'));
    // Exactly 80 bytes of whole characters are kept.
    std::string fits(78, 'y');
    fits += "\xC3\xA9";
    CRmText(QPoint(0, 0), fits).GetRecord(r);
    EXPECT_EQ(r.text, fits);
}

TEST_F(CRmTextTest, SetPositionKeepsTheTextInsideTheCanvas)
{
    struct Case {
        QPoint in, out;
    };
    // Each axis is corrected alone: a value at or past the canvas size becomes the size minus 50,
    // whatever the distance, so 5000 gives 974 just as 1024 does.
    const Case cases[] = {
        {{10, 20}, {10, 20}},        {{1024, 20}, {974, 20}}, {{1023, 2400}, {1023, 2350}},
        {{5000, 9000}, {974, 2350}}, {{-5, -5}, {-5, -5}},
    };
    for (const Case& c : cases) {
        CRmText t;
        t.SetPosition(c.in);
        EXPECT_EQ(t.GetPosition(), c.out);
    }
}

TEST_F(CRmTextTest, ReadRecordClampsPositionButSetRecordDoesNot)
{
    RmTextRecord r;
    r.text = "abc";
    r.position = QPoint(2000, 3000);
    r.logFont = RmLogFont::SystemFont();
    r.color = 0xFF;
    std::array<std::uint8_t, 216> bytes{};
    r.Pack(bytes);
    bytes[200] = 0x5A;  // reserved: ignored

    rec::ByteReader reader(bytes);
    CRmText read;
    ASSERT_TRUE(read.ReadRecord(reader));
    EXPECT_EQ(read.GetText(), "abc");
    EXPECT_EQ(read.GetPosition(), QPoint(974, 2350));
    EXPECT_EQ(read.GetColor(), 0xFFu);

    CRmText set;
    set.SetRecord(RmTextRecord::Unpack(bytes));
    // SetRecord keeps a position outside the canvas, so code that needs it inside has to go
    // through ReadRecord or SetPosition.
    EXPECT_EQ(set.GetPosition(), QPoint(2000, 3000));
    // Equality holds despite the 0x5A at byte 200, because unpacking does not take the reserve
    // into the record.
    EXPECT_EQ(RmTextRecord::Unpack(bytes), r);
}

TEST_F(CRmTextTest, ShortReadFailsAndLeavesTheText)
{
    CRmText text(QPoint(3, 4), "keep");
    QBuffer buf;
    // One byte short of the 216, so neither text nor position may be taken over.
    buf.setData(QByteArray(215, 'z'));
    buf.open(QIODevice::ReadOnly);
    EXPECT_FALSE(text.ReadRecord(buf));
    EXPECT_EQ(text.GetText(), "keep");
    EXPECT_EQ(text.GetPosition(), QPoint(3, 4));
}

}  // namespace
