/*
 * Converts a measurement's records to and from byte blocks of fixed layout. Each Pack puts a field
 * at a literal byte offset and the matching Unpack reads the same type from the same offset, so
 * the two must be changed together. RmInfoBlock nests the merge settings inside its own block and,
 * after unpacking, forces its display fields into range. RmHistoryEntry also turns its type and
 * parameters into a readable line, and RawRecord keeps its bytes as they are and reads or writes
 * single values in them on request.
 */
#include "data/RmRecords.h"

#include "platform/ByteRecord.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cmath>

using rec::Get;
using rec::GetChars;
using rec::Put;
using rec::PutChars;

namespace {
// Zeroes the first `size` bytes and leaves the rest of a longer span alone. The length is checked
// first because fill_n itself knows nothing of the span's end.
void Clear(std::span<std::uint8_t> out, std::size_t size)
{
    rec::CheckRange(out.size(), 0, size);
    std::fill_n(out.begin(), size, std::uint8_t(0));
}
}  // namespace

// ---- RmGeometry ----------------------------------------------------------

void RmGeometry::Pack(std::span<std::uint8_t> o) const
{
    // The clear comes before the fields so that bytes no field covers are zero instead of whatever
    // the buffer held. Here these are bytes 22 and 23, between the end of valueScale and the float
    // at 24.
    Clear(o, kSize);
    Put<std::int16_t>(o, 0, width);
    Put<std::int16_t>(o, 2, height);
    Put<std::int16_t>(o, 4, roiX);
    Put<std::int16_t>(o, 6, roiY);
    Put<std::int16_t>(o, 8, roiWidth);
    Put<std::int16_t>(o, 10, roiHeight);
    // Unsigned, unlike the sizes around it: a count of 40000 frames fits here but would turn
    // negative as int16.
    Put<std::uint16_t>(o, 12, frameCount);
    Put<std::int16_t>(o, 14, origRoiWidth);
    Put<std::int16_t>(o, 16, origRoiHeight);
    Put<std::uint16_t>(o, 18, origFrameCount);
    Put<std::int16_t>(o, 20, valueScale);
    Put<float>(o, 24, averaging);
    Put<float>(o, 28, samplingTime);
    Put<float>(o, 32, origSamplingTime);
    Put<std::int16_t>(o, 36, seTotal);
    Put<std::int16_t>(o, 38, seOpen);
    Put<std::int16_t>(o, 40, seDelay);
    Put<std::uint16_t>(o, 42, personalMarkFrame);
    PutChars(o, 44, 20, acquisitionDate);
}

RmGeometry RmGeometry::Unpack(std::span<const std::uint8_t> i)
{
    // The whole record is checked once, before the first field is read. Every type and offset
    // below mirrors Pack; a difference in either would shift or reinterpret the value without any
    // message.
    rec::CheckRange(i.size(), 0, kSize);
    RmGeometry g;
    g.width = Get<std::int16_t>(i, 0);
    g.height = Get<std::int16_t>(i, 2);
    g.roiX = Get<std::int16_t>(i, 4);
    g.roiY = Get<std::int16_t>(i, 6);
    g.roiWidth = Get<std::int16_t>(i, 8);
    g.roiHeight = Get<std::int16_t>(i, 10);
    g.frameCount = Get<std::uint16_t>(i, 12);
    g.origRoiWidth = Get<std::int16_t>(i, 14);
    g.origRoiHeight = Get<std::int16_t>(i, 16);
    g.origFrameCount = Get<std::uint16_t>(i, 18);
    g.valueScale = Get<std::int16_t>(i, 20);
    g.averaging = Get<float>(i, 24);
    g.samplingTime = Get<float>(i, 28);
    g.origSamplingTime = Get<float>(i, 32);
    g.seTotal = Get<std::int16_t>(i, 36);
    g.seOpen = Get<std::int16_t>(i, 38);
    g.seDelay = Get<std::int16_t>(i, 40);
    g.personalMarkFrame = Get<std::uint16_t>(i, 42);
    g.acquisitionDate = GetChars(i, 44, 20);
    return g;
}

