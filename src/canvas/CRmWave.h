// One time course of a measurement with its graph box on the canvas.
//
// A wave is taken from a pixel or a region of the frames (with the display
// filters), an analog channel, an ADC input, stimulus bits carried in the raw
// frame words, a stimulus channel's pulse train or the count of pixels beyond
// the display threshold. The wave never owns measurement data: it refers to
// the measurement's frames, background, analog data, geometry and analog
// layout, and to the display block of its last computation or drawing.
//
// Rectangles returned here have exclusive right and bottom edges:
// QRect(l, t, r - l, b - t).
#pragma once

#include "data/RmRecords.h"
#include "kernels/RegionMarks.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QIODevice;
class QPainter;
class CRmData;

namespace rec {
class ByteWriter;
class ByteReader;
}  // namespace rec

// Stimulus-bit kinds of a stimulus-bit wave (m_stimBits).
enum : std::int32_t {
    STIM_BITS_PULSE1 = 0x10,
    STIM_BITS_PULSE2 = 0x20,
    STIM_BITS_STIM1 = 0x100,
    STIM_BITS_STIM2 = 0x200,
};

// Region shapes of a region wave (m_roiShape); -1 = no region.
enum : std::int32_t {
    ROI_SHAPE_LINE = 0,
    ROI_SHAPE_POLYGON = 1,
    ROI_SHAPE_RECTANGLE = 2,
    ROI_SHAPE_OVAL = 3,
};
extern const std::array<const char*, 4> ROI_SHAPE_NAMES;

// Drawing modes of CRmWave::Draw.
enum : std::int32_t {
    WAVE_DRAW_NORMAL = 0,
    WAVE_DRAW_SELECTED = 1,
    WAVE_DRAW_PREVIEW = 2,
    WAVE_DRAW_PREVIEW_NO_AXIS = 3,
};

constexpr std::int32_t WAVE_BOX_HEIGHT = 100;
// Words of one raw camera frame (128 columns x 100 rows) that the ADC and
// stimulus-bit waves address.
constexpr std::int32_t WAVE_RAW_FRAME_WORDS = 12800;

// The default colours of new waves, 0x00BBGGRR; a new wave of a measurement
// takes entry (number of waves it already has) mod 7.
extern const std::array<std::uint32_t, 7> WAVE_COLORS;

// RmWaveRecord: the 96-byte record of one wave in a canvas file.
struct RmWaveRecord {
    static constexpr std::size_t kSize = 96;
    QPoint point;
    QPoint position;
    std::int32_t analogChannel = 0;
    std::uint32_t color = 0;  // bytes R, G, B, 0
    std::int32_t lineWidth = 0;
    double verticalScale = 0;
    std::int32_t stimBits = 0;
    std::int16_t pixelCountFlag = 0;
    std::int16_t adcChannel = 0;
    std::int32_t stimChannel = 0;

    void Pack(std::span<std::uint8_t> out) const;
    static RmWaveRecord Unpack(std::span<const std::uint8_t> in);
    bool operator==(const RmWaveRecord&) const = default;
};

class CRmWave {
public:
    // Optical (pixel or region) wave.
    CRmWave(const std::int16_t* frames, const std::int16_t* background, QPoint point,
            std::int32_t frameCount, std::uint32_t color, bool merge, const RmGeometry& geometry);
    // Analog-channel wave.
    CRmWave(const std::int16_t* analogData, const std::int16_t* background,
            std::int32_t analogChannel, std::int32_t frameCount, std::uint32_t color,
            const RmAnalogLayout& analogLayout, const RmGeometry& geometry);
    // Pixel-count wave.
    CRmWave(const std::int16_t* frames, const std::int16_t* background, std::int32_t frameCount,
            std::uint32_t color, bool merge, const RmGeometry& geometry);
    // Restore from a canvas file (followed by ReadRecord).
    CRmWave(const std::int16_t* frames, const std::int16_t* background,
            const std::int16_t* analogData, std::int32_t frameCount, bool merge,
            const RmGeometry& geometry, const RmAnalogLayout& analogLayout);
    // ADC input wave; the creator then sets the ADC channel (1 to 8).
    CRmWave(const std::int16_t* frames, std::int32_t frameCount, std::uint32_t color,
            const RmAnalogLayout& analogLayout, const RmGeometry& geometry);
    // Stimulus-channel wave; the creator then sets the stimulus channel.
    CRmWave(const AqsPulseInfo& pulseInfo, std::int32_t frameCount, std::uint32_t color,
            const RmGeometry& geometry);
    virtual ~CRmWave();
    CRmWave(const CRmWave&) = delete;
    CRmWave& operator=(const CRmWave&) = delete;

