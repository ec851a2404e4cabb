// The fixed records of a measurement. Each is also a file and wire format:
// Pack/Unpack write and read it field by field at its byte offsets, little
// endian (platform/ByteRecord.h); reserved bytes are written as 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class CRmData;

// Data states of a measurement (CRmData::m_state).
enum : std::int32_t {
    DATA_STATE_NEW = 0,
    DATA_STATE_FILE = 1,
    DATA_STATE_SAVED_GSD = 2,
    DATA_STATE_DERIVED = 3,
};

// Image and region size, frame count, value scale, timing (72 bytes).
struct RmGeometry {
    static constexpr std::size_t kSize = 72;
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t roiX = 0;
    std::int16_t roiY = 0;
    std::int16_t roiWidth = 0;
    std::int16_t roiHeight = 0;
    std::uint16_t frameCount = 0;
    std::int16_t origRoiWidth = 0;
    std::int16_t origRoiHeight = 0;
    std::uint16_t origFrameCount = 0;
    std::int16_t valueScale = 0;
    float averaging = 0;
    float samplingTime = 0;
    float origSamplingTime = 0;
    std::int16_t seTotal = 0;
    std::int16_t seOpen = 0;
    std::int16_t seDelay = 0;
    std::uint16_t personalMarkFrame = 0;
    std::string acquisitionDate;  // char[20], NUL-terminated

    void Pack(std::span<std::uint8_t> out) const;
    static RmGeometry Unpack(std::span<const std::uint8_t> in);
    bool operator==(const RmGeometry&) const = default;
};

// Number and layout of the analog channels (20 bytes).
struct RmAnalogLayout {
    static constexpr std::size_t kSize = 20;
    std::int16_t channelCount = 0;
    std::int16_t samplesPerFrame = 0;
    std::int16_t sourceColumn = 0;
    std::int16_t columnStep = 0;
    std::int16_t rowStride = 0;
    std::uint16_t frameCount = 0;
    std::int16_t rateFactor = 0;
    std::uint8_t unitFlag = 0;
    std::uint8_t rangeCode = 0;
    std::int16_t scaleDivisor = 0;
    std::int16_t valueOffset = 0;

    void Pack(std::span<std::uint8_t> out) const;
    static RmAnalogLayout Unpack(std::span<const std::uint8_t> in);
    bool operator==(const RmAnalogLayout&) const = default;
};

// Placement of the merge partner: 7 x f64 (56 bytes inside RmInfoBlock).
// Slot 0 carries the int16 align-maximum switch at its bytes 2..3; the other
// six bytes of slot 0 are kept as they were.
struct RmMergeParams {
    static constexpr std::size_t kSize = 56;
    std::array<std::uint8_t, 8> slot0{};
    double xShift = 0;    // slot 1
    double yShift = 0;    // slot 2
    double zoomX = 0;     // slot 3
    double rotation = 0;  // slot 4, degrees
    double gain = 0;      // slot 5
    double zoomY = 0;     // slot 6

    std::int16_t AlignMaximum() const;
    void SetAlignMaximum(std::int16_t on);

    void Pack(std::span<std::uint8_t> out) const;
    static RmMergeParams Unpack(std::span<const std::uint8_t> in);
    bool operator==(const RmMergeParams&) const = default;
};

// The Windows LOGFONTA of the title font (60 bytes), kept as it was stored.
struct RmLogFont {
    static constexpr std::size_t kSize = 60;
    std::array<std::uint8_t, kSize> bytes{};

    // The stock system font (height 16, width 7, bold, "System").
    static RmLogFont SystemFont();
    std::int32_t Height() const;
    std::int32_t Weight() const;
    std::string FaceName() const;
    bool operator==(const RmLogFont&) const = default;
};

