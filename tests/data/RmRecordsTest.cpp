// The packed records of a measurement: every field at its offset, the
// partner slot, the padding, and the acquisition records' named fields.
#include "data/RmRecords.h"

#include "platform/ByteRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// One namespace for the whole file: the test program compiles its files in
// one unity batch, and this file's helpers share names with others'.
namespace rmrecordstest {

namespace {

using Bytes = std::vector<std::uint8_t>;

// One field: how to set a distinctive value, and where it must land.
template <typename R>
struct FieldCase {
    const char* name;
    // Counted in bytes from the start of the packed record, not from the previous field.
    std::size_t offset;
    std::size_t width;
    // Works on a default record made for this case alone, so values set by one case cannot show up
    // in another.
    std::function<void(R&)> set;
    Bytes expect;  // little-endian bytes at the offset
};

// The low n bytes of v, lowest first: LE(0x1234, 2) is 34 12. Negative values are passed as their
// unsigned pattern, so -2 in two bytes is LE(0xFFFE, 2). n may be at most 8, because a shift by 64
// bits or more is undefined.
Bytes LE(std::uint64_t v, std::size_t n)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = std::uint8_t(v >> (8 * i));
    return b;
}
// Copies the bit pattern instead of converting the number, then orders it through LE, so the
// expectation does not depend on the host's byte order. 2.5f has the pattern 0x40200000 and
// becomes 00 00 20 40.
Bytes F32(float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return LE(u, 4);
}
// The same for eight bytes: 1.5 has the pattern 0x3FF8000000000000, so six zero bytes come first,
// then F8 3F.
Bytes F64(double d)
{
    std::uint64_t u;
    std::memcpy(&u, &d, 8);
    return LE(u, 8);
}
// A text field of n bytes, filled up with zeros. At most n - 1 characters are copied, which leaves
// room for the NUL: Text("run1", 80) is 4 characters and 76 zeros. n must be at least 1.
Bytes Text(const std::string& s, std::size_t n)
{
    Bytes b(n, 0);
    std::memcpy(b.data(), s.data(), std::min(s.size(), n - 1));
    return b;
}

// Packs a default record with one field set and checks that exactly the
// field's bytes are non-zero where expected and every other byte is 0.
template <typename R, typename PackFn>
void CheckFields(const std::vector<FieldCase<R>>& cases, std::size_t size, PackFn pack)
{
    // Collects the bytes claimed by all cases together. What is still false after the loop counts
    // as padding, so a field left out of a table is held to the padding rule and must pack as 0 by
    // default.
    std::vector<bool> covered(size, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        R r{};
        c.set(r);
        // Filled with a non-zero pattern, so a byte that packing skips keeps 0xEE and does not
        // pass for a written zero.
        Bytes out(size, 0xEE);
        pack(r, out);
        // Catches a table row whose width and expected bytes disagree before the loop below
        // indexes expect by that width.
        ASSERT_EQ(c.expect.size(), c.width);
        // Compares the bytes inside the field only. The bytes that no case claims are examined
        // once, after all cases have run.
        for (std::size_t i = 0; i < size; ++i) {
            if (i >= c.offset && i < c.offset + c.width) {
                EXPECT_EQ(out[i], c.expect[i - c.offset]) << "byte " << i;
            }
        }
        // Neither covered nor out is bounds-checked here, so offset + width of each case must stay
        // within size.
        for (std::size_t i = c.offset; i < c.offset + c.width; ++i) covered[i] = true;
    }
    // Every byte no field covers is padding: written as 0 by a zero record.
    R zero{};
    Bytes out(size, 0xEE);
    pack(zero, out);
    for (std::size_t i = 0; i < size; ++i)
        if (!covered[i]) {
            EXPECT_EQ(out[i], 0) << "padding byte " << i;
        }
}

}  // namespace