    // The display block whose box width positions the wave before its first
    // computation or drawing (the measurement binds its own block at once).
    void BindInfo(const RmInfoBlock& block) { m_info = &block; }
    const RmInfoBlock* GetInfo() const { return m_info; }

    // ---- object (CRmWave.cpp) ----
    bool Rebind(std::int32_t frameCount, const std::int16_t* background,
                const std::int16_t* frames, const std::int16_t* analogData);
    QPoint GetPosition() const { return m_position; }
    void SetPosition(QPoint p, bool round);
    std::uint8_t IsAnalog() const { return m_isAnalog; }
    std::int32_t GetAnalogChannel() const { return m_analogChannel; }
    void SetColor(std::uint32_t color) { m_color = color; }
    std::uint32_t GetColor() const { return m_color; }
    void SetLineWidth(std::int32_t width) { m_lineWidth = width; }
    std::int32_t GetLineWidth() const { return m_lineWidth; }
    void SetPoint(QPoint p);
    QPoint GetPoint() const { return m_point; }
    std::int32_t GetFrameAtX(std::int32_t x) const;
    const std::vector<QPoint>& GetRegionPixels() const { return m_regionPixels; }
    const std::vector<QPoint>& GetRoiVertices() const { return m_roiVertices; }
    bool AllocateMergeValues();
    void FreeMergeValues();
    QRect GetRect() const;
    QRect GetHitRect() const;
    QRect GetPlotRect() const;
    QRect GetExtentRect() const;
    // The width an optical wave's box is drawn with: the block's wave size,
    // at most 400.
    static std::int32_t DrawnBoxWidth(const RmInfoBlock& info);
    // Where an optical wave's box shows the frame line of `frame` under
    // `info`, as Draw places it.
    std::int32_t FrameLineX(const RmInfoBlock& info, std::int32_t frame) const;
    QRect GetMarkerRect() const;
    // The time-scale label Draw writes for an optical wave under `info`
    // (the first wave drawn, with the x-scale switch on): its text and the
    // top right corner it is right-aligned at; none when Draw writes none.
    struct ScaleLabel {
        QString text;
        QPoint topRight;
    };
    std::optional<ScaleLabel> TimeScaleLabel(const RmInfoBlock& info, bool firstWave) const;
    void SetRegion(const std::vector<QPoint>& points, std::int32_t shape);
    bool ExportRegionPointsCsv(const std::string& path) const;
    void GetRecord(RmWaveRecord& record) const;
    void SetRecord(const RmWaveRecord& record);
    bool WriteRecord(QIODevice& file) const;
    bool ReadRecord(QIODevice& file);
    void WriteRecord(rec::ByteWriter& out) const;
    bool ReadRecord(rec::ByteReader& in);

    // Kind members the creators set.
    void SetAdcChannel(std::int16_t channel) { m_adcChannel = channel; }
    std::int16_t GetAdcChannel() const { return m_adcChannel; }
    void SetStimBits(std::int32_t bits) { m_stimBits = bits; }
    std::int32_t GetStimBits() const { return m_stimBits; }
    void SetStimChannel(std::int32_t channel) { m_stimChannel = channel; }
    std::int32_t GetStimChannel() const { return m_stimChannel; }
    const AqsPulseInfo& GetPulseInfo() const { return m_pulseInfo; }
    void SetPulseInfo(const AqsPulseInfo& info) { m_pulseInfo = info; }
    std::uint8_t IsPixelCount() const { return m_isPixelCount; }
    std::int32_t GetRoiShape() const { return m_roiShape; }

    // ---- computation (CRmWaveCompute.cpp) ----
    void Compute(const RmInfoBlock& block);
    void ComputeMergedValues();
    void CountOverThreshold(const RmInfoBlock& block);
    double GetVerticalScale(const RmInfoBlock& block) const;
    void SetThresholdRegion(std::int32_t frame);
    void ClearThresholdRegion();
    std::int32_t GrowThresholdRegion(std::int32_t frame);

    // The values CRmWave::Compute gives a point wave at every ROI pixel (one
    // temporary wave per pixel, as the analysis windows make them), computed
    // together and in parallel: out[(y x roiWidth + x) x frameCount + k].
    // Square averaging shares its box sums between the pixels; the other
    // settings compute one wave per pixel. Merged values are not made.
    static void ComputeAllPixels(const std::int16_t* frames, const std::int16_t* background,
                                 const RmGeometry& geometry, const RmInfoBlock& block,
                                 std::vector<double>& out);

