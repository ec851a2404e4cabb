/*
 * Shows the owner's result picture with its overlays and turns mouse input into areas and stripe
 * ends. The picture and settings are read from the owner at each paint, while the outlines are
 * kept here in display pixels. ScaleArea and SetLine multiply ROI pixels by Z on the way in, and
 * ToRoi divides on the way back, so both must be called again when Z changes. A press starts an
 * entry, moves update it, and the owner gets the result on release or, for a polygon, on the
 * closing click. PaintInto serves both the window and the saved file.
 */
#include "analysis/activation/gui/CDlgActivationMapMap.h"

#include "analysis/activation/ActivationGraphs.h"
#include "analysis/activation/gui/CDlgActivationMap.h"
#include "canvas/ImageFile.h"
#include "canvas/NewImage.h"
#include "kernels/RegionRasterizer.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "platform/TextFile.h"
#include "platform/gui/SuiteFont.h"

#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

CModelessWindow::Options MapOptions()
{
    CModelessWindow::Options o;
    o.keyFilter = false;
    o.needsData = false;
    // A caption but no close box: it goes when its control window closes.
    o.closeRequest = CModelessWindow::Options::CloseRequest::Refused;
    return o;
}

}  // namespace

CDlgActivationMapMap::CDlgActivationMapMap(CTarqoDoc& doc, CDlgActivationMap& owner)
    : CModelessWindow(doc, nullptr, MapOptions()), m_owner(owner)
{
    // With CustomizeWindowHint Qt adds no default title bar buttons, so the title hint alone gives
    // a caption without a close box.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    // A window manager's close closes it with its control window.
    ClosesWithOwner([this] { m_owner.OnCloseButton(); });
    // Without tracking Qt sends move events only while a button is held, and the read-out could
    // not follow a free mouse.
    setMouseTracking(true);
    resize(400, 400);
}

CDlgActivationMapMap::~CDlgActivationMapMap() = default;

void CDlgActivationMapMap::reject()
{
    // The control window holds this window open and shows its picture
    // here; a close of its own would leave the control window drawing
    // into a window nobody sees, which no "Re-Calc." brings back.
}

void CDlgActivationMapMap::ShowCaption()
{
    const CRmData* d = m_owner.GetData();
    const std::string name = d ? d->GetName() : std::string();
    setWindowTitle(QString::fromStdString(text::FormatC("Activation Map( %s )", name.c_str())));
}

void CDlgActivationMapMap::OnInitDialog()
{
    ShowCaption();
    m_drawing = false;
    // -1 means that no end is held; a press stores 1 for a stripe's start or 2 for its end.
    m_dragHandle = {-1, -1};
    m_tipText = "About Box";
}

int CDlgActivationMapMap::Z() const { return m_owner.HasResult() ? m_owner.Result().Z : 1; }
// Without a result the size is 0 by 0, so the tests for a position inside the picture fail for
// every point.
int CDlgActivationMapMap::DispW() const
{
    return m_owner.HasResult() ? m_owner.Result().picture.Width() : 0;
}
int CDlgActivationMapMap::DispH() const
{
    return m_owner.HasResult() ? m_owner.Result().picture.Height() : 0;
}

void CDlgActivationMapMap::UpdateBitmapSize() { update(); }

// Rebuilds the outline from the owner's settings, which replaces a polygon still being entered. In
// other area modes the stored outlines stay as they are, but PaintInto draws just the one of the
// current mode.
void CDlgActivationMapMap::ScaleArea()
{
    const ActivationSettings& s = m_owner.Settings();
    const int z = Z();
    if (s.areaMode == kAreaRectangle) {
        m_rectStart = QPoint(s.areaRect.left * z, s.areaRect.top * z);
        m_rectEnd = QPoint(s.areaRect.right * z, s.areaRect.bottom * z);
    } else if (s.areaMode == kAreaPolygon) {
        m_poly.clear();
        for (const QPoint& p : s.polygon)
            m_poly.push_back(p * z);
        m_closedCount = int(m_poly.size());
        m_drawing = false;
    }
    update();
}

// Stripe index i fills the slots 2i and 2i+1, so index 1 goes to slots 2 and 3. An index without a
// line of its own changes nothing but still repaints.
void CDlgActivationMapMap::SetLine(int index, QPoint p1, QPoint p2)
{
    const int z = Z();
    if (index == 0 || index == 1) {
        m_stripeDisp[std::size_t(index) * 2] = p1 * z;
        m_stripeDisp[std::size_t(index) * 2 + 1] = p2 * z;
    } else if (index == 3) {
        m_helpDisp = {p1 * z, p2 * z};
    }
    update();
}

QPoint CDlgActivationMapMap::StripeDisplay(int index, int end) const
{
    return m_stripeDisp[std::size_t(index) * 2 + std::size_t(end)];
}

