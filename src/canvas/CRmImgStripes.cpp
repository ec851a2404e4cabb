// The six stripe markers of an image: straight lines or cubic Bezier curves
// over the image, edited by the stripe windows and sampled along their
// points.
#include "canvas/CRmImg.h"

#include "data/RmRecords.h"

#include <QPainter>
#include <QPen>

#include <cmath>

namespace {

// Canvas offset of a ROI coordinate at scale s: trunc(v x s).
inline int Scaled(int v, double s)
{
    // Truncation is toward zero on both sides: at scale 1.5, 33 gives 49 and -3 gives -4. Hit
    // rectangles, screen points and drawn markers all scale through here, so they round alike.
    return int(double(v) * s);
}

}  // namespace

// Works on end points and control offsets alone: the mode and the stored curve points stay as they
// were, so curve points are out of date until ComputeStripeCurve runs.
void CRmImg::ResetStripe(int stripe)
{
    if (!ValidStripe(stripe))
        return;
    // Integer tenths of the ROI: a width of 128 gives d = 12 and end points at x = 24, 48, 72 and
    // 96. Below 10 pixels, or without geometry, d is 0 and the end points coincide on that axis.
    const int d = m_geometry ? m_geometry->roiWidth / 10 : 0;
    const int e = m_geometry ? m_geometry->roiHeight / 10 : 0;
    auto& E = m_stripeEnds[std::size_t(stripe)];
    auto& C = m_stripeControls[std::size_t(stripe)];
    E[0] = QPoint(2 * d, 2 * e);
    E[1] = E[2] = QPoint(4 * d, 4 * e);
    E[3] = E[4] = QPoint(6 * d, 6 * e);
    E[5] = QPoint(8 * d, 8 * e);
    C[0] = C[2] = C[4] = QPoint(-10, -10);
    C[1] = C[3] = C[5] = QPoint(10, 10);
}

// Only entering or leaving the three-segment mode converts points. Switching between the line and
// the single segment keeps them, since both use E[0] and E[1], and setting the mode already held
// changes nothing. The mode is stored without a range check.
void CRmImg::SetStripeMode(int stripe, std::int32_t mode)
{
    if (!ValidStripe(stripe))
        return;
    const std::int32_t old = m_stripeModes[std::size_t(stripe)];
    m_stripeModes[std::size_t(stripe)] = mode;
    auto& E = m_stripeEnds[std::size_t(stripe)];
    auto& C = m_stripeControls[std::size_t(stripe)];
    if (old != STRIPE_MODE_BEZIER3 && mode == STRIPE_MODE_BEZIER3) {
        // The single segment's end becomes the end of the curve; the joints
        // divide it in thirds (each division truncating on its own).
        E[5] = E[1];
        // Copied before E[1] is overwritten, because both joints derive from the old end. For x0 =
        // 10 and x1 = 50 the joints fall at 6 + 16 = 22 and 3 + 33 = 36.
        const int x0 = E[0].x(), y0 = E[0].y(), x1 = E[1].x(), y1 = E[1].y();
        E[1] = QPoint((2 * x0) / 3 + x1 / 3, (2 * y0) / 3 + y1 / 3);
        E[3] = QPoint(x0 / 3 + (2 * x1) / 3, y0 / 3 + (2 * y1) / 3);
        E[2] = E[1];
        E[4] = E[3];
        // The old end's offset moves along with it to slot 5, and must do so before slot 1
        // receives the joint's offset.
        C[5] = C[1];
        C[1] = QPoint(-5, -5);
        C[2] = QPoint(5, 5);
        C[3] = QPoint(-5, -5);
        C[4] = QPoint(5, 5);
    } else if (old == STRIPE_MODE_BEZIER3 && mode != STRIPE_MODE_BEZIER3) {
        // The curve's far end becomes the end of the single piece and the joints are dropped;
        // returning to three segments computes new ones.
        E[1] = E[5];
        C[1] = C[5];
    }
}

std::int32_t CRmImg::GetStripeMode(int stripe) const
{
    // 0 is none of the stripe modes, so it marks an invalid stripe.
    return ValidStripe(stripe) ? m_stripeModes[std::size_t(stripe)] : 0;
}

// In the three-segment mode index 1 is the first joint, not the end of the whole curve, which is
// E[5].
QPoint CRmImg::GetStripeEndPoint(int stripe, int index) const
{
    if (!ValidStripe(stripe) || (index != 0 && index != 1))
        return QPoint(0, 0);
    return m_stripeEnds[std::size_t(stripe)][std::size_t(index)];
}

// The offset is relative to the end point of the same index; add the two for the control point
// itself.
QPoint CRmImg::GetStripeControlOffset(int stripe, int index) const
{
    if (!ValidStripe(stripe) || index < 0 || index > 5)
        return QPoint(0, 0);
    return m_stripeControls[std::size_t(stripe)][std::size_t(index)];
}