TEST(RmRecords, GeometryFieldsAtTheirOffsets)
{
    using R = RmGeometry;
    // The values are chosen to expose mistakes: 0x1234 has two different bytes and shows a swapped
    // order, -2 shows the sign, and 60000 and 65535 only fit a field read as unsigned. Bytes 22 to
    // 23 and 64 to 71 belong to no field and are checked as padding.
    std::vector<FieldCase<R>> cases = {
        {"width", 0, 2, [](R& r) { r.width = 0x1234; }, LE(0x1234, 2)},
        {"height", 2, 2, [](R& r) { r.height = 0x0102; }, LE(0x0102, 2)},
        {"roiX", 4, 2, [](R& r) { r.roiX = -2; }, LE(0xFFFE, 2)},
        {"roiY", 6, 2, [](R& r) { r.roiY = 7; }, LE(7, 2)},
        {"roiWidth", 8, 2, [](R& r) { r.roiWidth = 300; }, LE(300, 2)},
        {"roiHeight", 10, 2, [](R& r) { r.roiHeight = 301; }, LE(301, 2)},
        {"frameCount", 12, 2, [](R& r) { r.frameCount = 60000; }, LE(60000, 2)},
        {"origRoiWidth", 14, 2, [](R& r) { r.origRoiWidth = 5; }, LE(5, 2)},
        {"origRoiHeight", 16, 2, [](R& r) { r.origRoiHeight = 6; }, LE(6, 2)},
        {"origFrameCount", 18, 2, [](R& r) { r.origFrameCount = 65535; }, LE(65535, 2)},
        {"valueScale", 20, 2, [](R& r) { r.valueScale = 16; }, LE(16, 2)},
        {"averaging", 24, 4, [](R& r) { r.averaging = 2.5f; }, F32(2.5f)},
        {"samplingTime", 28, 4, [](R& r) { r.samplingTime = 0.125f; }, F32(0.125f)},
        {"origSamplingTime", 32, 4, [](R& r) { r.origSamplingTime = 3.f; }, F32(3.f)},
        {"seTotal", 36, 2, [](R& r) { r.seTotal = 9; }, LE(9, 2)},
        {"seOpen", 38, 2, [](R& r) { r.seOpen = 10; }, LE(10, 2)},
        {"seDelay", 40, 2, [](R& r) { r.seDelay = 300; }, LE(300, 2)},
        {"personalMarkFrame", 42, 2, [](R& r) { r.personalMarkFrame = 40000; }, LE(40000, 2)},
        {"acquisitionDate", 44, 20, [](R& r) { r.acquisitionDate = "2020/04/16 10:11"; },
         Text("2020/04/16 10:11", 20)},
    };
    CheckFields<R>(cases, R::kSize, [](const R& r, Bytes& o) { r.Pack(o); });
    // CheckFields takes its buffer size from kSize itself, so only this line notices when the
    // constant changes.
    EXPECT_EQ(R::kSize, 72u);
}

TEST(RmRecords, AnalogLayoutFieldsAtTheirOffsets)
{
    using R = RmAnalogLayout;
    // These fields fill all 20 bytes without a gap, so the padding check has nothing left to look
    // at. unitFlag and rangeCode are single bytes side by side at 14 and 15; writing either as two
    // bytes would move or overwrite its neighbour.
    std::vector<FieldCase<R>> cases = {
        {"channelCount", 0, 2, [](R& r) { r.channelCount = 4; }, LE(4, 2)},
        {"samplesPerFrame", 2, 2, [](R& r) { r.samplesPerFrame = 20; }, LE(20, 2)},
        {"sourceColumn", 4, 2, [](R& r) { r.sourceColumn = 12; }, LE(12, 2)},
        {"columnStep", 6, 2, [](R& r) { r.columnStep = 2; }, LE(2, 2)},
        {"rowStride", 8, 2, [](R& r) { r.rowStride = 128; }, LE(128, 2)},
        {"frameCount", 10, 2, [](R& r) { r.frameCount = 50000; }, LE(50000, 2)},
        {"rateFactor", 12, 2, [](R& r) { r.rateFactor = -3; }, LE(0xFFFD, 2)},
        {"unitFlag", 14, 1, [](R& r) { r.unitFlag = 1; }, LE(1, 1)},
        {"rangeCode", 15, 1, [](R& r) { r.rangeCode = 2; }, LE(2, 1)},
        {"scaleDivisor", 16, 2, [](R& r) { r.scaleDivisor = 1; }, LE(1, 2)},
        {"valueOffset", 18, 2, [](R& r) { r.valueOffset = -1; }, LE(0xFFFF, 2)},
    };
    CheckFields<R>(cases, R::kSize, [](const R& r, Bytes& o) { r.Pack(o); });
    EXPECT_EQ(R::kSize, 20u);
}