// Display and naming block of a measurement (624 bytes). Also the display
// block handed to images, waves and the colour bar.
struct RmInfoBlock {
    static constexpr std::size_t kSize = 624;
    std::string title;        // char[80] at 0
    std::string mappingName;  // char[80] at 80
    std::string displayName;  // char[80] at 160
    RmLogFont titleFont;      // 240
    std::uint32_t titleColor = 0;
    std::array<std::int32_t, 8> frameCursors{};
    std::int32_t cursorCount = 0;
    std::uint8_t timeLine = 0;
    std::int32_t t0Frame = 0;
    std::uint16_t startFrame = 0;
    std::uint16_t altStartFrame = 0;
    std::uint16_t endFrame = 0;
    std::uint16_t altEndFrame = 0;
    std::int32_t movieSpeed = 0;
    std::int16_t movieStep = 0;
    std::int16_t useAltRange = 0;
    std::uint8_t xScale = 0;
    std::uint8_t xScaleLower = 0;
    std::int32_t displayBase = 0;
    std::int32_t imageGain = 0;
    std::int32_t oldMonitorGain = 0;
    std::int32_t imageOffset = 0;
    std::int32_t monitorOffset = 0;
    std::int32_t threshold = 0;
    std::uint8_t pseudoColor = 0;
    std::uint8_t showColorBar = 0;
    std::uint8_t inverse = 0;
    std::int16_t filterMode = 0;
    std::int16_t imageSource = 0;
    std::uint8_t eliminateNeg = 0;
    std::int32_t waveGain = 0;
    std::int32_t waveOffset = 0;
    std::int32_t waveFilterTime = 0;
    std::int32_t spatialRadius = 0;
    std::uint8_t zero = 0;
    std::uint8_t circle = 0;
    std::uint8_t softCubic = 0;
    std::uint8_t frameLine = 0;
    std::uint8_t yScale = 0;
    std::uint8_t thresholdLine = 0;
    std::uint8_t pointerLine = 0;
    std::int32_t regionFrame = 0;
    std::uint8_t mergeOn = 0;
    CRmData* mergePartner = nullptr;  // 4 bytes serialised: 0, or 1 in CMsg
    RmMergeParams mergeParams;        // 440
    std::uint8_t mergeBackgroundOnly = 0;
    std::int16_t analogDetail = 0;
    std::int16_t analogGain = 0;
    std::int32_t real = 0;
    std::int32_t interpolation = 0;
    std::int16_t fmax = 0;
    std::int16_t dispVal = 0;
    std::int32_t zoom = 0;
    std::int16_t waveSize = 0;
    std::int16_t pointScale = 0;
    std::int16_t divFlags = 0;
    float divValue = 0;
    float divTime = 0;
    std::int16_t unsignedDisplay = 0;
    std::int16_t monitorGain = 0;
    std::string comment;  // char[80] at 542

    // partnerFlag is written into the 4 partner bytes (0 in files, 0/1 in CMsg).
    void Pack(std::span<std::uint8_t> out, std::uint32_t partnerFlag = 0) const;
    // The partner bytes are ignored: the result has no partner. The display
    // fields are bounded (BoundDisplayFields): every file and link reads its
    // block through here.
    static RmInfoBlock Unpack(std::span<const std::uint8_t> in);
    // Brings each display field that enters arithmetic into the range the
    // program itself sets it in (one rule per field), so that no later use
    // meets a value such as INT_MIN, whose opposite does not exist. Values
    // inside the ranges are kept as they are.
    void BoundDisplayFields();
    bool operator==(const RmInfoBlock&) const = default;
};

// Settings of the data-size change (16 bytes).
struct RmResizeSettings {
    static constexpr std::size_t kSize = 16;
    std::int16_t sizeMode = 1;
    std::int16_t timeMode = 1;
    std::int16_t width = 100;
    std::int16_t height = 100;
    std::uint16_t frameCount = 100;
    std::int16_t method = 0;
    float samplingTime = 1.0f;

    void Pack(std::span<std::uint8_t> out) const;
    static RmResizeSettings Unpack(std::span<const std::uint8_t> in);
    bool operator==(const RmResizeSettings&) const = default;
};

// Processing-history step types.
enum : std::int32_t {
    HIST_DF_FMAX = 1,
    HIST_ADD = 2,
    HIST_SPATIAL = 3,
    HIST_CUBIC = 4,
    HIST_REF_AVERAGE = 5,
    HIST_REF_SELECTED_FRAME = 6,
    HIST_DIVISION = 7,
    HIST_ERASED_PARTIALLY = 8,
    HIST_DRIFT_REMOVE = 9,
    HIST_VIBRATION_REMOVE = 10,
    HIST_HIGH_PASS = 11,
    HIST_LOW_PASS = 12,
    HIST_FPN_REMOVE = 13,
    HIST_ADD_MERGE = 14,
    HIST_DIV_MERGE = 15,
    HIST_FRAMES_DELETE = 16,
    HIST_PIXEL_RATIO_REMOVE = 17,
    HIST_BLEACHING_REMOVE = 18,
    HIST_REF_MIN = 19,
    HIST_REF_MAX = 20,
    HIST_DERIV = 21,
    HIST_USER_FUNC = 22,
    HIST_MEDIAN = 23,
    HIST_DRIFT_REMOVE_EXP = 24,
    HIST_DRIFT_REMOVE2 = 25,
    HIST_DIVISION_PERCENT = 26,
    HIST_DIVISION2 = 27,
    HIST_DF_FSP = 28,
    HIST_INVERSE = 29,
};

