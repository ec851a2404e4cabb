/*
 * Samples an activation result along a line and turns the samples into CSV text, and finds where a
 * second line at a chosen angle crosses the region border. BuildActivationStripe produces the
 * ordered points and a profile of equal length, which StripeCsvLines walks by a shared index.
 * ComputeHelpLine needs only the points, taking the first and last as the stripe's direction.
 * Nothing is kept between calls; problems are reported through msg::Report.
 */
#include "analysis/activation/ActivationStripe.h"

#include "analysis/activation/ActivationMap.h"
#include "kernels/LineRasterizer.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Index 1 runs from upper left to lower right, any other index from lower left to upper right,
// both 20 pixels inside. For 100 x 100 that is (20,20) to (80,80) and (20,80) to (80,20). In a
// very small region the ends can fall outside; BuildActivationStripe clamps them.
void DefaultStripeEnds(int index, int W, int H, QPoint& start, QPoint& end)
{
    if (index == 1) {
        start = QPoint(20, 20);
        end = QPoint(W - 20, H - 20);
    } else {
        start = QPoint(20, H - 20);
        end = QPoint(W - 20, 20);
    }
}

ActivationStripe BuildActivationStripe(QPoint& start, QPoint& end, const ActivationResult& r,
                                       std::int32_t frameCount)
{
    ActivationStripe s;
    // At least 1, because std::clamp needs an upper bound not below the lower one; an empty result
    // pulls both ends to (0,0).
    const int W = std::max(r.W, 1), H = std::max(r.H, 1);
    start = QPoint(std::clamp(start.x(), 0, W - 1), std::clamp(start.y(), 0, H - 1));
    end = QPoint(std::clamp(end.x(), 0, W - 1), std::clamp(end.y(), 0, H - 1));
    s.start = start;
    s.end = end;
    const double dx = end.x() - start.x(), dy = end.y() - start.y();
    s.length = std::sqrt(dx * dx + dy * dy);
    // Squared distances from the origin pick the end where scanning starts, so swapping the ends
    // yields the same pixels unless the distances tie.
    const std::int64_t ds = std::int64_t(start.x()) * start.x() + std::int64_t(start.y()) * start.y();
    const std::int64_t de = std::int64_t(end.x()) * end.x() + std::int64_t(end.y()) * end.y();
    const QPoint a = ds <= de ? start : end;
    const QPoint b = ds <= de ? end : start;
    RasterizeLine(a, b, LineScanOrder::AlongLongerAxis, s.points);
    RemoveLaterDuplicates(s.points);
    if (!s.points.empty() && s.points.front() != start) {
        if (s.points.back() == start)
            std::reverse(s.points.begin(), s.points.end());
        else
            msg::Report("Error[DLG 0525]: stripe show order Error! ");
    }
    s.maxFrame = 0;
    // Starting at the frame count lets any real frame lower it. With no passing pixel the minimum
    // stays there, above the maximum of 0.
    s.minFrame = frameCount;
    for (const QPoint& p : s.points) {
        std::int32_t v = -1;
        if (!r.Empty() && p.x() < r.W && p.y() < r.H)
            v = r.activationFrames[std::size_t(p.y()) * r.W + p.x()];
        s.profile.push_back(v);
        s.maxFrame = std::max(s.maxFrame, v);
        if (v != -1)
            s.minFrame = std::min(s.minFrame, v);
    }
    return s;
}

// The distance is the straight line from the first point, not a sum along the pixels: from (20,20)
// to (23,24) it is 5.00. A pixel that never passed gets ### in place of a time.
std::vector<std::string> StripeCsvLines(const ActivationStripe& s, const ActivationResult& r)
{
    std::vector<std::string> lines{"pt[x][y], distance,ActivationTime(msec)"};
    if (s.points.empty())
        return lines;
    const QPoint first = s.points.front();
    for (std::size_t i = 0; i < s.points.size(); ++i) {
        const QPoint p = s.points[i];
        const double dx = p.x() - first.x(), dy = p.y() - first.y();
        const double d = std::sqrt(dx * dx + dy * dy);
        if (s.profile[i] == -1)
            lines.push_back(text::FormatC("[%d][%d],%.2f,###", p.x(), p.y(), d));
        else
            lines.push_back(text::FormatC("[%d][%d],%.2f,%.2f", p.x(), p.y(), d,
                                          double(r.TimeMs(s.profile[i]))));
    }
    return lines;
}