TEST(RmRecords, InfoBlockFieldsAtTheirOffsets)
{
    using R = RmInfoBlock;
    // Some gaps are more than alignment. Bytes 436 to 439 hold the partner slot, and 440 to 441
    // and 444 to 447 surround alignMaximum. No case claims them, so a default record must write
    // them as 0; the partner test below covers their other contents. A new field placed in a gap
    // needs a row here.
    std::vector<FieldCase<R>> cases = {
        {"title", 0, 80, [](R& r) { r.title = "run1"; }, Text("run1", 80)},
        {"mappingName", 80, 80, [](R& r) { r.mappingName = "map"; }, Text("map", 80)},
        {"displayName", 160, 80, [](R& r) { r.displayName = "disp"; }, Text("disp", 80)},
        {"titleFont", 240, 60,
         [](R& r) {
             // Setting the first and the last of the 60 bytes pins both ends of the copied font,
             // so a copy that is one byte short or shifted is noticed.
             r.titleFont.bytes[0] = 16;
             r.titleFont.bytes[59] = 9;
         },
         [] {
             Bytes b(60, 0);
             b[0] = 16;
             b[59] = 9;
             return b;
         }()},
        {"titleColor", 300, 4, [](R& r) { r.titleColor = 0x00FF8040; }, LE(0x00FF8040, 4)},
        {"frameCursors", 304, 32,
         [](R& r) {
             // Cursors 0 to 6 get 1 to 7 and the last one gets -1, so each slot has a value of its
             // own and a wrong order shows.
             for (int k = 0; k < 8; ++k) r.frameCursors[k] = k == 7 ? -1 : k + 1;
         },
         [] {
             Bytes b;
             for (int k = 0; k < 8; ++k) {
                 // Each cursor takes four bytes: the first gives 01 00 00 00 at offset 304, and
                 // the last gives FF FF FF FF at 332 to 335.
                 auto x = LE(std::uint32_t(k == 7 ? -1 : k + 1), 4);
                 b.insert(b.end(), x.begin(), x.end());
             }
             return b;
         }()},
        {"cursorCount", 336, 4, [](R& r) { r.cursorCount = 3; }, LE(3, 4)},
        {"timeLine", 340, 1, [](R& r) { r.timeLine = 1; }, LE(1, 1)},
        {"t0Frame", 344, 4, [](R& r) { r.t0Frame = -5; }, LE(std::uint32_t(-5), 4)},
        {"startFrame", 348, 2, [](R& r) { r.startFrame = 10; }, LE(10, 2)},
        {"altStartFrame", 350, 2, [](R& r) { r.altStartFrame = 11; }, LE(11, 2)},
        {"endFrame", 352, 2, [](R& r) { r.endFrame = 65535; }, LE(65535, 2)},
        {"altEndFrame", 354, 2, [](R& r) { r.altEndFrame = 12; }, LE(12, 2)},
        {"movieSpeed", 356, 4, [](R& r) { r.movieSpeed = 7; }, LE(7, 4)},
        {"movieStep", 360, 2, [](R& r) { r.movieStep = 2; }, LE(2, 2)},
        {"useAltRange", 362, 2, [](R& r) { r.useAltRange = 1; }, LE(1, 2)},
        {"xScale", 364, 1, [](R& r) { r.xScale = 1; }, LE(1, 1)},
        {"xScaleLower", 365, 1, [](R& r) { r.xScaleLower = 1; }, LE(1, 1)},
        {"displayBase", 368, 4, [](R& r) { r.displayBase = 128; }, LE(128, 4)},
        {"imageGain", 372, 4, [](R& r) { r.imageGain = 50; }, LE(50, 4)},
        {"oldMonitorGain", 376, 4, [](R& r) { r.oldMonitorGain = 7; }, LE(7, 4)},
        {"imageOffset", 380, 4, [](R& r) { r.imageOffset = -100; }, LE(std::uint32_t(-100), 4)},
        {"monitorOffset", 384, 4, [](R& r) { r.monitorOffset = 33; }, LE(33, 4)},
        {"threshold", 388, 4, [](R& r) { r.threshold = 20; }, LE(20, 4)},
        {"pseudoColor", 392, 1, [](R& r) { r.pseudoColor = 1; }, LE(1, 1)},
        {"showColorBar", 393, 1, [](R& r) { r.showColorBar = 1; }, LE(1, 1)},
        {"inverse", 394, 1, [](R& r) { r.inverse = 1; }, LE(1, 1)},
        {"filterMode", 396, 2, [](R& r) { r.filterMode = 3; }, LE(3, 2)},
        {"imageSource", 398, 2, [](R& r) { r.imageSource = 2; }, LE(2, 2)},
        {"eliminateNeg", 400, 1, [](R& r) { r.eliminateNeg = 1; }, LE(1, 1)},
        {"waveGain", 404, 4, [](R& r) { r.waveGain = 51; }, LE(51, 4)},
        {"waveOffset", 408, 4, [](R& r) { r.waveOffset = 52; }, LE(52, 4)},
        {"waveFilterTime", 412, 4, [](R& r) { r.waveFilterTime = 3; }, LE(3, 4)},
        {"spatialRadius", 416, 4, [](R& r) { r.spatialRadius = 25; }, LE(25, 4)},
        {"zero", 420, 1, [](R& r) { r.zero = 1; }, LE(1, 1)},
        {"circle", 421, 1, [](R& r) { r.circle = 1; }, LE(1, 1)},
        {"softCubic", 422, 1, [](R& r) { r.softCubic = 1; }, LE(1, 1)},
        {"frameLine", 423, 1, [](R& r) { r.frameLine = 1; }, LE(1, 1)},
        {"yScale", 424, 1, [](R& r) { r.yScale = 1; }, LE(1, 1)},
        {"thresholdLine", 425, 1, [](R& r) { r.thresholdLine = 1; }, LE(1, 1)},
        {"pointerLine", 426, 1, [](R& r) { r.pointerLine = 1; }, LE(1, 1)},
        {"regionFrame", 428, 4, [](R& r) { r.regionFrame = -1; }, LE(0xFFFFFFFF, 4)},
        {"mergeOn", 432, 1, [](R& r) { r.mergeOn = 1; }, LE(1, 1)},
        {"alignMaximum", 442, 2, [](R& r) { r.mergeParams.SetAlignMaximum(1); }, LE(1, 2)},
        {"xShift", 448, 8, [](R& r) { r.mergeParams.xShift = 1.5; }, F64(1.5)},
        {"yShift", 456, 8, [](R& r) { r.mergeParams.yShift = -2.5; }, F64(-2.5)},
        {"zoomX", 464, 8, [](R& r) { r.mergeParams.zoomX = 1.0; }, F64(1.0)},
        {"rotation", 472, 8, [](R& r) { r.mergeParams.rotation = 90.0; }, F64(90.0)},
        {"gain", 480, 8, [](R& r) { r.mergeParams.gain = 0.5; }, F64(0.5)},
        {"zoomY", 488, 8, [](R& r) { r.mergeParams.zoomY = 2.0; }, F64(2.0)},
        {"mergeBackgroundOnly", 496, 1, [](R& r) { r.mergeBackgroundOnly = 1; }, LE(1, 1)},
        {"analogDetail", 498, 2, [](R& r) { r.analogDetail = 1; }, LE(1, 2)},
        {"analogGain", 500, 2, [](R& r) { r.analogGain = 10; }, LE(10, 2)},
        {"real", 504, 4, [](R& r) { r.real = 1; }, LE(1, 4)},
        {"interpolation", 508, 4, [](R& r) { r.interpolation = 1; }, LE(1, 4)},
        {"fmax", 512, 2, [](R& r) { r.fmax = 4000; }, LE(4000, 2)},
        {"dispVal", 514, 2, [](R& r) { r.dispVal = 3; }, LE(3, 2)},
        {"zoom", 516, 4, [](R& r) { r.zoom = -4; }, LE(std::uint32_t(-4), 4)},
        {"waveSize", 520, 2, [](R& r) { r.waveSize = 400; }, LE(400, 2)},
        {"pointScale", 522, 2, [](R& r) { r.pointScale = 2; }, LE(2, 2)},
        {"divFlags", 524, 2, [](R& r) { r.divFlags = 17; }, LE(17, 2)},
        {"divValue", 528, 4, [](R& r) { r.divValue = 0.25f; }, F32(0.25f)},
        {"divTime", 532, 4, [](R& r) { r.divTime = 20.f; }, F32(20.f)},
        {"unsignedDisplay", 538, 2, [](R& r) { r.unsignedDisplay = 1; }, LE(1, 2)},
        {"monitorGain", 540, 2, [](R& r) { r.monitorGain = 70; }, LE(70, 2)},
        {"comment", 542, 80, [](R& r) { r.comment = "note"; }, Text("note", 80)},
    };
    CheckFields<R>(cases, R::kSize, [](const R& r, Bytes& o) { r.Pack(o); });
    EXPECT_EQ(R::kSize, 624u);
}