// ---- RmAnalogLayout ------------------------------------------------------

void RmAnalogLayout::Pack(std::span<std::uint8_t> o) const
{
    // The fields leave no gap here: seven 16-bit values up to byte 14, two single bytes, then two
    // more 16-bit values ending at byte 20.
    Clear(o, kSize);
    Put<std::int16_t>(o, 0, channelCount);
    Put<std::int16_t>(o, 2, samplesPerFrame);
    Put<std::int16_t>(o, 4, sourceColumn);
    Put<std::int16_t>(o, 6, columnStep);
    Put<std::int16_t>(o, 8, rowStride);
    Put<std::uint16_t>(o, 10, frameCount);
    Put<std::int16_t>(o, 12, rateFactor);
    Put<std::uint8_t>(o, 14, unitFlag);
    Put<std::uint8_t>(o, 15, rangeCode);
    Put<std::int16_t>(o, 16, scaleDivisor);
    Put<std::int16_t>(o, 18, valueOffset);
}

RmAnalogLayout RmAnalogLayout::Unpack(std::span<const std::uint8_t> i)
{
    rec::CheckRange(i.size(), 0, kSize);
    RmAnalogLayout a;
    a.channelCount = Get<std::int16_t>(i, 0);
    a.samplesPerFrame = Get<std::int16_t>(i, 2);
    a.sourceColumn = Get<std::int16_t>(i, 4);
    a.columnStep = Get<std::int16_t>(i, 6);
    a.rowStride = Get<std::int16_t>(i, 8);
    a.frameCount = Get<std::uint16_t>(i, 10);
    a.rateFactor = Get<std::int16_t>(i, 12);
    a.unitFlag = Get<std::uint8_t>(i, 14);
    a.rangeCode = Get<std::uint8_t>(i, 15);
    a.scaleDivisor = Get<std::int16_t>(i, 16);
    a.valueOffset = Get<std::int16_t>(i, 18);
    return a;
}

// ---- RmMergeParams -------------------------------------------------------

std::int16_t RmMergeParams::AlignMaximum() const
{
    // The switch has no member of its own: it lives in bytes 2 and 3 of slot0. Since slot0 is
    // packed and unpacked as a block, its other bytes survive a round trip unchanged.
    return Get<std::int16_t>(slot0, 2);
}

void RmMergeParams::SetAlignMaximum(std::int16_t on)
{
    Put<std::int16_t>(slot0, 2, on);
}

void RmMergeParams::Pack(std::span<std::uint8_t> o) const
{
    // slot0 goes first and the doubles follow from byte 8, ending at 56. zoomY sits at 48, after
    // the gain, and not beside zoomX at 24.
    rec::PutBytes(o, 0, slot0);
    Put<double>(o, 8, xShift);
    Put<double>(o, 16, yShift);
    Put<double>(o, 24, zoomX);
    Put<double>(o, 32, rotation);
    Put<double>(o, 40, gain);
    Put<double>(o, 48, zoomY);
}

RmMergeParams RmMergeParams::Unpack(std::span<const std::uint8_t> i)
{
    RmMergeParams m;
    rec::GetBytes(i, 0, m.slot0);
    m.xShift = Get<double>(i, 8);
    m.yShift = Get<double>(i, 16);
    m.zoomX = Get<double>(i, 24);
    m.rotation = Get<double>(i, 32);
    m.gain = Get<double>(i, 40);
    m.zoomY = Get<double>(i, 48);
    return m;
}

// ---- RmLogFont -----------------------------------------------------------