// Integer division maps all Z display pixels of a cell to one ROI pixel: at Z 4, x 7 gives 1. The
// clamp keeps the result usable as an index: with W 100, x 403 gives 100 and becomes 99. The inner
// max keeps the upper bound from falling below 0, which std::clamp does not allow.
QPoint CDlgActivationMapMap::ToRoi(QPoint display) const
{
    const ActivationResult& r = m_owner.Result();
    const int z = std::max(Z(), 1);
    return QPoint(std::clamp(display.x() / z, 0, std::max(r.W - 1, 0)),
                  std::clamp(display.y() / z, 0, std::max(r.H - 1, 0)));
}

// The first colour stands for 0 ms, so the span counts the gaps between colours: 11 steps of 2 ms
// give 20.0, not 22. A vertical bar drops the unit from this label.
QString CDlgActivationMapMap::BarTopLabel() const
{
    const ActivationResult& r = m_owner.Result();
    const double span = double(r.colorSteps - 1) * double(r.intervalMs);
    return QString::fromStdString(text::FormatC(m_owner.Settings().barVertical ? "%.1f" : "%.1fms", span));
}

QSize CDlgActivationMapMap::WindowSize() const
{
    // Room below the picture, and right of it for the labels of a vertical bar.
    int right = 10;
    if (m_owner.HasResult() && m_owner.Settings().colorBar && m_owner.Settings().barVertical) {
        // This must be the font that DrawColorBar uses, or the measured room would not fit the
        // labels. They start 2 pixels right of the picture, so the extra 4 leave 2 pixels free: a
        // 30 pixel label needs 34.
        const QFontMetrics fm(platform::SuiteFont(12));
        right = std::max(right, std::max(fm.horizontalAdvance(BarTopLabel()), fm.horizontalAdvance("0ms")) + 4);
    }
    return QSize(DispW() + right, DispH() + 50);
}

void CDlgActivationMapMap::FitWindow()
{
    resize(WindowSize());
    update();
}

void CDlgActivationMapMap::DrawColorBar(QPainter& p, bool labelsBeside) const
{
    const ActivationSettings& s = m_owner.Settings();
    const int w = DispW(), h = DispH();
    const ActivationColorBar bar =
        MakeActivationColorBar(w, h, s.barVertical, s.colorMode, s.mapPalette);
    if (!bar.bar.Empty())
        p.drawImage(bar.at, bar.bar.ToQImage());
    p.setPen(QPen(Qt::white));
    p.setBrush(Qt::NoBrush);
    // A QRect made from two points includes the second, and drawRect puts its far edges one pixel
    // beyond that. Taking 1 off brings them back onto frameTo.
    p.drawRect(QRect(bar.frameFrom, bar.frameTo - QPoint(1, 1)));
    p.setFont(platform::SuiteFont(12));
    const QString top = BarTopLabel();
    const QFontMetrics fm(p.font());
    if (labelsBeside) {
        // In the window the labels stand beside the picture, not over the
        // map: under a horizontal bar, right of a vertical one.
        p.setPen(palette().color(QPalette::WindowText));
        // drawText takes the baseline, so the ascent is added to hang a label from a given top,
        // and the descent is subtracted to stand it on a given bottom.
        if (!s.barVertical) {
            p.drawText(QPoint(0, h + 2 + fm.ascent()), "0ms");
            p.drawText(QPoint(w - fm.horizontalAdvance(top), h + 2 + fm.ascent()), top);
        } else {
            p.drawText(QPoint(w + 2, fm.ascent()), top);
            p.drawText(QPoint(w + 2, h - fm.descent()), "0ms");
        }
        return;
    }
    // The saved image ends at the picture's edges, so here the labels are moved inward over the
    // map.
    if (!s.barVertical) {
        p.drawText(QPoint(0, h - 10 - fm.descent()), "0ms");
        p.drawText(QPoint(w - fm.horizontalAdvance(top), h - 10 - fm.descent()), top);
    } else {
        p.drawText(QPoint(w - 10 - fm.horizontalAdvance("0ms"), h - 5 - fm.descent()), "0ms");
        p.drawText(QPoint(w - 10 - fm.horizontalAdvance(top), 5 + fm.ascent()), top);
    }
}

