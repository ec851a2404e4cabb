// Stripes across the activation map: the pixels of a line between two end
// points, the activation frames along it, its CSV, and the help line drawn
// across stripe 1 at a chosen point and angle.
#pragma once

#include <QPoint>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct ActivationResult;

struct ActivationStripe {
    QPoint start, end;             // clamped into the region
    std::vector<QPoint> points;    // from the start
    std::vector<std::int32_t> profile;  // activation frame per point, or -1
    double length = 0;
    std::int32_t maxFrame = 0;     // over every entry
    std::int32_t minFrame = 0;     // starts at the frame count; -1 entries skipped
};

// Default end points of stripe 1 and 2 for a region of W x H.
void DefaultStripeEnds(int index, int W, int H, QPoint& start, QPoint& end);

// Builds a stripe: the end points are clamped into the region (and stored
// back), the line is rasterised from the end nearer the region origin, later
// duplicates removed and the list ordered from the start. When the list
// neither starts nor ends at the start point, "Error[DLG 0525]: stripe show
// order Error! " is shown and the order kept.
ActivationStripe BuildActivationStripe(QPoint& start, QPoint& end, const ActivationResult& r,
                                       std::int32_t frameCount);

// Lines of the stripe CSV.
std::vector<std::string> StripeCsvLines(const ActivationStripe& s, const ActivationResult& r);
// Writes it; "Error[DLG 0527:: File can not open! " + path on failure.
bool WriteStripeCsv(const ActivationStripe& s, const ActivationResult& r,
                    const std::filesystem::path& path);

struct HelpLine {
    QPoint p1, p2;
};

// The help line across stripe 1 (its points) through the point at
// `helpIndex` (clamped to the list) at `angleText` degrees, for a region of
// W x H. nullopt without a message when the stripe is one point or the angle
// is no number; nullopt after "Error[DLG 0526]: Help line error! " when the
// line crosses the region border fewer than twice.
std::optional<HelpLine> ComputeHelpLine(const std::vector<QPoint>& stripe, int helpIndex,
                                        const std::string& angleText, int W, int H);