RmLogFont RmLogFont::SystemFont()
{
    // LOGFONTA: lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight
    // (int32 at 0..19), eight bytes (italic .. pitch and family, 20..27),
    // lfFaceName char[32] at 28.
    RmLogFont f;
    // Only the height, width, weight, pitch and family byte and face name are set; the other bytes
    // keep what a new RmLogFont starts with.
    Put<std::int32_t>(f.bytes, 0, 16);
    Put<std::int32_t>(f.bytes, 4, 7);
    // 700 is the bold weight on the Windows scale, where 400 is normal.
    Put<std::int32_t>(f.bytes, 16, 700);
    f.bytes[27] = 0x22;  // variable pitch, swiss family
    PutChars(f.bytes, 28, 32, "System");
    return f;
}

std::int32_t RmLogFont::Height() const
{
    return Get<std::int32_t>(bytes, 0);
}
std::int32_t RmLogFont::Weight() const
{
    return Get<std::int32_t>(bytes, 16);
}
std::string RmLogFont::FaceName() const
{
    return GetChars(bytes, 28, 32);
}

// ---- RmInfoBlock ---------------------------------------------------------

void RmInfoBlock::Pack(std::span<std::uint8_t> o, std::uint32_t partnerFlag) const
{
    // Besides giving the alignment gaps a fixed zero, the clear checks the length before the
    // subspan for the merge settings is taken below; subspan past the end of a span is undefined
    // behaviour.
    Clear(o, kSize);
    PutChars(o, 0, 80, title);
    PutChars(o, 80, 80, mappingName);
    PutChars(o, 160, 80, displayName);
    rec::PutBytes(o, 240, titleFont.bytes);
    Put<std::uint32_t>(o, 300, titleColor);
    // Eight cursors of four bytes fill 304 to 335, whatever cursorCount says, so the count can
    // follow at 336.
    for (std::size_t k = 0; k < 8; ++k) Put<std::int32_t>(o, 304 + 4 * k, frameCursors[k]);
    Put<std::int32_t>(o, 336, cursorCount);
    Put<std::uint8_t>(o, 340, timeLine);
    Put<std::int32_t>(o, 344, t0Frame);
    // The two ranges are interleaved: start, alternative start, end, alternative end. Keep this
    // order when adding or moving a field.
    Put<std::uint16_t>(o, 348, startFrame);
    Put<std::uint16_t>(o, 350, altStartFrame);
    Put<std::uint16_t>(o, 352, endFrame);
    Put<std::uint16_t>(o, 354, altEndFrame);
    Put<std::int32_t>(o, 356, movieSpeed);
    Put<std::int16_t>(o, 360, movieStep);
    Put<std::int16_t>(o, 362, useAltRange);
    Put<std::uint8_t>(o, 364, xScale);
    Put<std::uint8_t>(o, 365, xScaleLower);
    Put<std::int32_t>(o, 368, displayBase);
    Put<std::int32_t>(o, 372, imageGain);
    Put<std::int32_t>(o, 376, oldMonitorGain);
    Put<std::int32_t>(o, 380, imageOffset);
    Put<std::int32_t>(o, 384, monitorOffset);
    Put<std::int32_t>(o, 388, threshold);
    Put<std::uint8_t>(o, 392, pseudoColor);
    Put<std::uint8_t>(o, 393, showColorBar);
    Put<std::uint8_t>(o, 394, inverse);
    Put<std::int16_t>(o, 396, filterMode);
    Put<std::int16_t>(o, 398, imageSource);
    Put<std::uint8_t>(o, 400, eliminateNeg);
    Put<std::int32_t>(o, 404, waveGain);
    Put<std::int32_t>(o, 408, waveOffset);
    Put<std::int32_t>(o, 412, waveFilterTime);
    Put<std::int32_t>(o, 416, spatialRadius);
    Put<std::uint8_t>(o, 420, zero);
    Put<std::uint8_t>(o, 421, circle);
    Put<std::uint8_t>(o, 422, softCubic);
    Put<std::uint8_t>(o, 423, frameLine);
    Put<std::uint8_t>(o, 424, yScale);
    Put<std::uint8_t>(o, 425, thresholdLine);
    Put<std::uint8_t>(o, 426, pointerLine);
    Put<std::int32_t>(o, 428, regionFrame);
    Put<std::uint8_t>(o, 432, mergeOn);
    // mergePartner is a pointer and would mean nothing once the bytes leave the process, so the
    // caller's flag takes its place in the block.
    Put<std::uint32_t>(o, 436, partnerFlag);
    // The nested record counts offsets from its own start: its xShift at 8 lands at 440 + 8 = 448
    // here. It ends at 496, where the next field begins.
    mergeParams.Pack(o.subspan(440, RmMergeParams::kSize));
    Put<std::uint8_t>(o, 496, mergeBackgroundOnly);
    Put<std::int16_t>(o, 498, analogDetail);
    Put<std::int16_t>(o, 500, analogGain);
    Put<std::int32_t>(o, 504, real);
    Put<std::int32_t>(o, 508, interpolation);
    Put<std::int16_t>(o, 512, fmax);
    Put<std::int16_t>(o, 514, dispVal);
    Put<std::int32_t>(o, 516, zoom);
    Put<std::int16_t>(o, 520, waveSize);
    Put<std::int16_t>(o, 522, pointScale);
    Put<std::int16_t>(o, 524, divFlags);
    Put<float>(o, 528, divValue);
    Put<float>(o, 532, divTime);
    // Bytes 536 and 537, after divTime, belong to no field and stay zero.
    Put<std::int16_t>(o, 538, unsignedDisplay);
    Put<std::int16_t>(o, 540, monitorGain);
    PutChars(o, 542, 80, comment);
}