QPoint CRmImg::GetStripeEnd(int stripe, int index) const
{
    if (!ValidStripe(stripe) || index < 0 || index > 5)
        return QPoint(0, 0);
    return m_stripeEnds[std::size_t(stripe)][std::size_t(index)];
}

// The caller has to keep E[1] equal to E[2] and E[3] equal to E[4], or the three segments come
// apart.
void CRmImg::SetStripeEndRaw(int stripe, int index, QPoint end, QPoint offset)
{
    if (!ValidStripe(stripe) || index < 0 || index > 5)
        return;
    m_stripeEnds[std::size_t(stripe)][std::size_t(index)] = end;
    m_stripeControls[std::size_t(stripe)][std::size_t(index)] = offset;
}

QRect CRmImg::GetStripeHandleRect(int stripe, int segment, int handle) const
{
    const QRect none(0, 0, 0, 0);
    if (!ValidStripe(stripe) || handle < 0 || handle > 3 || segment < 0 || segment > 2)
        return none;
    const auto& E = m_stripeEnds[std::size_t(stripe)];
    const auto& C = m_stripeControls[std::size_t(stripe)];
    QPoint p;
    if (m_stripeModes[std::size_t(stripe)] == STRIPE_MODE_LINE) {
        if (handle > 1)
            return none;
        p = E[std::size_t(handle)];
    } else if (handle <= 1) {
        p = E[std::size_t(2 * segment + handle)];
    } else {
        // Handles 2 and 3 map to the segment's start and end slots: segment 1, handle 3 gives i =
        // 3, the control point E[3] + C[3].
        const std::size_t i = std::size_t(2 * segment + handle - 2);
        p = E[i] + C[i];
    }
    const double s = GetScale();
    const int X = Scaled(p.x(), s) + m_drawOrigin.x();
    const int Y = Scaled(p.y(), s) + m_drawOrigin.y();
    return QRect(X - 10, Y - 10, 20, 20);
}

// Moving an end point leaves its offset alone, so its control point travels with it. A joint is
// stored twice, as the end of one segment and the start of the next, and the copies below keep the
// two equal. Their offsets stay independent, so the curve may bend sharply at a joint.
void CRmImg::MoveStripeHandle(int stripe, int segment, QPoint point, int handle)
{
    if (!ValidStripe(stripe) || segment < 0 || segment > 2)
        return;
    auto& E = m_stripeEnds[std::size_t(stripe)];
    auto& C = m_stripeControls[std::size_t(stripe)];
    if (m_stripeModes[std::size_t(stripe)] == STRIPE_MODE_LINE) {
        if (handle == 0 || handle == 1)
            E[std::size_t(handle)] = point;
    } else if (handle == 0 || handle == 1) {
        E[std::size_t(2 * segment + handle)] = point;
    } else if (handle == 2 || handle == 3) {
        const std::size_t i = std::size_t(2 * segment + handle - 2);
        C[i] = point - E[i];
    }
    // The joints of the three segments follow.
    if (segment == 0 && handle == 1)
        E[2] = E[1];
    else if (segment == 1 && handle == 1)
        E[4] = E[3];
    else if (segment == 1 && handle == 0)
        E[1] = E[2];
    else if (segment == 2 && handle == 0)
        E[3] = E[4];
}

// Fills both the ROI points and the screen points of one segment. Neither follows later edits,
// zoom changes or a new draw origin until this runs again.
void CRmImg::ComputeStripeCurve(int stripe, int segment)
{
    if (!ValidStripe(stripe) || segment < 0 || segment > 2)
        return;
    const auto& E = m_stripeEnds[std::size_t(stripe)];
    const auto& C = m_stripeControls[std::size_t(stripe)];
    const std::size_t a = std::size_t(2 * segment), b = a + 1;
    const QPoint P0 = E[a], P1 = E[a] + C[a], P2 = E[b] + C[b], P3 = E[b];
    auto& curve = m_stripeCurve[std::size_t(stripe)][std::size_t(segment)];
    auto& screen = m_stripeScreen[std::size_t(stripe)][std::size_t(segment)];
    int n = 0;
    // The bound on n reserves the last slot: adding 0.05 twenty times need not give exactly 1.0,
    // so t alone could not guarantee the count. Slots 0 to 19 take t from 0 to about 0.95.
    for (double t = 0.0; t < 1.0 && n < kCurvePoints - 1; t += 0.05, ++n) {
        const double u = 1.0 - t;
        // Cubic Bernstein weights, 1/8, 3/8, 3/8, 1/8 at the middle: x values 20, 10, 51, 41 give
        // 30.5, stored as 30.
        const double x = double(P0.x()) * u * u * u + 3.0 * P1.x() * t * u * u +
                         3.0 * P2.x() * t * t * u + double(P3.x()) * t * t * t;
        const double y = double(P0.y()) * u * u * u + 3.0 * P1.y() * t * u * u +
                         3.0 * P2.y() * t * t * u + double(P3.y()) * t * t * t;
        curve[std::size_t(n)] = QPoint(int(x), int(y));
    }
    // Slot 20 receives the exact end point, so consecutive segments meet without a gap.
    for (; n < kCurvePoints; ++n) curve[std::size_t(n)] = P3;
    const double s = GetScale();
    for (int i = 0; i < kCurvePoints; ++i) {
        const QPoint& p = curve[std::size_t(i)];
        // Scaled from the truncated ROI point, so a screen point and the curve point of the same
        // index denote the same image pixel.
        screen[std::size_t(i)] =
            QPoint(Scaled(p.x(), s) + m_drawOrigin.x(), Scaled(p.y(), s) + m_drawOrigin.y());
    }
}

