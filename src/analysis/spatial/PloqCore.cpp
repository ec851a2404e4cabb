/*
 * These are free functions without shared state; the caller passes results from one to the next.
 * PloqPlacePoint gives a point its first place, while a click goes through PloqNearestPoint to
 * choose a distance and then PloqPointAtAngle to turn that point about the base. PloqAverage and
 * PloqCsvLines treat values missing from a short wave as 0.
 */
#include "analysis/spatial/PloqCore.h"

#include "platform/TextFile.h"

#include <cmath>

QPoint PloqPlacePoint(QPoint base, double d, int W, int H)
{
    const double bx = base.x(), by = base.y();
    // For base (10, 90), d = 20 and H = 100, below would be 110, so the point goes above to (10,
    // 70).
    if (by + d < H)
        return QPoint(int(bx), int(by + d));
    if (by - d > 0)
        return QPoint(int(bx), int(by - d));
    if (bx + d < W)
        return QPoint(int(bx + d), int(by));
    return QPoint(int(bx - d), int(by));
}

std::optional<int> PloqNearestPoint(const std::vector<double>& distances, QPoint base, QPoint click)
{
    const double d = std::hypot(double(click.x() - base.x()), double(click.y() - base.y()));
    std::optional<int> best;
    double bestDiff = 0;
    for (std::size_t i = 0; i < distances.size(); ++i) {
        const double diff = std::fabs(distances[i] - d);
        // The strict comparison lets the earlier point win a tie.
        if (!best || diff < bestDiff) {
            best = int(i);
            bestDiff = diff;
        }
    }
    if (!best || bestDiff > 5.0)
        return std::nullopt;
    return best;
}

QPoint PloqPointAtAngle(QPoint base, QPoint click, double distance)
{
    const double a = std::atan2(double(click.y() - base.y()), double(click.x() - base.x()));
    // Adding 0.5 before the cut rounds coordinates from 0 up. Base (10, 10), click (13, 14) and
    // distance 10 give (16, 18). A click on the base itself has angle 0 and puts the point to its
    // right.
    return QPoint(int(base.x() + std::cos(a) * distance + 0.5), int(base.y() + std::sin(a) * distance + 0.5));
}

std::vector<double> PloqAverage(const std::vector<std::vector<double>>& waves, int frames)
{
    std::vector<double> avg(std::size_t(std::max(frames, 0)), 0.0);
    if (waves.empty())
        return avg;
    for (int k = 0; k < frames; ++k) {
        double s = 0;
        // A wave that has ended still counts in the divisor: 4 and a missing value average to 2.
        for (const auto& w : waves)
            s += std::size_t(k) < w.size() ? w[std::size_t(k)] : 0.0;
        avg[std::size_t(k)] = s / double(waves.size());
    }
    return avg;
}

std::vector<std::string> PloqCsvLines(const PloqHalf& upper, const PloqHalf* lower)
{
    std::vector<std::string> lines;
    std::string head;
    for (QPoint p : upper.points)
        head += text::FormatC("[%d][%d],", p.x(), p.y());
    head += "Average,,";
    if (lower)
        for (QPoint p : lower->points)
            head += text::FormatC("[%d][%d],", p.x(), p.y());
    head += "Average,,";
    lines.push_back(head);
    auto at = [](const std::vector<double>& v, int k) {
        return std::size_t(k) < v.size() ? v[std::size_t(k)] : 0.0;
    };
    // The upper half sets the number of rows, so later frames of a longer lower half are not
    // written.
    for (int k = 0; k < upper.frames; ++k) {
        std::string line;
        for (const auto& w : upper.waves)
            line += text::FormatC("%.2f,", at(w, k));
        // The doubled comma leaves an empty column between the halves.
        line += text::FormatC("%.2f,,", at(upper.average, k));
        if (lower && k < lower->frames) {
            for (const auto& w : lower->waves)
                line += text::FormatC("%.2f,", at(w, k));
            line += text::FormatC("%.2f,,", at(lower->average, k));
        }
        lines.push_back(line);
    }
    return lines;
}