// Draws from the bottom up: picture, colour bar, area outline, stripe 1, help line, stripe 2.
// Without overlays it stops after the bar, which is what SavePicture needs. Without a result it
// draws nothing.
void CDlgActivationMapMap::PaintInto(QPainter& p, bool withOverlays) const
{
    if (!m_owner.HasResult())
        return;
    p.drawImage(QPoint(0, 0), m_owner.Result().picture.ToQImage());
    if (m_owner.Settings().colorBar)
        DrawColorBar(p, withOverlays);
    if (!withOverlays)
        return;
    const ActivationSettings& s = m_owner.Settings();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 0, 0), 2));
    if (s.areaMode == kAreaRectangle) {
        // The drag may run left or up from its start, so the corners are put in order before
        // drawing.
        p.drawRect(QRect(m_rectStart, m_rectEnd).normalized());
    } else if (s.areaMode == kAreaPolygon && !m_poly.empty()) {
        // During entry the first point gets a box, which shows where a click closes the polygon;
        // its reach of 4 pixels matches the test in mousePressEvent.
        if (m_drawing) {
            const QPoint f = m_poly.front();
            p.drawRect(QRect(f - QPoint(4, 4), f + QPoint(4, 4)));
        }
        // A polyline does not join its ends by itself. A closed polygon looks closed because its
        // last entry repeats the first, and an unfinished one stays open.
        p.drawPolyline(m_poly.data(), int(m_poly.size()));
    }
    if (!m_owner.StripeInfoOn())
        return;
    // The wide white pass goes first and the thin coloured one on top, which leaves a white rim
    // that stands out from the map colours. The start box has its own colour so that the two ends
    // can be told apart.
    auto drawStripe = [&](int i, QColor line, QColor startBox) {
        const QPoint a = m_stripeDisp[std::size_t(i) * 2], b = m_stripeDisp[std::size_t(i) * 2 + 1];
        p.setPen(QPen(Qt::white, 3));
        p.drawLine(a, b);
        p.drawRect(QRect(a - QPoint(4, 4), a + QPoint(4, 4)));
        p.drawRect(QRect(b - QPoint(4, 4), b + QPoint(4, 4)));
        p.setPen(QPen(line, 1));
        p.drawLine(a, b);
        p.setPen(QPen(startBox, 1));
        p.drawRect(QRect(a - QPoint(4, 4), a + QPoint(4, 4)));
        p.setPen(QPen(line, 1));
        p.drawRect(QRect(b - QPoint(4, 4), b + QPoint(4, 4)));
    };
    drawStripe(0, QColor(255, 0, 0), QColor(0, 0, 255));
    if (m_owner.HelpLineOn()) {
        p.setPen(QPen(QColor(255, 0, 0), 1, Qt::DashLine));
        p.drawLine(m_helpDisp[0], m_helpDisp[1]);
    }
    if (m_owner.Stripe2On())
        drawStripe(1, QColor(128, 0, 255), QColor(0, 255, 0));
}

void CDlgActivationMapMap::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PaintInto(p, true);
}

bool CDlgActivationMapMap::SavePicture(const std::string& path) const
{
    if (!m_owner.HasResult())
        return false;
    QImage img = imagefile::NewImage(DispW(), DispH(), QImage::Format_RGB888);
    img.fill(Qt::black);
    {
        // The inner block ends the painter before the image is saved; an image should not be
        // written out while a painter is active on it.
        QPainter p(&img);
        PaintInto(p, false);
    }
    return imagefile::Save(img, path).empty();
}

// Returns the position with the activation time, the position alone, or an empty text outside the
// picture, which makes the caller hide the tip. The bottom display row counts as outside, as it
// does for presses and moves.
QString CDlgActivationMapMap::ReadOut(QPoint c) const
{
    if (!m_owner.HasResult())
        return {};
    const ActivationResult& r = m_owner.Result();
    if (!(c.x() >= 0 && c.y() >= 0 && c.x() < DispW() && c.y() < DispH() - 1))
        return {};
    const double z = std::max(Z(), 1);
    // Adding 0.5 before cutting rounds to the nearest pixel: at Z 4, x 5 gives 1 and x 6 gives 2.
    // At the right edge this can overshoot, as x 399 gives 100 for a map 100 wide, so the clamp
    // brings it back to 99.
    const int x = std::clamp(int(std::trunc(c.x() / z + 0.5)), 0, std::max(r.W - 1, 0));
    const int y = std::clamp(int(std::trunc(c.y() / z + 0.5)), 0, std::max(r.H - 1, 0));
    const std::size_t i = std::size_t(y) * r.W + x;
    // A negative frame marks a pixel with no activation; it and pixels outside the area mask have
    // no time to show.
    if (r.activationFrames[i] >= 0 && r.areaMask[i])
        return QString::fromStdString(
            text::FormatC("(%d,%d)=%.2f", x, y, double(r.TimeMs(r.activationFrames[i]))));
    return QString::fromStdString(text::FormatC("(%d,%d)", x, y));
}