    // Values of the last computation; empty when the wave has none.
    const std::vector<double>& GetValues() const { return m_values; }
    const std::vector<double>& GetMergeValues() const { return m_mergeValues; }
    bool HasValues() const { return !m_values.empty(); }
    bool HasMergeValues() const { return !m_mergeValues.empty(); }
    std::int32_t GetAveragedPixels() const { return m_averagedPixels; }
    double GetBackgroundValue() const { return m_backgroundValue; }
    std::int32_t GetRadius() const { return m_radius; }
    std::uint8_t IsCircle() const { return m_isCircle; }
    const std::vector<std::uint8_t>& GetRegionMask() const { return m_regionMask; }

    // ---- drawing (CRmWaveDraw.cpp, CRmWaveChannels.cpp) ----
    // `keepClear`: the box of a text the percent label must not cover (the
    // measurement's name); a label that would meet it stands on top of it.
    void Draw(QPainter& dc, std::int32_t imageX, std::int32_t imageY, RmInfoBlock& info,
              bool firstWave, bool fmaxReference, std::int32_t mode,
              const QRect& keepClear = QRect());
    void DrawAdc(QPainter& dc, bool firstWave);
    void DrawAnalog(QPainter& dc, bool firstWave);
    void DrawStimulusBits(QPainter& dc, bool firstWave);
    void DrawStimulusChannel(QPainter& dc, bool firstWave);
    void DrawPixelCount(QPainter& dc, bool firstWave);
    void DrawStimulusPulses(QPainter& dc, const AqsPulseInfo& pulseInfo,
                            const RmGeometry& geometry);
    void DrawValueText(QPainter& dc, std::int32_t frame);

    double GetVerticalScaleDrawn() const { return m_verticalScale; }
    double GetPercentPerDiv() const { return m_percentPerDiv; }
    QPoint GetImageOrigin() const { return QPoint(m_imageOriginX, m_imageOriginY); }
    const QFont& GetFont() const { return m_font; }

private:
    void InitCommon(std::int32_t frameCount);
    bool AllocateValues(std::vector<double>& values, std::int32_t count);
    std::int32_t BoxWidth() const;
    // The partner's pulse record, parsed from its header text once per partner.
    const AqsPulseInfo* PartnerPulseInfo(const CRmData& partner);

    const RmInfoBlock* m_info = nullptr;
    std::uint8_t m_isAnalog = 0;
    std::int32_t m_stimBits = 0;
    std::int32_t m_stimChannel = 0;
    AqsPulseInfo m_pulseInfo;
    std::int16_t m_adcChannel = 0;
    std::int32_t m_roiShape = -1;
    std::uint8_t m_isPixelCount = 0;
    std::int32_t m_averagedPixels = 0;
    std::vector<QPoint> m_regionPixels;
    std::vector<QPoint> m_roiVertices;
    std::vector<double> m_values;       // empty = absent
    std::vector<double> m_mergeValues;  // empty = absent
    QFont m_font;
    std::uint8_t m_isCircle = 0;
    std::int32_t m_radius = 0;
    const std::int16_t* m_frames = nullptr;
    std::int32_t m_imageOriginY = 0;
    std::int32_t m_imageOriginX = 0;
    std::vector<std::uint8_t> m_regionMask;  // empty = none
    const std::int16_t* m_background = nullptr;
    const std::int16_t* m_analogData = nullptr;
    RmLogFont m_logFont;
    double m_backgroundValue = 0;
    QPoint m_position{0, 0};
    QPoint m_point{0, 0};
    std::int32_t m_analogChannel = 0;
    std::uint32_t m_color = 0;
    std::int32_t m_lineWidth = 0;
    const RmGeometry* m_geometry = nullptr;
    const RmAnalogLayout* m_analogLayout = nullptr;
    std::int32_t m_frameCount = 0;
    double m_verticalScale = 0;
    double m_percentPerDiv = -1.0;

    // The invalid-point message is shown once per bad point, not at every
    // repaint.
    bool m_pointErrorShown = false;
    // Pulse record of the merge partner's header, kept per partner.
    const CRmData* m_partnerPulseOwner = nullptr;
    std::string m_partnerPulsePath;
    std::unique_ptr<AqsPulseInfo> m_partnerPulseInfo;
};