// One processing step (268 bytes).
struct RmHistoryEntry {
    static constexpr std::size_t kSize = 268;
    // The most entries a history file or a measurement's block of a canvas
    // file is read with (17.5 MB of records): far more steps than a history
    // gathers.
    static constexpr std::int32_t kMaxRead = 65536;
    std::int32_t type = 0;
    float param1 = 0;
    float param2 = 0;
    std::string text;  // char[256] at 12

    // The one-line display text of the entry by its type (empty for type
    // 26 and for unknown types).
    std::string GetText() const;

    void Pack(std::span<std::uint8_t> out) const;
    static RmHistoryEntry Unpack(std::span<const std::uint8_t> in);
    bool operator==(const RmHistoryEntry&) const = default;
};

// Acquisition records received from cameras and pipes. Their inner layout is
// kept byte for byte; the fields other parts read have typed accessors.
template <std::size_t N>
struct RawRecord {
    static constexpr std::size_t kSize = N;
    std::array<std::uint8_t, N> bytes{};

    void Pack(std::span<std::uint8_t> out) const;
    void UnpackFrom(std::span<const std::uint8_t> in);
    bool operator==(const RawRecord&) const = default;

protected:
    std::int16_t I16(std::size_t off) const;
    std::uint16_t U16(std::size_t off) const;
    std::int32_t I32(std::size_t off) const;
    std::uint8_t U8(std::size_t off) const { return bytes.at(off); }
    std::string Chars(std::size_t off, std::size_t n) const;
    void SetI16(std::size_t off, std::int16_t v);
    void SetU16(std::size_t off, std::uint16_t v);
    void SetI32(std::size_t off, std::int32_t v);
    void SetU8(std::size_t off, std::uint8_t v) { bytes.at(off) = v; }
    void SetChars(std::size_t off, std::size_t n, const std::string& s);
};

// Acquisition settings of the HX02 camera (152 bytes). Every field sits at
// its byte offset; bytes no field names (36..47, 55, 130..151) are carried as
// they are. framesPerPage is the frame count of one page (frameNum),
// pageCount the number of pages (pageNum), averages the recordings averaged
// per page (average).
struct AqsSetup : RawRecord<152> {
    std::int16_t reserved0() const { return I16(0); }
    std::int16_t reserved2() const { return I16(2); }
    std::int16_t cameraType() const { return I16(4); }
    std::int16_t reserved6() const { return I16(6); }
    std::int16_t sampling() const { return I16(8); }  // 0.01 ms
    std::uint16_t framesPerPage() const { return U16(10); }
    std::int16_t trigger() const { return I16(12); }
    std::int16_t getEachData() const { return I16(14); }
    std::int16_t pageMode() const { return I16(16); }
    std::int16_t pageCount() const { return I16(18); }
    std::int16_t interval() const { return I16(20); }
    std::int16_t averages() const { return I16(22); }
    std::int16_t reserved24() const { return I16(24); }
    std::int16_t reserved26() const { return I16(26); }
    std::uint8_t offset1() const { return U8(28); }
    std::uint8_t offset2() const { return U8(29); }
    std::int16_t x2Gain() const { return I16(30); }
    std::int16_t reserved32() const { return I16(32); }
    std::int16_t reserved34() const { return I16(34); }
    std::uint8_t channel() const { return U8(48); }
    std::uint8_t referenceAverageOff() const { return U8(49); }
    std::uint8_t mirror1() const { return U8(50); }
    std::uint8_t mirror2() const { return U8(51); }
    std::int16_t shutterDelay() const { return I16(52); }
    std::uint8_t seSample() const { return U8(54); }
    std::uint16_t seInterval() const { return U16(56); }
    std::string text() const { return Chars(58, 20); }
    std::string text2() const { return Chars(78, 32); }
    std::uint8_t seDelay() const { return U8(110); }
    std::uint8_t hbin() const { return U8(111); }
    std::int16_t reserved112() const { return I16(112); }
    std::string text3() const { return Chars(114, 12); }
    std::int16_t width() const { return I16(126); }
    std::int16_t height() const { return I16(128); }