RmInfoBlock RmInfoBlock::Unpack(std::span<const std::uint8_t> i)
{
    rec::CheckRange(i.size(), 0, kSize);
    RmInfoBlock b;
    b.title = GetChars(i, 0, 80);
    b.mappingName = GetChars(i, 80, 80);
    b.displayName = GetChars(i, 160, 80);
    rec::GetBytes(i, 240, b.titleFont.bytes);
    b.titleColor = Get<std::uint32_t>(i, 300);
    for (std::size_t k = 0; k < 8; ++k) b.frameCursors[k] = Get<std::int32_t>(i, 304 + 4 * k);
    b.cursorCount = Get<std::int32_t>(i, 336);
    b.timeLine = Get<std::uint8_t>(i, 340);
    b.t0Frame = Get<std::int32_t>(i, 344);
    b.startFrame = Get<std::uint16_t>(i, 348);
    b.altStartFrame = Get<std::uint16_t>(i, 350);
    b.endFrame = Get<std::uint16_t>(i, 352);
    b.altEndFrame = Get<std::uint16_t>(i, 354);
    b.movieSpeed = Get<std::int32_t>(i, 356);
    b.movieStep = Get<std::int16_t>(i, 360);
    b.useAltRange = Get<std::int16_t>(i, 362);
    b.xScale = Get<std::uint8_t>(i, 364);
    b.xScaleLower = Get<std::uint8_t>(i, 365);
    b.displayBase = Get<std::int32_t>(i, 368);
    b.imageGain = Get<std::int32_t>(i, 372);
    b.oldMonitorGain = Get<std::int32_t>(i, 376);
    b.imageOffset = Get<std::int32_t>(i, 380);
    b.monitorOffset = Get<std::int32_t>(i, 384);
    b.threshold = Get<std::int32_t>(i, 388);
    b.pseudoColor = Get<std::uint8_t>(i, 392);
    b.showColorBar = Get<std::uint8_t>(i, 393);
    b.inverse = Get<std::uint8_t>(i, 394);
    b.filterMode = Get<std::int16_t>(i, 396);
    b.imageSource = Get<std::int16_t>(i, 398);
    b.eliminateNeg = Get<std::uint8_t>(i, 400);
    b.waveGain = Get<std::int32_t>(i, 404);
    b.waveOffset = Get<std::int32_t>(i, 408);
    b.waveFilterTime = Get<std::int32_t>(i, 412);
    b.spatialRadius = Get<std::int32_t>(i, 416);
    b.zero = Get<std::uint8_t>(i, 420);
    b.circle = Get<std::uint8_t>(i, 421);
    b.softCubic = Get<std::uint8_t>(i, 422);
    b.frameLine = Get<std::uint8_t>(i, 423);
    b.yScale = Get<std::uint8_t>(i, 424);
    b.thresholdLine = Get<std::uint8_t>(i, 425);
    b.pointerLine = Get<std::uint8_t>(i, 426);
    b.regionFrame = Get<std::int32_t>(i, 428);
    b.mergeOn = Get<std::uint8_t>(i, 432);
    // The flag at 436 is not read back; the partner starts as none and has to be set by whoever
    // can find the measurement.
    b.mergePartner = nullptr;
    b.mergeParams = RmMergeParams::Unpack(i.subspan(440, RmMergeParams::kSize));
    b.mergeBackgroundOnly = Get<std::uint8_t>(i, 496);
    b.analogDetail = Get<std::int16_t>(i, 498);
    b.analogGain = Get<std::int16_t>(i, 500);
    b.real = Get<std::int32_t>(i, 504);
    b.interpolation = Get<std::int32_t>(i, 508);
    b.fmax = Get<std::int16_t>(i, 512);
    b.dispVal = Get<std::int16_t>(i, 514);
    b.zoom = Get<std::int32_t>(i, 516);
    b.waveSize = Get<std::int16_t>(i, 520);
    b.pointScale = Get<std::int16_t>(i, 522);
    b.divFlags = Get<std::int16_t>(i, 524);
    b.divValue = Get<float>(i, 528);
    b.divTime = Get<float>(i, 532);
    b.unsignedDisplay = Get<std::int16_t>(i, 538);
    b.monitorGain = Get<std::int16_t>(i, 540);
    b.comment = GetChars(i, 542, 80);
    // The bytes can hold any value, so the bounds are applied last, when all fields are filled.
    // Pack does not apply them, so a round trip can change a value: a movieStep of 50 comes back
    // as 100.
    b.BoundDisplayFields();
    return b;
}