TEST(RmRecords, InfoBlockPartnerSlotCarriesOnlyTheFlag)
{
    RmInfoBlock b;
    // The address points at no object, so packing may only compare it with null and must never
    // follow it.
    b.mergePartner = reinterpret_cast<CRmData*>(0x1234);  // any non-null reference
    Bytes file(RmInfoBlock::kSize), wire(RmInfoBlock::kSize);
    // Both forms come from the same record with the same partner set. The second argument alone
    // decides whether the slot at 436 tells of it.
    b.Pack(file);     // files: 0
    b.Pack(wire, 1);  // CMsg: 1 with a partner
    EXPECT_EQ(rec::Get<std::uint32_t>(file, 436), 0u);
    EXPECT_EQ(rec::Get<std::uint32_t>(wire, 436), 1u);
    // A reader ignores the slot: no partner after unpacking either form.
    EXPECT_EQ(RmInfoBlock::Unpack(wire).mergePartner, nullptr);
    // The six reserved bytes of merge slot 0 travel unchanged.
    Bytes raw(RmInfoBlock::kSize, 0);
    // Gives bytes 440 to 447 the values A0 to A7, all different, so that a lost or moved byte can
    // be told from its neighbours.
    for (std::size_t i = 440; i < 448; ++i) raw[i] = std::uint8_t(0xA0 + i - 440);
    Bytes again(RmInfoBlock::kSize);
    // Unpacking and packing again must carry all eight bytes, including those that have no named
    // field. Rebuilding the slot from alignMaximum alone would lose the other six.
    RmInfoBlock::Unpack(raw).Pack(again);
    for (std::size_t i = 440; i < 448; ++i) EXPECT_EQ(again[i], raw[i]) << i;
    // The named field lies over bytes 442 and 443, which hold A2 and A3. Read low byte first they
    // give 0xA3A2, a negative number in 16 bits, hence the cast.
    EXPECT_EQ(RmInfoBlock::Unpack(raw).mergeParams.AlignMaximum(), std::int16_t(0xA3A2));
}