    void setReserved0(std::int16_t v) { SetI16(0, v); }
    void setReserved2(std::int16_t v) { SetI16(2, v); }
    void setCameraType(std::int16_t v) { SetI16(4, v); }
    void setReserved6(std::int16_t v) { SetI16(6, v); }
    void setSampling(std::int16_t v) { SetI16(8, v); }
    void setFramesPerPage(std::uint16_t v) { SetU16(10, v); }
    void setTrigger(std::int16_t v) { SetI16(12, v); }
    void setGetEachData(std::int16_t v) { SetI16(14, v); }
    void setPageMode(std::int16_t v) { SetI16(16, v); }
    void setPageCount(std::int16_t v) { SetI16(18, v); }
    void setInterval(std::int16_t v) { SetI16(20, v); }
    void setAverages(std::int16_t v) { SetI16(22, v); }
    void setReserved24(std::int16_t v) { SetI16(24, v); }
    void setReserved26(std::int16_t v) { SetI16(26, v); }
    void setOffset1(std::uint8_t v) { SetU8(28, v); }
    void setOffset2(std::uint8_t v) { SetU8(29, v); }
    void setX2Gain(std::int16_t v) { SetI16(30, v); }
    void setReserved32(std::int16_t v) { SetI16(32, v); }
    void setReserved34(std::int16_t v) { SetI16(34, v); }
    void setChannel(std::uint8_t v) { SetU8(48, v); }
    void setReferenceAverageOff(std::uint8_t v) { SetU8(49, v); }
    void setMirror1(std::uint8_t v) { SetU8(50, v); }
    void setMirror2(std::uint8_t v) { SetU8(51, v); }
    void setShutterDelay(std::int16_t v) { SetI16(52, v); }
    void setSeSample(std::uint8_t v) { SetU8(54, v); }
    void setSeInterval(std::uint16_t v) { SetU16(56, v); }
    void setText(const std::string& s) { SetChars(58, 20, s); }
    void setText2(const std::string& s) { SetChars(78, 32, s); }
    void setSeDelay(std::uint8_t v) { SetU8(110, v); }
    void setHbin(std::uint8_t v) { SetU8(111, v); }
    void setReserved112(std::int16_t v) { SetI16(112, v); }
    void setText3(const std::string& s) { SetChars(114, 12, s); }
    void setWidth(std::int16_t v) { SetI16(126, v); }
    void setHeight(std::int16_t v) { SetI16(128, v); }
};

// Stimulus pulse settings (534 bytes).
struct AqsPulseInfo : RawRecord<534> {
    // Channel 1 at 0..7, channel 2 at 8..15: delay, duration, count, interval.
    std::uint16_t delay(int ch) const { return U16(ch == 2 ? 8 : 0); }
    std::uint16_t duration(int ch) const { return U16(ch == 2 ? 10 : 2); }
    std::uint16_t count(int ch) const { return U16(ch == 2 ? 12 : 4); }
    std::uint16_t pulseInterval(int ch) const { return U16(ch == 2 ? 14 : 6); }
    std::int16_t timeUnit() const { return I16(16); }
    std::uint16_t delayedStim(int k) const { return U16(18 + 2 * std::size_t(k)); }  // k 0..2
    std::int16_t used(int ch) const { return I16(ch == 2 ? 26 : 24); }
    std::int16_t delayInFrames() const { return I16(28); }

    void setDelay(int ch, std::uint16_t v) { SetU16(ch == 2 ? 8 : 0, v); }
    void setDuration(int ch, std::uint16_t v) { SetU16(ch == 2 ? 10 : 2, v); }
    void setCount(int ch, std::uint16_t v) { SetU16(ch == 2 ? 12 : 4, v); }
    void setPulseInterval(int ch, std::uint16_t v) { SetU16(ch == 2 ? 14 : 6, v); }
    void setTimeUnit(std::int16_t v) { SetI16(16, v); }
    void setDelayedStim(int k, std::uint16_t v) { SetU16(18 + 2 * std::size_t(k), v); }
    void setUsed(int ch, std::int16_t v) { SetI16(ch == 2 ? 26 : 24, v); }
    void setDelayInFrames(std::int16_t v) { SetI16(28, v); }
};