// Works in place and raises no error for a value out of range. Calling it again changes nothing,
// since each result already lies within its own bounds.
void RmInfoBlock::BoundDisplayFields()
{
    // A frame number (frame cursors, time zero, region frame) counts frames
    // of a 16-bit frame count; -1 means "none" where the field has one.
    constexpr std::int32_t kLastFrame = 65535;
    // A cursor of -5 becomes -1 (none) and one of 70000 becomes 65535. Time zero has no such
    // \"none\", so its lower bound is 0.
    for (std::int32_t& c : frameCursors) c = std::clamp(c, -1, kLastFrame);
    t0Frame = std::clamp(t0Frame, 0, kLastFrame);
    regionFrame = std::clamp(regionFrame, -1, kLastFrame);
    // The Control page's ranges: movie speed 0 to 10; frame step 1 to 10 or
    // 100 (below 1 is 1, above 10 is 100); gains up to the largest gain step,
    // 9000 (0 shows nothing); threshold 0 to 128; time constant 1 to 10;
    // spatial radius 0 to 25; wave box 150, 200, 300 or 400 (any other 400,
    // as ValidateDisplaySettings makes it). A zoom is kept within its items'
    // span, -4 to 8: ValidateDisplaySettings repairs one between them that
    // is no item by the region's width, as it always has.
    movieSpeed = std::clamp(movieSpeed, 0, 10);
    // Not a plain clamp, because the steps jump from 10 to 100: 0 becomes 1, 7 stays, and 11
    // becomes 100.
    if (movieStep < 1)
        movieStep = 1;
    else if (movieStep > 10)
        movieStep = 100;
    imageGain = std::clamp(imageGain, 0, 9000);
    waveGain = std::clamp(waveGain, 0, 9000);
    threshold = std::clamp(threshold, 0, 128);
    waveFilterTime = std::clamp(waveFilterTime, 1, 10);
    spatialRadius = std::clamp(spatialRadius, 0, 25);
    zoom = std::clamp(zoom, -4, 8);
    // A size between the choices is not rounded to the nearest one: 250 becomes 400, not 200 or
    // 300.
    if (waveSize != 150 && waveSize != 200 && waveSize != 300 && waveSize != 400)
        waveSize = 400;
    // The display base is the colour index of the value 0 (the program sets
    // 128 or 0): kept within the colour table's 0 to 255.
    displayBase = std::clamp(displayBase, 0, 255);
    // Offsets: the span of two 16-bit ranges, beyond any offset the page
    // computes ("z", "auto") or the viewer sets (10000 at most); within it
    // (value + offset) x gain stays inside 32 bits.
    constexpr std::int32_t kMaxOffset = 65535;
    // With a 16-bit value and the largest image gain the extreme is (32767 + 65535) x 9000 =
    // 884718000, well below the 32-bit limit of 2147483647. Raising kMaxOffset or the gain limit
    // means working this out again.
    imageOffset = std::clamp(imageOffset, -kMaxOffset, kMaxOffset);
    monitorOffset = std::clamp(monitorOffset, -kMaxOffset, kMaxOffset);
    waveOffset = std::clamp(waveOffset, -kMaxOffset, kMaxOffset);
    // The merge partner's placement: a shift is whole pixels plus a fraction
    // added to pixel coordinates, so it is kept within the span of two 16-bit
    // image sizes (beyond it nothing of the partner shows anyway); one that
    // is not a number is no shift.
    constexpr double kMaxShift = 65535.0;
    // NaN is tested separately because clamp compares with < and would hand it back unchanged. An
    // infinite shift needs no such test: it ends at plus or minus 65535.
    for (double* shift : {&mergeParams.xShift, &mergeParams.yShift})
        *shift = std::isnan(*shift) ? 0.0 : std::clamp(*shift, -kMaxShift, kMaxShift);
}