TEST(RmRecords, RecordsRoundTripThroughTheirBytes)
{
    RmGeometry g;
    g.width = 128, g.height = 100, g.roiX = 20, g.roiWidth = 100, g.roiHeight = 100;
    g.frameCount = 5000, g.samplingTime = 0.5f, g.acquisitionDate = "2020/4/16";
    Bytes gb(RmGeometry::kSize);
    g.Pack(gb);
    // Compares whole records, so the fields left at their defaults have to survive the trip as
    // well.
    EXPECT_EQ(RmGeometry::Unpack(gb), g);

    RmInfoBlock b;
    // 79 characters are the most an 80-byte field can hold beside its NUL. One more would be cut
    // and the comparison below would fail.
    b.title = "t", b.comment = std::string(79, 'c'),
    b.frameCursors = {5, 6, -1, -1, -1, -1, -1, -1};
    b.mergeParams.zoomY = 3.0, b.divValue = 0.5f, b.titleFont = RmLogFont::SystemFont();
    // Display values as the program sets them (a read bounds the others).
    b.imageGain = 75, b.waveGain = 125, b.waveFilterTime = 3, b.movieStep = 2, b.waveSize = 300;
    Bytes bb(RmInfoBlock::kSize);
    b.Pack(bb);
    EXPECT_EQ(RmInfoBlock::Unpack(bb), b);

    // Left untouched on purpose: the numbers read below are the default settings, so this pins the
    // defaults and their offsets at once. Changing a default means changing the matching line.
    RmResizeSettings r;
    Bytes rb(RmResizeSettings::kSize);
    r.Pack(rb);
    EXPECT_EQ(rec::Get<std::int16_t>(rb, 0), 1);
    EXPECT_EQ(rec::Get<std::int16_t>(rb, 2), 1);
    EXPECT_EQ(rec::Get<std::int16_t>(rb, 4), 100);
    EXPECT_EQ(rec::Get<std::int16_t>(rb, 6), 100);
    EXPECT_EQ(rec::Get<std::uint16_t>(rb, 8), 100);
    EXPECT_EQ(rec::Get<std::int16_t>(rb, 10), 0);
    EXPECT_EQ(rec::Get<float>(rb, 12), 1.0f);
    EXPECT_EQ(RmResizeSettings::Unpack(rb), r);
}

