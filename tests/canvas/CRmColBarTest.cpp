/*
 * Drives the colour bar through its public calls and checks the pixels, texts and record bytes
 * that come out. Each drawing test hands a settings block to Update, reads rows back with RowPixel
 * and compares them with a known ramp table or with a grey worked out here by hand. Settings stay
 * in the block between updates, so later steps of a test build on what earlier steps changed. The
 * canvas size is set before each test because the bar clamps its position against it.
 */
#include "canvas/CRmColBar.h"

#include "CanvasTestData.h"
#include "canvas/CanvasSize.h"
#include "data/RmRecords.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

using canvastest::Ramp;

RmInfoBlock Block()
{
    RmInfoBlock b = canvastest::ColorBarBlock();
    b.monitorOffset = 1000;
    return b;
}

// Level b of bar row `row` on the signed bar.
int LevelOf(int row) { return 100 - row; }

// The level is clamped to 0..255 first, so a level beyond the table is compared with the nearest
// end entry, for example -100 with entry 0.
bool RowIsTableColour(const CRmColBar& bar, const ColorTable& t, int row, int level)
{
    const std::uint8_t* px = bar.RowPixel(row);
    const std::uint8_t* e = t.Entry(std::clamp(level, 0, 255));
    return px[0] == e[0] && px[1] == e[1] && px[2] == e[2];
}

class CRmColBarTest : public ::testing::Test {
protected:
    // PositionAndRecord depends on these numbers: its clamped corner (824, 2300) is 1024 - 200 and
    // 2400 - 100.
    void SetUp() override { canvas::SetCanvasSize(QSize(1024, 2400)); }
};

TEST_F(CRmColBarTest, NewBarShowsTheTableRows)
{
    const ColorTable t = Ramp();
    CRmColBar bar(t, QPoint(30, 40));
    ASSERT_EQ(bar.GetPixels().Width(), 20);
    ASSERT_EQ(bar.GetPixels().Height(), 200);
    EXPECT_EQ(bar.GetPixels().Stride(), 60u);
    for (int row = 0; row < 200; ++row) {
        EXPECT_TRUE(RowIsTableColour(bar, t, row, row)) << row;
        // All 20 pixels of a row have the same colour.
        const std::uint8_t* px = bar.RowPixel(row);
        for (int i = 1; i < 20; ++i)
            EXPECT_EQ(std::memcmp(px, px + 3 * i, 3), 0);
    }
    EXPECT_EQ(bar.GetPosition(), QPoint(30, 40));
    // The rectangle is not the bitmap's: it starts 2 pixels left of the position and is 17 wide,
    // while the bitmap is 20 wide.
    EXPECT_EQ(bar.GetRect(), QRect(28, 40, 17, 200));
}

TEST_F(CRmColBarTest, SignedRowsColouredBeyondTheThreshold)
{
    const ColorTable t = Ramp();
    CRmColBar bar(t, QPoint(0, 0));
    RmInfoBlock b = Block();
    bar.Update(b);
    for (int row = 0; row < 200; ++row) {
        const int level = LevelOf(row);
        const bool coloured = level <= -20 || level >= 20;
        // Comparing two booleans checks both directions: rows 0 to 80 and 120 to 199 must match
        // the table, rows 81 to 119 must not. Row 0 has level 100 and so table entry 28.
        EXPECT_EQ(RowIsTableColour(bar, t, row, 128 - level), coloured) << "b = " << level;
        if (!coloured) {
            // Grey of the monitor: ((b + 1000) x 40 / 64) / 10.
            const int grey = std::clamp(((level + 1000) * 40 / 64) / 10, 0, 255);
            EXPECT_EQ(bar.RowPixel(row)[0], grey);
            EXPECT_EQ(bar.RowPixel(row)[2], grey);
        }
    }
    // "Eliminate neg": only b = -99 .. -20 (the upper part) stays coloured.
    b.eliminateNeg = 1;
    bar.Update(b);
    for (int row = 0; row < 200; ++row) {
        const int level = LevelOf(row);
        EXPECT_EQ(RowIsTableColour(bar, t, row, 128 - level), level <= -20) << level;
    }
    // Base 0: coloured wherever L = -b <= 108 (the fixed centre 128).
    b.eliminateNeg = 0;
    b.displayBase = 0;
    bar.Update(b);
    for (int row = 0; row < 200; ++row) {
        // L runs from -100 at row 0 to 99 at row 199, so the whole bar lies under 108, and rows
        // with negative L show entry 0.
        const int L = -LevelOf(row);
        EXPECT_EQ(RowIsTableColour(bar, t, row, L), L <= 108 || L >= 148) << L;
    }
}

TEST_F(CRmColBarTest, ExtremeFieldsOfTheBlockDrawDefinedRows)
{
    const ColorTable t = Ramp();
    CRmColBar bar(t, QPoint(0, 0));
    RmInfoBlock b = Block();
    // A threshold too large for any level: no row is coloured.
    b.threshold = INT32_MAX;
    bar.Update(b);
    for (int row = 0; row < 200; ++row)
        EXPECT_EQ(bar.RowPixel(row)[0], std::clamp(((LevelOf(row) + 1000) * 40 / 64) / 10, 0, 255))
            << row;
    // The lowest base with a large gain: every level is at the bottom of the table.
    b.threshold = 10;
    b.displayBase = INT32_MIN;
    b.imageGain = INT32_MAX;
    bar.Update(b);
    // The check stops at row 99, the last one with a positive level.
    for (int row = 0; row < 100; ++row) EXPECT_TRUE(RowIsTableColour(bar, t, row, 0)) << row;
}