void CDlgActivationMapMap::mousePressEvent(QMouseEvent* e)
{
    const QPoint c = e->position().toPoint();
    if (!m_owner.HasResult() || !(c.x() >= 0 && c.y() >= 0 && c.x() < DispW() && c.y() < DispH() - 1))
        return;
    // While the stripes are shown a press can only take hold of their ends, and area entry is off.
    // Where ends overlap the first match wins, in the order stripe 1 start, stripe 1 end, then
    // stripe 2.
    if (m_owner.StripeInfoOn()) {
        const int count = m_owner.Stripe2On() ? 4 : 2;
        for (int k = 0; k < count; ++k) {
            const QPoint h = m_stripeDisp[std::size_t(k)];
            if (h.x() - 5 <= c.x() && c.x() < h.x() + 5 && h.y() - 5 <= c.y() && c.y() < h.y() + 5) {
                // Slot k splits into stripe k / 2 and end k % 2: slot 3 is the second stripe's end
                // and stores 2 at index 1.
                m_dragHandle[std::size_t(k / 2)] = 1 + k % 2;
                return;
            }
        }
        return;
    }
    ActivationSettings& s = m_owner.Settings();
    if (s.areaMode == kAreaRectangle) {
        m_rectStart = c;
        m_drawing = true;
    } else if (s.areaMode == kAreaPolygon) {
        if (!m_drawing) {
            // The first click drops the outline shown before, but the owner's polygon stays valid
            // until the new one is closed.
            m_poly.assign(1, c);
            m_drawing = true;
        } else {
            const QPoint f = m_poly.front();
            const bool onFirst = f.x() - 4 <= c.x() && c.x() < f.x() + 4 && f.y() - 4 <= c.y() &&
                                 c.y() < f.y() + 4;
            // The entry that would be the 100th closes the polygon.
            if (onFirst || int(m_poly.size()) >= kActivationMaxPolygon - 1) {
                // The first point itself is added, not the click near it, so the ends meet
                // exactly. Three corners therefore give four entries.
                m_poly.push_back(f);
                m_closedCount = int(m_poly.size());
                m_drawing = false;
                std::vector<QPoint> roi;
                for (const QPoint& p : m_poly)
                    roi.push_back(ToRoi(p));
                // This region serves just to test whether the points form one; what the owner
                // receives is the list of ROI points.
                RasterRegion check;
                if (!check.SetPolygon(roi, QRect(0, 0, m_owner.Result().W, m_owner.Result().H)))
                    msg::Report("Error[DLG 0515]:Rgn Creat Error!");
                s.polygon = roi;
            } else {
                m_poly.push_back(c);
            }
        }
        update();
    }
}

// Handles one case per move, in this order: a held stripe end, a rectangle being drawn, a polygon
// being entered, and last the tooltip. An entry in progress thus shows no read-out.
void CDlgActivationMapMap::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint c = e->position().toPoint();
    const bool inside = m_owner.HasResult() && c.x() >= 0 && c.y() >= 0 && c.x() < DispW() &&
                        c.y() < DispH() - 1;
    for (int s = 0; s < 2; ++s) {
        // Outside the picture a held end stays at its last place inside, so its field never gets a
        // position off the map.
        if (m_dragHandle[std::size_t(s)] < 0 || !inside)
            continue;
        const int end = m_dragHandle[std::size_t(s)] - 1;
        m_stripeDisp[std::size_t(s) * 2 + std::size_t(end)] = c;
        // The owner's field follows each move, while ShowStripe waits for the release.
        m_owner.SetStripeField(s + 1, end, ToRoi(c));
        update();
        return;
    }
    if (m_drawing && m_owner.Settings().areaMode == kAreaRectangle) {
        if (inside) {
            m_rectEnd = c;
            update();
        }
        return;
    }
    if (m_drawing)
        return;
    m_tipText = inside ? ReadOut(c) : QString();
    if (m_tipText.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(e->globalPosition().toPoint(), m_tipText, this);
}

void CDlgActivationMapMap::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint c = e->position().toPoint();
    const bool inside = c.x() >= 0 && c.y() >= 0 && c.x() < DispW() && c.y() < DispH();
    if (!inside)
        return;
    for (int s = 0; s < 2; ++s) {
        if (m_dragHandle[std::size_t(s)] < 0)
            continue;
        m_dragHandle[std::size_t(s)] = -1;
        m_owner.ShowStripe(s + 1);
        return;
    }
    if (m_drawing && m_owner.Settings().areaMode == kAreaRectangle) {
        m_drawing = false;
        // The corners are ordered whichever way the drag ran: at Z 4, a drag from (40,80) to
        // (8,12) gives left 2, top 3, right 10, bottom 20. Only the setting changes here; this
        // handler starts no new calculation.
        const QPoint a = ToRoi(m_rectStart), b = ToRoi(m_rectEnd);
        m_owner.Settings().areaRect = {std::min(a.x(), b.x()), std::min(a.y(), b.y()),
                                       std::max(a.x(), b.x()), std::max(a.y(), b.y())};
        update();
    }
}
