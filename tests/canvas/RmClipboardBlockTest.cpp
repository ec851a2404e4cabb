// The canvas clipboard block with its records (byte layouts: docs/FORMATS.md).
#include "canvas/RmClipboardBlock.h"

#include "canvas/CanvasSize.h"
#include "platform/ByteRecord.h"

#include <QMimeData>

#include <gtest/gtest.h>

namespace {

// Fixture for the block tests. Pasted positions are fitted to the canvas, so the expected
// coordinates below hold only for the size set here.
class RmClipboardBlockTest : public ::testing::Test {
protected:
    // Runs before each test, so a canvas size left behind by another test cannot shift the paste
    // results.
    void SetUp() override { canvas::SetCanvasSize(QSize(1024, 2400)); }
};

// Pins the byte layout: a 4-byte header with the line count at 0 and the text count at 2, then 216
// bytes per text, so 4 + 2 * 216 = 436. Within a text record the characters start at 0, x is at 80
// and y at 84.
TEST_F(RmClipboardBlockTest, BlockOfTwoTextsIs436BytesLaidOutInOrder)
{
    CRmText a(QPoint(10, 20), "first");
    CRmText b(QPoint(30, 40), "second");
    const CRmText* texts[] = {&a, &b};
    const RmClipboardBlock block = RmClipboardBlock::FromObjects({}, texts);
    const std::vector<std::uint8_t> bytes = block.Pack();
    // Fatal on purpose: the reads below use fixed offsets and need the full length.
    ASSERT_EQ(bytes.size(), 436u);
    EXPECT_EQ(rec::Get<std::int16_t>(bytes, 0), 0);
    EXPECT_EQ(rec::Get<std::int16_t>(bytes, 2), 2);
    EXPECT_EQ(rec::GetChars(bytes, 4, 80), "first");
    EXPECT_EQ(rec::Get<std::int32_t>(bytes, 4 + 80), 10);
    EXPECT_EQ(rec::GetChars(bytes, 4 + 216, 80), "second");
    // The second record starts at 4 + 216 = 220, so its y is read at byte 304.
    EXPECT_EQ(rec::Get<std::int32_t>(bytes, 4 + 216 + 84), 40);
}

// Line records take 64 bytes each and precede the texts, whatever the mix. With two lines the text
// therefore starts at 4 + 128 = 132, and the block ends at 348.
TEST_F(RmClipboardBlockTest, LinesComeBeforeTexts)
{
    CRmLine l1(QPoint(1, 2), QPoint(3, 4));
    CRmLine l2(QPoint(5, 6), QPoint(7, 8));
    CRmText t(QPoint(9, 9), "t");
    const CRmLine* lines[] = {&l1, &l2};
    const CRmText* texts[] = {&t};
    const std::vector<std::uint8_t> bytes = RmClipboardBlock::FromObjects(lines, texts).Pack();
    ASSERT_EQ(bytes.size(), 4u + 2 * 64 + 216);
    EXPECT_EQ(rec::Get<std::int16_t>(bytes, 0), 2);
    EXPECT_EQ(rec::Get<std::int16_t>(bytes, 2), 1);
    EXPECT_EQ(rec::Get<std::int32_t>(bytes, 4), 1);
    EXPECT_EQ(rec::Get<std::int32_t>(bytes, 4 + 64), 5);
    EXPECT_EQ(rec::GetChars(bytes, 4 + 128, 80), "t");
}

// Sends objects through the MIME data and back. The zero offset keeps positions unchanged, so the
// results can be compared directly with the sources.
TEST_F(RmClipboardBlockTest, CopyPasteRoundTripThroughMimeData)
{
    CRmLine line(QPoint(10, 10), QPoint(110, 10));
    line.SetArrows(3);
    line.SetColor(0x0000FF);
    // The line break must survive as the two characters CR LF; the check below compares the text
    // exactly.
    CRmText t1(QPoint(100, 200), "one\r\ntwo");
    CRmText t2(QPoint(300, 400), "three");
    t2.SetColor(0x00FF00);
    const CRmLine* lines[] = {&line};
    const CRmText* texts[] = {&t1, &t2};

    QMimeData mime;
    mime.setText("other formats stay");
    // Adds the block beside what the MIME data already holds; the plain text set before must still
    // be readable.
    RmClipboardBlock::FromObjects(lines, texts).ToMimeData(mime);
    EXPECT_TRUE(mime.hasFormat(RmClipboardBlock::kMimeType));
    EXPECT_EQ(mime.text(), "other formats stay");
    ASSERT_TRUE(RmClipboardBlock::HasBlock(&mime));

    const auto block = RmClipboardBlock::FromMimeData(&mime);
    ASSERT_TRUE(block.has_value());
    const auto newLines = block->MakeLines(QPoint(0, 0));
    const auto newTexts = block->MakeTexts(QPoint(0, 0));
    ASSERT_EQ(newLines.size(), 1u);
    ASSERT_EQ(newTexts.size(), 2u);
    // Comparing whole records covers the end points, arrows and colour in one check, instead of
    // one getter at a time.
    RmLineRecord want, got;
    line.GetRecord(want);
    newLines[0]->GetRecord(got);
    EXPECT_EQ(got, want);
    EXPECT_EQ(newTexts[0]->GetText(), "one\r\ntwo");
    EXPECT_EQ(newTexts[0]->GetPosition(), QPoint(100, 200));
    EXPECT_EQ(newTexts[1]->GetText(), "three");
    EXPECT_EQ(newTexts[1]->GetColor(), 0x00FF00u);
}

// The shift is applied to the stored positions and the block stays unchanged, so a second paste
// lands on the first: x 10 becomes 60 both times, not 110 on the second.
TEST_F(RmClipboardBlockTest, PastingTwiceWithShiftGivesTwoCopiesAtTheSamePlace)
{
    CRmLine line(QPoint(10, 10), QPoint(60, 30));
    CRmText text(QPoint(100, 100), "x");
    const CRmLine* lines[] = {&line};
    const CRmText* texts[] = {&text};
    const auto block = RmClipboardBlock::Unpack(RmClipboardBlock::FromObjects(lines, texts).Pack());
    ASSERT_TRUE(block);
    for (int paste = 0; paste < 2; ++paste) {
        const auto l = block->MakeLines(QPoint(50, 50));
        const auto t = block->MakeTexts(QPoint(50, 50));
        EXPECT_EQ(l[0]->GetStart(), QPoint(60, 60));
        EXPECT_EQ(l[0]->GetEnd(), QPoint(110, 80));
        EXPECT_EQ(t[0]->GetPosition(), QPoint(150, 150));
    }
    // A paste near the edge is pulled inside the canvas.
    CRmText edge(QPoint(1000, 2390), "e");
    const CRmText* edgeTexts[] = {&edge};
    const auto t = RmClipboardBlock::FromObjects({}, edgeTexts).MakeTexts(QPoint(50, 50));
    // 1000 + 50 and 2390 + 50 would lie outside 1024 x 2400; the result is held 50 short of the
    // right and bottom borders.
    EXPECT_EQ(t[0]->GetPosition(), QPoint(974, 2350));
}

// A block is accepted only if both counts are non-negative and the size is exactly 4 + 64 * lines
// + 216 * texts.
TEST_F(RmClipboardBlockTest, MalformedBlocksAreRefused)
{
    // Builds a zeroed buffer of the given size and writes the two counts when there is room for
    // them, so the size can contradict the counts.
    auto header = [](std::int16_t l, std::int16_t t, std::size_t size) {
        std::vector<std::uint8_t> b(size, 0);
        if (size >= 4) {
            rec::Put<std::int16_t>(b, 0, l);
            rec::Put<std::int16_t>(b, 2, t);
        }
        return b;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    // The size cases miss in both directions: counts 2 and 1 need 348 bytes but get 284, two texts
    // need 436 but get 437, and one of each needs 284 but gets 283.
    const Case cases[] = {
        {"empty", {}},
        {"shorter than the header", {0, 0, 0}},
        {"negative line count", header(-1, 0, 4)},
        {"negative text count", header(0, -2, 4)},
        {"counts larger than the data", header(2, 1, 4 + 64 + 216)},
        {"data larger than the counts", header(0, 2, 437)},
        {"one byte short", header(1, 1, 4 + 64 + 216 - 1)},
        {"huge counts", header(32767, 32767, 4)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(RmClipboardBlock::Unpack(c.bytes).has_value()) << c.what;
        QMimeData mime;
        mime.setData(
            RmClipboardBlock::kMimeType,
            QByteArray(reinterpret_cast<const char*>(c.bytes.data()), qsizetype(c.bytes.size())));
        // HasBlock reports only that the format is present, even for empty data. Whether the bytes
        // are usable shows first in FromMimeData, so callers must check its result too.
        EXPECT_TRUE(RmClipboardBlock::HasBlock(&mime));
        EXPECT_FALSE(RmClipboardBlock::FromMimeData(&mime).has_value()) << c.what;
    }
    // Well formed: an empty block and a block of one line.
    EXPECT_TRUE(RmClipboardBlock::Unpack(header(0, 0, 4)).has_value());
    // 68 is the header plus one 64-byte line record; a record of zeros is accepted.
    EXPECT_TRUE(RmClipboardBlock::Unpack(header(1, 0, 68)).has_value());
    // No block at all.
    QMimeData plain;
    plain.setText("hello");
    EXPECT_FALSE(RmClipboardBlock::HasBlock(&plain));
    EXPECT_FALSE(RmClipboardBlock::FromMimeData(&plain).has_value());
    EXPECT_FALSE(RmClipboardBlock::FromMimeData(nullptr).has_value());
}

}  // namespace
