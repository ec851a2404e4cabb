// The stripe setup file: the six stripes of a measurement's main image with
// the display settings of their six map windows, one 772-byte little-endian
// record (layout in docs/FORMATS.md).
#pragma once

#include <QPoint>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

class CRmData;

inline constexpr int kStripeCount = 6;
// Stripe points and control offsets lie within +-32767 on both axes: no image
// is larger, and a curve through them stays far inside int.
inline constexpr int kStripeCoordinateLimit = 32767;
inline bool StripePointWithinLimit(QPoint p)
{
    auto in = [](int v) { return v >= -kStripeCoordinateLimit && v <= kStripeCoordinateLimit; };
    return in(p.x()) && in(p.y());
}

// The display settings of one stripe map window kept in the file.
struct StripeMapViewSettings {
    std::int32_t waveDisplay = 0;
    std::int32_t colorBar = 1;
    std::int32_t frameLine = 1;
    std::int16_t rotX = 0;
    std::int16_t rotY = 0;
    float distance = -10.0f;  // eye distance, negative
    float aspect = 1.0f;      // time axis scale
    float umPerPixel = 1.0f;
    bool operator==(const StripeMapViewSettings&) const = default;
};

// One segment: start and end point, and the control offsets of the start
// (first) and of the end (second).
struct StripeSegmentRecord {
    QPoint start, end, startOffset, endOffset;
    bool operator==(const StripeSegmentRecord&) const = default;
};

struct StripeMapSetup {
    static constexpr std::size_t kSize = 772;
    std::int32_t current = 0;
    std::array<std::int32_t, kStripeCount> kinds{1, 1, 1, 1, 1, 1};
    std::array<std::array<StripeSegmentRecord, 3>, kStripeCount> segments{};
    std::array<StripeMapViewSettings, kStripeCount> maps{};

    void Pack(std::span<std::uint8_t> out) const;
    // Decodes a record read from a file: nullopt when it is shorter than
    // 772 bytes, its current stripe lies outside 0..5, a kind outside 1..3,
    // a point or offset beyond kStripeCoordinateLimit or a float is not finite.
    static std::optional<StripeMapSetup> Unpack(std::span<const std::uint8_t> in);
    bool operator==(const StripeMapSetup&) const = default;
};

// Writes the record (atomically); false when the file cannot be written.
bool WriteStripeMapSetup(const std::string& path, const StripeMapSetup& setup);

// The stripes of the measurement's main image (all six, all three segments)
// with the given current stripe and map settings.
StripeMapSetup CaptureStripeSetup(const CRmData& data, int current,
                                  const std::array<StripeMapViewSettings, kStripeCount>& maps);
// Gives the main image the record's kinds, points and offsets and recomputes
// every segment's curve. Nothing without a main image.
void ApplyStripeSetup(CRmData& data, const StripeMapSetup& setup);

// "Error[DLG 0522]: File can not open! " + path.
std::string StripeSetupErrorText(const std::string& path);
// Reads and checks a record, with its message: "Error[DLG 0522]: File can not open! "
// + path when the file cannot be read, "Error[DLG 0529]: file format error! "
// + path when its record is refused (short, a current stripe or kind out of
// range, a point beyond the limit, a value that is not a number).
std::optional<StripeMapSetup> LoadStripeMapSetup(const std::string& path);