// ---- RmResizeSettings ----------------------------------------------------

void RmResizeSettings::Pack(std::span<std::uint8_t> o) const
{
    // Seven fields without a gap: the float at 12 follows six 16-bit values and ends at byte 16.
    Clear(o, kSize);
    Put<std::int16_t>(o, 0, sizeMode);
    Put<std::int16_t>(o, 2, timeMode);
    Put<std::int16_t>(o, 4, width);
    Put<std::int16_t>(o, 6, height);
    Put<std::uint16_t>(o, 8, frameCount);
    Put<std::int16_t>(o, 10, method);
    Put<float>(o, 12, samplingTime);
}

RmResizeSettings RmResizeSettings::Unpack(std::span<const std::uint8_t> i)
{
    rec::CheckRange(i.size(), 0, kSize);
    RmResizeSettings r;
    r.sizeMode = Get<std::int16_t>(i, 0);
    r.timeMode = Get<std::int16_t>(i, 2);
    r.width = Get<std::int16_t>(i, 4);
    r.height = Get<std::int16_t>(i, 6);
    r.frameCount = Get<std::uint16_t>(i, 8);
    r.method = Get<std::int16_t>(i, 10);
    r.samplingTime = Get<float>(i, 12);
    return r;
}

// ---- RmHistoryEntry ------------------------------------------------------

void RmHistoryEntry::Pack(std::span<std::uint8_t> o) const
{
    Clear(o, kSize);
    Put<std::int32_t>(o, 0, type);
    Put<float>(o, 4, param1);
    Put<float>(o, 8, param2);
    // The text has a field of 256 bytes, from 12 to 268; the type and parameters stand before it.
    PutChars(o, 12, 256, text);
}