TEST_F(CRmColBarTest, GreyAndBlendedRows)
{
    const ColorTable t = Ramp();
    CRmColBar bar(t, QPoint(0, 0));
    RmInfoBlock b = Block();
    b.pseudoColor = 0;
    bar.Update(b);
    // Row 0 is b = 100: L = 28, grey (510 - 28) / 2.
    EXPECT_EQ(bar.RowPixel(0)[0], (510 - 28) / 2);
    b.pseudoColor = 1;
    b.filterMode = 2;
    bar.Update(b);
    const std::uint8_t* e = t.Entry(28);
    EXPECT_EQ(bar.RowPixel(0)[0], (e[0] + 255) / 2);
    EXPECT_EQ(bar.RowPixel(0)[1], (e[1] + 255) / 2);
    EXPECT_EQ(bar.RowPixel(0)[2], (e[2] + 255) / 2);
    // The monitor grey is taken in 16 bits and clamped.
    b.monitorOffset = 0x12340000 + 60000;  // low 16 bits: -5536
    bar.Update(b);
    // Row 100 has level 0, under the threshold, so it shows monitor grey: -5536 x 40 / 64 = -3460,
    // divided by 10 is -346, clamped to 0.
    EXPECT_EQ(bar.RowPixel(100)[0], 0);
}

TEST_F(CRmColBarTest, UnsignedRows)
{
    const ColorTable t = Ramp();
    CRmColBar bar(t, QPoint(0, 0));
    RmInfoBlock b = Block();
    b.unsignedDisplay = 1;
    bar.Update(b);
    for (int row = 0; row < 200; ++row) {
        // On the unsigned bar the row number is itself the level, so the threshold of 20 cuts off
        // the first 20 rows.
        const bool coloured = row >= 20;
        EXPECT_EQ(RowIsTableColour(bar, t, row, row), coloured) << row;
    }
    b.pseudoColor = 0;
    bar.Update(b);
    EXPECT_EQ(bar.RowPixel(150)[1], 150);
}

TEST_F(CRmColBarTest, DfScaleGainAndLabels)
{
    RmInfoBlock b = Block();
    b.divFlags = 1;
    b.fmax = 1000;
    b.divValue = 0.25f;
    // 80000 / (1000 x 0.25) = 320; with a divisor value of 1000 the same quotient falls to 0.08.
    EXPECT_EQ(CRmColBar::EffectiveWaveGain(b), 320);
    b.divValue = 1000.0f;
    EXPECT_EQ(CRmColBar::EffectiveWaveGain(b), 1);  // 0.08 truncates to 0, taken as 1
    b.divFlags = 0;
    b.waveGain = 0;
    EXPECT_EQ(CRmColBar::EffectiveWaveGain(b), 1);
    b.fmax = 1000;
    b.imageGain = 50;
    // The middle label keeps its minus sign, so a change in the order of the arithmetic can show
    // up here as "0.00".
    EXPECT_EQ(CRmColBar::DfLabels(b),
              (std::vector<std::string>{"-8.19", "-4.10", "-0.00", "4.10", "8.19"}));
    b.imageGain = 0;
    EXPECT_EQ(CRmColBar::DfLabels(b)[0], "-----");
}

TEST_F(CRmColBarTest, PositionAndRecord)
{
    CRmColBar bar(Ramp(), QPoint(0, 0));
    bar.SetPosition(QPoint(1024, 2400), false);
    // Both coordinates were on the canvas edge and are pulled back inside. The snapped call below
    // goes to the nearest ten: 127 to 130, 44 to 40.
    EXPECT_EQ(bar.GetPosition(), QPoint(824, 2300));
    bar.SetPosition(QPoint(127, 44), true);
    EXPECT_EQ(bar.GetPosition(), QPoint(130, 40));
    bar.SetPosition(QPoint(123, 47), false);
    QBuffer buf;
    buf.open(QIODevice::ReadWrite);
    ASSERT_TRUE(bar.WriteRecord(buf));
    // Two little-endian 32-bit coordinates, 0x7b = 123 and 0x2f = 47, then eight zero bytes. The
    // length is given because the literal contains zero bytes.
    EXPECT_EQ(buf.data(), QByteArray("\x7b\0\0\0\x2f\0\0\0\0\0\0\0\0\0\0\0", 16));
    CRmColBar other(Ramp(), QPoint(0, 0));
    buf.seek(0);
    ASSERT_TRUE(other.ReadRecord(buf));
    EXPECT_EQ(other.GetPosition(), QPoint(123, 47));  // not rounded
    QBuffer shortBuf;
    // One byte less than a record: the read must fail and leave the earlier position alone.
    shortBuf.setData(QByteArray(15, '\0'));
    shortBuf.open(QIODevice::ReadOnly);
    EXPECT_FALSE(other.ReadRecord(shortBuf));
    EXPECT_EQ(other.GetPosition(), QPoint(123, 47));
}

}  // namespace