QPoint CRmImg::GetStripeCurvePoint(int stripe, int segment, int index) const
{
    if (!ValidStripe(stripe) || segment < 0 || segment > 2)
        return QPoint(0, 0);
    if (index >= 0 && index < kCurvePoints)
        return m_stripeCurve[std::size_t(stripe)][std::size_t(segment)][std::size_t(index)];
    // Read from the live end points, so it reflects a moved handle at once, while indexes 0 to 20
    // wait for the next ComputeStripeCurve.
    if (index == kCurvePoints)
        return m_stripeEnds[std::size_t(stripe)][std::size_t(2 * segment + 1)];
    return QPoint(0, 0);
}

QPoint CRmImg::GetStripeScreenPoint(int stripe, int segment, int index) const
{
    if (!ValidStripe(stripe) || segment < 0 || segment > 2 || index < 0 || index >= kCurvePoints)
        return QPoint(0, 0);
    return m_stripeScreen[std::size_t(stripe)][std::size_t(segment)][std::size_t(index)];
}

void CRmImg::DrawStripe(QPainter& painter, int stripe)
{
    if (!ValidStripe(stripe))
        return;
    painter.save();
    // Merge with the inverted pen colour: destination | ~pen.
    painter.setCompositionMode(QPainter::RasterOp_NotSourceOrDestination);
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The inversion changes what shows: over black, the blue pen appears yellow and the red pen
    // cyan, while white pixels stay white.
    const QColor blue(0, 0, 255), red(255, 0, 0);
    const QPen bluePen(blue, 2, Qt::SolidLine);
    const QPen redPen(red, 2, Qt::SolidLine);
    const QPen dottedPen(blue, 1, Qt::DotLine);
    const double s = GetScale();
    const QPoint origin = m_position;
    auto place = [&](QPoint p) {
        return QPoint(Scaled(p.x(), s) + origin.x(), Scaled(p.y(), s) + origin.y());
    };
    // The outline reaches 2 pixels to each side of the point, well inside the 20 x 20 hit
    // rectangle.
    auto box = [&](QPoint c) { painter.drawRect(QRect(c.x() - 2, c.y() - 2, 4, 4)); };

    const auto& E = m_stripeEnds[std::size_t(stripe)];
    const auto& C = m_stripeControls[std::size_t(stripe)];
    const std::int32_t mode = m_stripeModes[std::size_t(stripe)];
    if (mode == STRIPE_MODE_LINE) {
        painter.setPen(bluePen);
        painter.drawLine(place(E[0]), place(E[1]));
        painter.setPen(redPen);
        box(place(E[0]));
        painter.setPen(bluePen);
        box(place(E[1]));
    } else if (mode == STRIPE_MODE_BEZIER3 || mode == STRIPE_MODE_BEZIER1) {
        const int segments = mode == STRIPE_MODE_BEZIER3 ? 3 : 1;
        // Set once, outside the loop, so only the start of the whole curve gets the red pen; later
        // segments begin with the dotted pen left by the previous pass.
        painter.setPen(redPen);
        for (int seg = 0; seg < segments; ++seg) {
            const std::size_t a = std::size_t(2 * seg), b = a + 1;
            box(place(E[a]));
            painter.setPen(bluePen);
            box(place(E[b]));
            // Must precede the polyline, which reads the screen points this call refreshes from
            // the current end points and offsets.
            ComputeStripeCurve(stripe, seg);
            const auto& screen = m_stripeScreen[std::size_t(stripe)][std::size_t(seg)];
            painter.drawPolyline(screen.data(), kCurvePoints);
            painter.setPen(dottedPen);
            painter.drawLine(place(E[a]), place(E[a] + C[a]));
            box(place(E[a] + C[a]));
            painter.drawLine(place(E[b]), place(E[b] + C[b]));
            box(place(E[b] + C[b]));
        }
    }
    painter.restore();
}