TEST(RmRecords, TextFieldsAreCutAndTerminated)
{
    RmInfoBlock b;
    b.comment = std::string(100, 'x');  // longer than the field
    Bytes out(RmInfoBlock::kSize);
    b.Pack(out);
    // The field covers bytes 542 to 621, so index 78 is the last character kept and index 79 the
    // terminator. The 100 characters must not run on past it.
    EXPECT_EQ(out[542 + 78], 'x');
    EXPECT_EQ(out[542 + 79], 0);  // 79 characters and the NUL
    EXPECT_EQ(out[541], 0);       // monitorGain's high byte untouched
    EXPECT_EQ(RmInfoBlock::Unpack(out).comment, std::string(79, 'x'));
}

// The type is stored as a number, so HIST_ADD has to remain 2 for stored entries to keep their
// meaning. Two floats follow at 4 and 8, and the text takes 256 bytes from 12 on.
TEST(RmRecords, HistoryEntryLayoutAndTexts)
{
    RmHistoryEntry h;
    h.type = HIST_ADD, h.param1 = -1.5f, h.param2 = 2.f, h.text = "c:\\data\\b.gsd";
    Bytes out(RmHistoryEntry::kSize, 0xEE);
    h.Pack(out);
    EXPECT_EQ(rec::Get<std::int32_t>(out, 0), 2);
    EXPECT_EQ(rec::Get<float>(out, 4), -1.5f);
    EXPECT_EQ(rec::Get<float>(out, 8), 2.f);
    EXPECT_EQ(rec::GetChars(out, 12, 256), "c:\\data\\b.gsd");
    // The last byte of the text field, 12 + 256 - 1. The buffer began as 0xEE, so a zero here was
    // written by Pack.
    EXPECT_EQ(out[267], 0);
    EXPECT_EQ(RmHistoryEntry::Unpack(out), h);

    struct Case {
        std::int32_t type;
        float p1, p2;
        const char* text;
        const char* expect;
    };
    // Texts are compared to the letter, odd spacing and spelling included. Rounding depends on the
    // type: 12.345 prints as 12.35 with two decimals, while 5.9 and 300.7 are cut to 5 and 300
    // where a whole number is shown. An empty text and a single space both mean no reference and
    // drop the ref part. Types 0 and 30 give an empty string, and so does HIST_DIVISION_PERCENT
    // despite its parameters.
    const Case cases[] = {
        {HIST_DF_FMAX, 12.345f, 0, "", "dF/Fmax (prm=12.35)"},
        {HIST_ADD, -2.f, 0, "a.gsd", "Add  (prm =-2.00,data2=a.gsd)"},
        {HIST_SPATIAL, 5.9f, 0, "", "Spatial(prm=5)"},
        {HIST_CUBIC, 3.f, 0, "", "Cubic (prm=3)"},
        {HIST_REF_AVERAGE, 4.f, 0, " ", "Ref_Average(N=4)"},
        {HIST_REF_AVERAGE, 4.f, 0, "", "Ref_Average(N=4)"},
        {HIST_REF_AVERAGE, 4.f, 0, "other", "Ref_Average(N=4,ref=other)"},
        {HIST_REF_SELECTED_FRAME, 1.f, 1.f, "", "Ref_Sel_Frm (StartFrm=1 N=1)"},
        {HIST_REF_SELECTED_FRAME, 2.f, 3.f, "ref", "Ref_Sel_Frm (StartFrm=2 N=3,ref=ref)"},
        {HIST_DIVISION, 1.f, 0, "b", "Division  (prm =1.00,data2=b)"},
        {HIST_ERASED_PARTIALLY, 0, 0, "", "Erased partially"},
        {HIST_DRIFT_REMOVE, 3.f, 0, "", "Drift Remove (dim=3)"},
        {HIST_VIBRATION_REMOVE, 0, 0, "", "Vibration Remove"},
        {HIST_HIGH_PASS, 0.5f, 0, "", "HighPass (prm=0.500)"},
        {HIST_LOW_PASS, 0.25f, 0, "", "LowPass (prm=0.25)"},
        {HIST_FPN_REMOVE, 4.f, 2.f, "", "FPN Remove (4 x 2)"},
        {HIST_ADD_MERGE, 1.f, 0, "m", "Add_Merge(prm =1.00,data2=m)"},
        {HIST_DIV_MERGE, 1.f, 0, "m", "Div_Merge (prm =1.00,data2=m)"},
        {HIST_FRAMES_DELETE, 10.f, 20.f, "", "Frmes_Delete(frm=10 - 20)"},
        {HIST_PIXEL_RATIO_REMOVE, 0, 0, "(1, 2), 3", "Pixel-Ratio Remove(prm=(1, 2), 3)"},
        {HIST_BLEACHING_REMOVE, 0, 0, "1,2,3", "Bleaching Remove (prm =1,2,3)"},
        {HIST_REF_MIN, 5.f, 9.f, "", "Ref-Min(frm=5 - 9)"},
        {HIST_REF_MAX, 5.f, 9.f, "", "Ref-Max(frm=5 - 9)"},
        {HIST_DERIV, 3.f, 0, "", "Deriv (prm =3)"},
        {HIST_USER_FUNC, 0, 0, "1.00 ", "UserFunc(t) (prm =1.00 )"},
        {HIST_MEDIAN, 3.f, 0, "", "Median (prm=3)"},
        {HIST_DRIFT_REMOVE_EXP, 0.5f, 0, "", "Drift Remove Exp (tau=0.500000)"},
        {HIST_DRIFT_REMOVE2, 0, 0, "1,0.500,0.250, 2, 3", "Drift Remove2(prm=1,0.500,0.250, 2, 3)"},
        {HIST_DIVISION_PERCENT, 1.f, 0, "x", ""},
        {HIST_DIVISION2, 2.f, 0, "c", "Division2 (prm =2.00,data2=c)"},
        {HIST_DF_FSP, 1.f, 300.7f, "", "dF/Fsp (prm=1.00, Fsp=300)"},
        {HIST_INVERSE, 0, 0, "", "Inverse"},
        {0, 0, 0, "", ""},
        {30, 1e30f, 0, "", ""},
        {HIST_SPATIAL, 1e30f, 0, "", "Spatial(prm=2147483647)"},  // no undefined conversion
    };
    for (const auto& c : cases) {
        RmHistoryEntry e;
        e.type = c.type, e.param1 = c.p1, e.param2 = c.p2, e.text = c.text;
        // A failed row does not end the loop, so the type is added to the message to tell which
        // row it was.
        EXPECT_EQ(e.GetText(), c.expect) << "type " << c.type;
    }
}