RmHistoryEntry RmHistoryEntry::Unpack(std::span<const std::uint8_t> i)
{
    rec::CheckRange(i.size(), 0, kSize);
    RmHistoryEntry h;
    h.type = Get<std::int32_t>(i, 0);
    h.param1 = Get<float>(i, 4);
    h.param2 = Get<float>(i, 8);
    h.text = GetChars(i, 12, 256);
    return h;
}

std::string RmHistoryEntry::GetText() const
{
    using text::FormatC;
    // "%d" takes a parameter truncated toward zero, the float forms take it
    // as a double.
    auto truncInt = [](float v) {
        // NaN is the one value that differs from itself. It is caught first since each comparison
        // below is false for it, and converting it to int is undefined.
        if (!(v == v))
            return 0;  // NaN
        // As a float this constant rounds up to 2147483648, so the test catches exactly the values
        // int cannot hold. The next smaller float, 2147483520, passes on to the plain conversion.
        if (v >= 2147483647.0f)
            return 2147483647;
        // The lowest int is written as a subtraction because 2147483648 does not fit an int
        // literal.
        if (v <= -2147483648.0f)
            return -2147483647 - 1;
        // In range by now, so the conversion is defined and drops the fraction: 2.9 gives 2 and
        // -2.9 gives -2.
        return int(v);
    };
    // Both parameters are converted for every type, even those that print neither, which is why
    // the conversion has to cope with any float.
    const int i1 = truncInt(param1), i2 = truncInt(param2);
    const double d1 = param1;
    const char* t = text.c_str();
    // An empty text or one that begins with a space means no reference file. With param1 = 16, the
    // text \"a.gsd\" gives \"Ref_Average(N=16,ref=a.gsd)\" and \" \" gives \"Ref_Average(N=16)\".
    const bool hasRef = !text.empty() && text[0] != ' ';
    switch (type) {
        case HIST_DF_FMAX:
            return FormatC("dF/Fmax (prm=%.2f)", d1);
        case HIST_ADD:
            return FormatC("Add  (prm =%.2f,data2=%s)", d1, t);
        case HIST_SPATIAL:
            return FormatC("Spatial(prm=%d)", i1);
        case HIST_CUBIC:
            return FormatC("Cubic (prm=%d)", i1);
        case HIST_REF_AVERAGE:
            return hasRef ? FormatC("Ref_Average(N=%d,ref=%s)", i1, t)
                          : FormatC("Ref_Average(N=%d)", i1);
        case HIST_REF_SELECTED_FRAME:
            return hasRef ? FormatC("Ref_Sel_Frm (StartFrm=%d N=%d,ref=%s)", i1, i2, t)
                          : FormatC("Ref_Sel_Frm (StartFrm=%d N=%d)", i1, i2);
        case HIST_DIVISION:
            return FormatC("Division  (prm =%.2f,data2=%s)", d1, t);
        case HIST_ERASED_PARTIALLY:
            return "Erased partially";
        case HIST_DRIFT_REMOVE:
            return FormatC("Drift Remove (dim=%d)", i1);
        case HIST_VIBRATION_REMOVE:
            return "Vibration Remove";
        case HIST_HIGH_PASS:
            return FormatC("HighPass (prm=%.3f)", d1);
        case HIST_LOW_PASS:
            return FormatC("LowPass (prm=%.2f)", d1);
        case HIST_FPN_REMOVE:
            return FormatC("FPN Remove (%d x %d)", i1, i2);
        case HIST_ADD_MERGE:
            return FormatC("Add_Merge(prm =%.2f,data2=%s)", d1, t);
        case HIST_DIV_MERGE:
            return FormatC("Div_Merge (prm =%.2f,data2=%s)", d1, t);
        case HIST_FRAMES_DELETE:
            return FormatC("Frmes_Delete(frm=%d - %d)", i1, i2);
        case HIST_PIXEL_RATIO_REMOVE:
            return FormatC("Pixel-Ratio Remove(prm=%s)", t);
        case HIST_BLEACHING_REMOVE:
            return FormatC("Bleaching Remove (prm =%s)", t);
        case HIST_REF_MIN:
            return FormatC("Ref-Min(frm=%d - %d)", i1, i2);
        case HIST_REF_MAX:
            return FormatC("Ref-Max(frm=%d - %d)", i1, i2);
        case HIST_DERIV:
            return FormatC("Deriv (prm =%d)", i1);
        case HIST_USER_FUNC:
            return FormatC("UserFunc(t) (prm =%s)", t);
        case HIST_MEDIAN:
            return FormatC("Median (prm=%d)", i1);
        case HIST_DRIFT_REMOVE_EXP:
            // %f writes six decimals, so a tau of 12.5 reads 12.500000.
            return FormatC("Drift Remove Exp (tau=%f)", d1);
        case HIST_DRIFT_REMOVE2:
            return FormatC("Drift Remove2(prm=%s)", t);
        case HIST_DIVISION2:
            return FormatC("Division2 (prm =%.2f,data2=%s)", d1, t);
        case HIST_DF_FSP:
            // The one line that mixes both forms: parameters 1.5 and 120.7 give \"dF/Fsp
            // (prm=1.50, Fsp=120)\".
            return FormatC("dF/Fsp (prm=%.2f, Fsp=%d)", d1, i2);
        case HIST_INVERSE:
            return "Inverse";
        default:
            return std::string();  // HIST_DIVISION_PERCENT and unknown types
    }
}