bool WriteStripeCsv(const ActivationStripe& s, const ActivationResult& r,
                    const std::filesystem::path& path)
{
    if (text::WriteLines(path, StripeCsvLines(s, r), text::LineEnd::CrLf))
        return true;
    msg::Report("Error[DLG 0527:: File can not open! " + path.string());
    return false;
}

namespace {

constexpr double kPi = 3.141592;

// Truncation toward zero, saturated far outside any region.
std::int64_t Trunc(double v)
{
    // Only NaN differs from itself. The value returned lies outside the region, also after the
    // negation done for the top border.
    if (!(v == v))
        return std::numeric_limits<std::int32_t>::min();
    v = std::trunc(v);
    // Clamping comes before the cast, since converting a double beyond the integer's range is
    // undefined.
    return std::int64_t(std::clamp(v, -4.0e9, 4.0e9));
}

}  // namespace

std::optional<HelpLine> ComputeHelpLine(const std::vector<QPoint>& stripe, int helpIndex,
                                        const std::string& angleText, int W, int H)
{
    if (stripe.empty())
        return std::nullopt;
    const QPoint F = stripe.front(), T = stripe.back();
    const std::optional<double> angleOpt = text::ParseDoubleC(angleText);
    if (T == F || !angleOpt || !std::isfinite(*angleOpt))
        return std::nullopt;
    const double angle = *angleOpt;
    const QPoint P = stripe[std::size_t(std::clamp<int>(helpIndex, 0, int(stripe.size()) - 1))];
    const bool vertical = F.x() == T.x(), horizontal = F.y() == T.y();
    if (vertical && angle == 90)
        return HelpLine{QPoint(0, P.y()), QPoint(W - 1, P.y())};
    if (horizontal && angle == 90)
        return HelpLine{QPoint(P.x(), 0), QPoint(P.x(), H - 1)};

    // A vertical stripe divides by zero here, giving an infinite slope that the isfinite test
    // below catches if it is still in use.
    const double slope = double(T.y() - F.y()) / double(T.x() - F.x());
    double m;
    if (angle == 180 || angle == 360) {
        m = slope;
    } else if (angle == 90) {
        m = -1 / slope;
    } else {
        const double a = angle * kPi / 180;
        if (vertical)
            m = std::tan((angle + 90) * kPi / 180);
        else if (horizontal)
            m = std::tan(a);
        else
            m = (std::tan(a) + slope) / (1 - std::tan(a) * slope);
    }
    // An infinite slope is the vertical line through P.
    if (!std::isfinite(m))
        return HelpLine{QPoint(P.x(), 0), QPoint(P.x(), H - 1)};

    std::vector<QPoint> kept;
    const std::int64_t b = Trunc(P.y() - P.x() * m + 0.5);
    if (0 <= b && b <= H)
        kept.emplace_back(0, int(b));
    const std::int64_t yr = Trunc((W - 1) * m + double(b) + 0.5);
    if (0 <= yr && yr <= H)
        kept.emplace_back(W - 1, int(yr));
    // A slope of 0 never meets the top or bottom border.
    if (m != 0) {
        const std::int64_t xt = -Trunc(double(b) / m - 0.5);
        if (0 <= xt && xt <= W)
            kept.emplace_back(int(xt), 0);
        const std::int64_t xb = Trunc((double(H) - double(b) - 1) / m);
        if (0 <= xb && xb <= W)
            kept.emplace_back(int(xb), H - 1);
    }
    if (kept.size() < 2) {
        msg::Report("Error[DLG 0526]: Help line error! ");
        return std::nullopt;
    }
    // Left and right crossings come first, so corners found twice do no harm: for 100 x 100, P =
    // (50,50) and m = 1, the list is (0,0), (99,99), (0,0), (99,99), and the first two span the
    // region.
    return HelpLine{kept[0], kept[1]};
}