// Acquisition record of Sarnex pipe data (712 bytes).
struct SarnexAcqInfo : RawRecord<712> {
    std::int32_t Int(std::size_t offset) const { return I32(offset); }
    void SetInt(std::size_t offset, std::int32_t v) { SetI32(offset, v); }
    std::int32_t sampleTime() const { return I32(0); }  // 0.1 ms
    std::int32_t sampleMode() const { return I32(4); }
    std::int32_t resetMode() const { return I32(8); }
    std::int32_t pageNumber() const { return I32(12); }
    std::int32_t pageFrames() const { return I32(16); }
    std::int32_t average() const { return I32(20); }
    std::int32_t triggerSource() const { return I32(24); }
    std::int32_t triggerPosition() const { return I32(28); }
    std::int32_t interval() const { return I32(32); }
    std::int32_t stimMode() const { return I32(72); }
    std::int32_t doutValue() const { return I32(76); }
    std::int32_t syncMode() const { return I32(80); }
    std::int32_t dualCamera() const { return I32(84); }
    std::int32_t gainMode() const { return I32(88); }
    std::string pulseFile() const { return Chars(92, 64); }
    std::string name() const { return Chars(156, 260); }
    std::string comment() const { return Chars(416, 260); }
    std::int32_t multiSample() const { return I32(676); }
    std::int32_t ledDrive() const { return I32(680); }
    std::int32_t pulse1Use() const { return I32(684); }
    std::int32_t pulse2Use() const { return I32(688); }
    std::string acquisitionDate() const { return Chars(692, 20); }
    // Pulse k (1 or 2): delay, width, interval (0.1 ms), number.
    std::int32_t pulseDelay(int k) const { return I32(k == 2 ? 56 : 40); }
    std::int32_t pulseWidth(int k) const { return I32(k == 2 ? 60 : 44); }
    std::int32_t pulseInterval(int k) const { return I32(k == 2 ? 64 : 48); }
    std::int32_t pulseNumber(int k) const { return I32(k == 2 ? 68 : 52); }
    void setText(std::size_t offset, std::size_t n, const std::string& s)
    {
        SetChars(offset, n, s);
    }
};

// Acquisition header of HX05 pipe data (1172 bytes).
struct Hx05AcqHeader : RawRecord<1172> {
    std::int32_t Int(std::size_t offset) const { return I32(offset); }
    void SetInt(std::size_t offset, std::int32_t v) { SetI32(offset, v); }
    std::int32_t extSync() const { return I32(0); }
    std::int32_t sampleTime() const { return I32(4); }  // 0.01 ms
    std::int32_t dualCamera() const { return I32(8); }
    std::int32_t frameNumber() const { return I32(12); }
    std::int32_t average() const { return I32(16); }
    std::int32_t interval() const { return I32(20); }
    std::int32_t shutterDelay() const { return I32(24); }
    std::int32_t shutterControl() const { return I32(28); }
    std::int32_t shutterInversion() const { return I32(32); }
    std::int32_t triggerSource() const { return I32(36); }
    std::int32_t triggerPosition() const { return I32(40); }
    std::int32_t analogLevel() const { return I32(44); }
    // Date text at 128 (to the end of the record or its NUL).
    std::string dateText() const { return Chars(128, kSize - 128); }
    void setDateText(const std::string& s) { SetChars(128, kSize - 128, s); }
};

// Pulse header of HX05 pipe data (1068 bytes).
struct Hx05PulseHeader : RawRecord<1068> {
    std::int32_t Int(std::size_t offset) const { return I32(offset); }
    void SetInt(std::size_t offset, std::int32_t v) { SetI32(offset, v); }
    // Pulse k (1 or 2): use, delay, width, interval (0.001 units), number.
    std::int32_t pulseUse(int k) const { return I32(k == 2 ? 20 : 0); }
    std::int32_t pulseDelay(int k) const { return I32(k == 2 ? 24 : 4); }
    std::int32_t pulseWidth(int k) const { return I32(k == 2 ? 28 : 8); }
    std::int32_t pulseInterval(int k) const { return I32(k == 2 ? 32 : 12); }
    std::int32_t pulseNumber(int k) const { return I32(k == 2 ? 36 : 16); }
    std::int32_t pulseTrigger() const { return I32(40); }
};

extern template struct RawRecord<152>;
extern template struct RawRecord<534>;
extern template struct RawRecord<712>;
extern template struct RawRecord<1172>;
extern template struct RawRecord<1068>;