// ---- RawRecord -----------------------------------------------------------

template <std::size_t N>
void RawRecord<N>::Pack(std::span<std::uint8_t> out) const
{
    // Nothing is interpreted on the way, so bytes that no accessor touches are carried over as
    // they are.
    rec::PutBytes(out, 0, bytes);
}

template <std::size_t N>
void RawRecord<N>::UnpackFrom(std::span<const std::uint8_t> in)
{
    rec::GetBytes(in, 0, bytes);
}

template <std::size_t N>
std::int16_t RawRecord<N>::I16(std::size_t off) const
{
    // `off` counts bytes, not elements: the second of two adjacent 16-bit values is at 2. The
    // caller has to know the record's layout, as no type is stored with the bytes.
    return Get<std::int16_t>(bytes, off);
}
template <std::size_t N>
std::uint16_t RawRecord<N>::U16(std::size_t off) const
{
    return Get<std::uint16_t>(bytes, off);
}
template <std::size_t N>
std::int32_t RawRecord<N>::I32(std::size_t off) const
{
    return Get<std::int32_t>(bytes, off);
}
template <std::size_t N>
std::string RawRecord<N>::Chars(std::size_t off, std::size_t n) const
{
    return GetChars(bytes, off, n);
}
template <std::size_t N>
void RawRecord<N>::SetI16(std::size_t off, std::int16_t v)
{
    Put<std::int16_t>(bytes, off, v);
}
template <std::size_t N>
void RawRecord<N>::SetU16(std::size_t off, std::uint16_t v)
{
    Put<std::uint16_t>(bytes, off, v);
}
template <std::size_t N>
void RawRecord<N>::SetI32(std::size_t off, std::int32_t v)
{
    Put<std::int32_t>(bytes, off, v);
}
template <std::size_t N>
void RawRecord<N>::SetChars(std::size_t off, std::size_t n, const std::string& s)
{
    // `n` is the size of the field in the record, not the length of `s`.
    PutChars(bytes, off, n, s);
}

// The member definitions stand in this .cpp, so other files can link only against the sizes
// instantiated here. Using RawRecord with a new size needs a line here too, or the program fails
// to link.
template struct RawRecord<152>;
template struct RawRecord<534>;
template struct RawRecord<712>;
template struct RawRecord<1172>;
template struct RawRecord<1068>;