TEST(RmRecords, AcquisitionRecordsKeepTheirBytesAndNameTheirFields)
{
    AqsSetup a;
    EXPECT_EQ(AqsSetup::kSize, 152u);
    // 60000 and 0xBEEF lie above 32767 and are read back as unsigned, while the delay of -3 must
    // keep its sign. The channel and hbin values are each checked as a single byte, at 48 and 111.
    a.setCameraType(2), a.setSampling(50), a.setFramesPerPage(60000), a.setChannel(2);
    a.setShutterDelay(-3), a.setSeInterval(0xBEEF), a.setHbin(1), a.setWidth(128), a.setHeight(100);
    Bytes out(AqsSetup::kSize);
    a.Pack(out);
    EXPECT_EQ(rec::Get<std::int16_t>(out, 4), 2);
    EXPECT_EQ(rec::Get<std::int16_t>(out, 8), 50);
    EXPECT_EQ(rec::Get<std::uint16_t>(out, 10), 60000);
    EXPECT_EQ(out[48], 2);
    EXPECT_EQ(rec::Get<std::int16_t>(out, 52), -3);
    EXPECT_EQ(rec::Get<std::uint16_t>(out, 56), 0xBEEF);
    EXPECT_EQ(out[111], 1);
    EXPECT_EQ(rec::Get<std::int16_t>(out, 126), 128);
    EXPECT_EQ(rec::Get<std::int16_t>(out, 128), 100);

    // Unknown bytes come back exactly as read.
    Bytes raw(AqsPulseInfo::kSize);
    // Neighbouring bytes always differ, so a shifted copy cannot compare equal. The product is cut
    // to 8 bits and the pattern repeats after 256 bytes.
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = std::uint8_t(i * 7);
    AqsPulseInfo p;
    p.UnpackFrom(raw);
    Bytes back(AqsPulseInfo::kSize);
    p.Pack(back);
    EXPECT_EQ(back, raw);
    // The getters are compared with direct reads of the same raw bytes. Bytes 26 and 27 are B6 and
    // BD, so used(2) is negative, whereas delayedStim(2), from 9A and A1 at 22, must come out as
    // the positive 0xA19A.
    EXPECT_EQ(p.duration(2), rec::Get<std::uint16_t>(raw, 10));
    EXPECT_EQ(p.used(2), rec::Get<std::int16_t>(raw, 26));
    EXPECT_EQ(p.delayInFrames(), rec::Get<std::int16_t>(raw, 28));
    EXPECT_EQ(p.delayedStim(2), rec::Get<std::uint16_t>(raw, 22));

    SarnexAcqInfo s;
    EXPECT_EQ(SarnexAcqInfo::kSize, 712u);
    // Writes by raw offset and reads by name, which ties each name to its place. Pulse numbers
    // count from 1 and lie 16 bytes apart, at 52 and 68. The date takes the last 20 bytes: 692 +
    // 20 = 712, the record's size.
    s.SetInt(52, 9), s.SetInt(68, 11), s.setText(692, 20, "2020/04/16");
    EXPECT_EQ(s.pulseNumber(1), 9);
    EXPECT_EQ(s.pulseNumber(2), 11);
    EXPECT_EQ(s.acquisitionDate(), "2020/04/16");

    Hx05AcqHeader h;
    EXPECT_EQ(Hx05AcqHeader::kSize, 1172u);
    // analogLevel is tied to offset 44, but the date goes in and out through its own pair of
    // methods, so its offset is not checked here.
    h.SetInt(44, 5), h.setDateText("d");
    EXPECT_EQ(h.analogLevel(), 5);
    EXPECT_EQ(h.dateText(), "d");
    Hx05PulseHeader ph;
    EXPECT_EQ(Hx05PulseHeader::kSize, 1068u);
    // In this record the second pulse number is at 36, with the trigger directly behind it at 40,
    // so offsets cannot be carried over from the record above.
    ph.SetInt(36, 4), ph.SetInt(40, 1);
    EXPECT_EQ(ph.pulseNumber(2), 4);
    EXPECT_EQ(ph.pulseTrigger(), 1);
}

}  // namespace rmrecordstest
