// CRmWave::Draw: the time window shared by every kind, the dispatch to the
// channel kinds, and the optical wave's box: marker or region on the image,
// pointer line, curve, merge overlay, cursor and threshold lines, scales,
// labels and the personal mark.
#include "canvas/CRmWave.h"

#include "data/ImageZoom.h"
#include "canvas/CanvasSize.h"
#include "canvas/DrawingObjects.h"
#include "canvas/TextMeasure.h"
#include "kernels/WaveFilters.h"
#include "canvas/WaveTimeWindow.h"
#include "data/CRmData.h"
#include "platform/MessageReport.h"
#include "platform/NumericCast.h"
#include "platform/TextFile.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>

using gdi::PenPath;
using gdi::Rop;

namespace {


// Pixels above the baseline for value v: trunc(g x v x 0.03125), clamped to
// -200 .. 200.
std::int32_t CurveDy(double gv)
{
    return std::clamp(TruncD(gv * 0.03125), -200, 200);
}

// Before a line kept to rectangle c: a thin line paints only inside c by
// itself, so the painter's clip is turned off (its pixels may then go
// straight into the image); a wide one is clipped to c.
void KeepTo(QPainter& dc, const QRect& c)
{
    if (dc.pen().width() > 1)
        dc.setClipRect(c);
    else
        dc.setClipping(false);
}

}  // namespace

std::optional<CRmWave::ScaleLabel> CRmWave::TimeScaleLabel(const RmInfoBlock& info, bool firstWave) const
{
    if (!firstWave || !info.xScale || !m_geometry)
        return std::nullopt;
    // Only an optical wave at a point inside the region writes it.
    if ((m_adcChannel >= 1 && m_adcChannel <= 8) || (m_isAnalog && m_analogChannel != 0) || m_stimBits != 0 ||
        m_stimChannel > 0 || m_isPixelCount)
        return std::nullopt;
    const RmGeometry& geo = *m_geometry;
    if (m_point.x() < 0 || m_point.y() < 0 || m_point.x() > geo.roiWidth || m_point.y() > geo.roiHeight)
        return std::nullopt;
    const WaveTimeWindow win = WaveTimeWindow::Make(info, geo);
    float perDiv = geo.samplingTime * float(win.n) / 10.0f;
    if (geo.seTotal != 1 && geo.seOpen != 0)
        perDiv = perDiv * float(geo.seTotal) / float(geo.seOpen);
    const std::int32_t by = m_position.y();
    const std::int32_t yb = info.unsignedDisplay != 0 ? by + 100 : by + 50;
    return ScaleLabel{QString::fromStdString(text::FormatC("%.2f ms/div", double(perDiv))),
                      QPoint(m_position.x() + DrawnBoxWidth(info), info.xScaleLower ? yb + 30 : yb)};
}

void CRmWave::Draw(QPainter& dc, std::int32_t imageX, std::int32_t imageY, RmInfoBlock& info,
                   bool firstWave, bool fmaxReference, std::int32_t mode, const QRect& keepClear)
{
    // 1. Entry and time window.
    m_info = &info;
    m_imageOriginX = imageX;
    m_imageOriginY = imageY;
    if (!m_geometry)
        return;
    const RmGeometry& geo = *m_geometry;
    const std::int32_t frameCount = geo.frameCount;
    WidenEmptyFrameRange(info, frameCount);
    const WaveTimeWindow win = WaveTimeWindow::Make(info, geo, &info);

    // 2. Dispatch.
    if (m_adcChannel >= 1 && m_adcChannel <= 8) {
        DrawAdc(dc, firstWave);
        return;
    }
    if (m_isAnalog && m_analogChannel != 0) {
        DrawAnalog(dc, firstWave);
        return;
    }
    if (m_stimBits != 0) {
        DrawStimulusBits(dc, firstWave);
        return;
    }
    if (m_stimChannel > 0) {
        DrawStimulusChannel(dc, firstWave);
        return;
    }
    if (m_isPixelCount) {
        CountOverThreshold(info);
        DrawPixelCount(dc, firstWave);
        return;
    }

    const std::int32_t W = DrawnBoxWidth(info);
    const double z = imagezoom::Scale(info.zoom);
    const std::int32_t bx = m_position.x(), by = m_position.y();
    const std::int32_t yb = info.unsignedDisplay != 0 ? by + 100 : by + 50;
    const std::int32_t yAxis = info.unsignedDisplay == 1 ? by + 100 : by + 50;

    // 3. Vertical gain.
    m_verticalScale = GetVerticalScale(info);
    std::int32_t g = TruncD(m_verticalScale);
    if (!info.inverse)
        g = SubSat(0, g);  // a scale saturated at INT32_MIN has no opposite in int32

    // 4. Point check. The message is shown once for a bad point, not at
    // every repaint.
    const int px = m_point.x(), py = m_point.y();
    if (px < 0 || py < 0)
        return;
    if (px > geo.roiWidth || py > geo.roiHeight) {
        if (!m_pointErrorShown) {
            m_pointErrorShown = true;
            msg::Report("Error[RM 0400]: m_point Error2");
        }
        return;
    }
    m_pointErrorShown = false;

    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);
    const QBrush callerBrush = dc.brush();
    const QFont callerFont = dc.font();

    // Under a clip (parts of the canvas rendered again) the straight lines
    // and the texts are drawn only where they meet a clipped rectangle: a
    // thin line rectangle by rectangle under that rectangle alone (the
    // rectangles of a clip do not overlap, so every pixel gets the same
    // drawing once), a text only when its ink meets one of them.
    const bool clipped = dc.hasClipping();
    std::vector<QRect> clip;
    if (clipped) {
        const QRegion region = dc.clipRegion();
        clip.assign(region.begin(), region.end());
    }
    auto meets = [&](const QRect& box) {
        return std::any_of(clip.begin(), clip.end(), [&](const QRect& c) { return c.intersects(box); });
    };
    auto line = [&](QPoint a, QPoint b) {
        if (!clipped) {
            gdi::Line(dc, a, b);
            return;
        }
        const int m = std::max(1, dc.pen().width());
        const QRect box(QPoint(std::min(a.x(), b.x()) - m, std::min(a.y(), b.y()) - m),
                        QPoint(std::max(a.x(), b.x()) + m, std::max(a.y(), b.y()) + m));
        if (dc.pen().width() > 1) {
            if (meets(box))
                gdi::Line(dc, a, b);
            return;
        }
        for (const QRect& c : clip) {
            if (!c.intersects(box))
                continue;
            dc.save();
            KeepTo(dc, c);
            gdi::Line(dc, a, b, c);
            dc.restore();
        }
    };
    auto text = [&](int x, int y, const QString& s, gdi::HAlign h, gdi::VAlign v) {
        if (clipped && !meets(MeasureText(dc.font(), s, true).InkAt(x, y, h, v)))
            return;
        gdi::Text(dc, x, y, s, h, v);
    };

    // 5. Text colour black (gdi::Text draws black by default).
    // 6. Time axis.
    const bool axis = mode == WAVE_DRAW_PREVIEW ||
                      ((mode == WAVE_DRAW_NORMAL || mode == WAVE_DRAW_SELECTED) && info.xScale == 1);
    if (axis) {
        dc.setPen(GREY_PEN);
        line(QPoint(bx, yAxis), QPoint(bx + W, yAxis));
        const std::int32_t step = W / 10;
        for (int k = 0; k <= 10; ++k)
            line(QPoint(bx + k * step, yAxis - 5), QPoint(bx + k * step, yAxis + 5));
    }

    // 7. The wave pen, merge-pen-not-screen.
    const QColor waveColor = gdi::FromColorRef(m_color);
    const QPen wavePen = gdi::SolidPen(waveColor);
    dc.setPen(wavePen);
    const Rop previousRop = gdi::GetRop(dc);
    gdi::SetRop(dc, Rop::MergePenNot);

    // 8. Marker on the image.
    auto map = [&](int qx, int qy) {
        return QPoint(imageX + TruncD(qx * z), imageY + TruncD(qy * z));
    };
    const QPoint P = map(px, py);
    const QPoint P1 = map(px + 1, py + 1);
    const int r = m_radius;
    const QPoint Q0 = map(px - r, py - r);
    const QPoint Q1 = map(px + r + 1, py + r + 1);
    auto rect = [&](QPoint a, QPoint b) { gdi::Rectangle(dc, a.x(), a.y(), b.x(), b.y()); };
    auto ellipse = [&](QPoint a, QPoint b) { gdi::Ellipse(dc, a.x(), a.y(), b.x(), b.y()); };
    const QPoint d1(1, 1), d2(2, 2), d3(3, 3);
    auto filled = [&](auto shape, QPoint a, QPoint b) {
        gdi::SetRop(dc, Rop::Copy);
        dc.setBrush(QBrush(waveColor));
        dc.setPen(gdi::SolidPen(QColor(255, 255, 255)));
        shape(a, b);
        dc.setPen(wavePen);
        dc.setBrush(callerBrush);
        gdi::SetRop(dc, Rop::MergePenNot);
    };
    auto whiteTwice = [&](auto shape, QPoint a, QPoint b, QPoint c, QPoint d) {
        dc.setBrush(QBrush(QColor(255, 255, 255)));
        shape(a, b);
        shape(c, d);
        dc.setBrush(callerBrush);
    };

    if (m_roiShape == -1) {
        const bool preview = mode == WAVE_DRAW_PREVIEW || mode == WAVE_DRAW_PREVIEW_NO_AXIS;
        if (info.softCubic) {
            if (mode == WAVE_DRAW_NORMAL)
                rect(P - d1, P + d1);
            else if (mode == WAVE_DRAW_SELECTED)
                whiteTwice(rect, P - d3, P + d3, P - d1, P + d1);
            else if (preview)
                filled(rect, P - d3, P + d3);
        } else if (r == 0) {
            if (mode == WAVE_DRAW_NORMAL) {
                rect(P - d1, P1);
                rect(P, P1);
            } else if (mode == WAVE_DRAW_SELECTED) {
                whiteTwice(rect, P - d3, P1 + d2, P - d1, P1);
            } else if (preview) {
                filled(rect, P - d3, P1 + d2);
            }
        } else if (!m_isCircle) {
            if (mode == WAVE_DRAW_NORMAL)
                rect(Q0, Q1);
            else if (mode == WAVE_DRAW_SELECTED)
                whiteTwice(rect, Q0 - d2, Q1 + d2, Q0, Q1);
            else if (preview)
                filled(rect, Q0 - d2, Q1 + d2);
        } else {
            if (mode == WAVE_DRAW_NORMAL)
                ellipse(Q0, Q1);
            else if (mode == WAVE_DRAW_SELECTED)
                whiteTwice(ellipse, Q0 - d2, Q1 + d2, Q0, Q1);
            else if (preview)
                filled(ellipse, Q0 - d2, Q1 + d2);
        }
    } else {
        dc.setBrush(QBrush(waveColor));
        gdi::SetRop(dc, Rop::Copy);
        if (m_roiShape == ROI_SHAPE_LINE) {
            for (const QPoint& q : m_regionPixels)
                rect(map(q.x(), q.y()) - d1, map(q.x() + 1, q.y() + 1));
        } else {
            if (m_roiShape == ROI_SHAPE_POLYGON) {
                PenPath path(dc);
                for (std::size_t i = 0; i < m_roiVertices.size(); ++i) {
                    const QPoint v = map(m_roiVertices[i].x(), m_roiVertices[i].y());
                    if (i == 0)
                        path.MoveTo(v);
                    else
                        path.LineTo(v);
                }
            } else if (m_roiVertices.size() >= 3) {
                const QPoint a = map(m_roiVertices[0].x(), m_roiVertices[0].y());
                const QPoint b = map(m_roiVertices[2].x(), m_roiVertices[2].y());
                if (m_roiShape == ROI_SHAPE_RECTANGLE)
                    rect(a, b);
                else
                    ellipse(a, b);
            }
            gdi::SetRop(dc, Rop::MaskPen);
            for (const QPoint& q : m_regionPixels)
                rect(map(q.x(), q.y()), map(q.x() + 1, q.y() + 1));
            gdi::SetRop(dc, Rop::Copy);
        }
        dc.setBrush(callerBrush);
        if (mode == WAVE_DRAW_SELECTED)
            whiteTwice(rect, P - d3, P1 + d2, P - d1, P1);
    }

    // 9. Pointer line.
    if (info.pointerLine) {
        gdi::SetRop(dc, Rop::MergePenNot);
        dc.setPen(wavePen);
        const QSize canvas = canvas::GetCanvasSize();
        const QPoint M = P, A(bx + 100, by + 50);
        auto in = [](QPoint p, int l, int t, int rr, int b) {
            return p.x() >= l && p.x() < rr && p.y() >= t && p.y() < b;
        };
        if (in(A, 0, 0, M.x(), M.y()))
            line(M - d1, QPoint(bx + W, by + 50));
        else if (in(A, 0, M.y(), M.x(), canvas.height()))
            line(QPoint(M.x() - 1, M.y() + 1), QPoint(bx + W, by + 50));
        else if (in(A, M.x(), 0, canvas.width(), M.y()))
            line(QPoint(M.x() + 1, M.y() - 1), QPoint(bx, by + 50));
        else
            line(M + d1, QPoint(bx, by + 50));
    }

    // 10. Overlay ratio.
    const int nValues = int(m_values.size());
    const bool overlay = info.mergeOn && info.mergePartner && !m_mergeValues.empty();
    const int nMerge = int(m_mergeValues.size());
    double ratio = 1.0;
    if (overlay && info.mergeParams.AlignMaximum() != 0) {
        const double sigma = info.inverse ? 1.0 : -1.0;
        double maxWave = -32768.0, maxOver = -32768.0;
        for (int f = win.first; f <= win.end; ++f) {
            if (f >= 0 && f < nValues)
                maxWave = std::max(maxWave, sigma * m_values[std::size_t(f)]);
            if (f >= 0 && f < nMerge)
                maxOver = std::max(maxOver, sigma * m_mergeValues[std::size_t(f)]);
        }
        // An overlay without a maximum in the display direction keeps ratio 1.
        if (maxOver != 0.0 && std::isfinite(maxWave / maxOver))
            ratio = maxWave / maxOver;
    }

    // 11. The caller's raster operation again.
    gdi::SetRop(dc, previousRop);

    // 12. Curve. Under a clip (parts of the canvas rendered again) only the
    // segments that reach a clipped rectangle are drawn, rectangle by
    // rectangle under that rectangle alone: the rectangles of a clip do not
    // overlap, so every pixel gets the same drawing in the same order, and
    // the paint engine clips to a rectangle far faster than to a region.
    auto curve = [&](const std::vector<double>& values, int n, double scale, int base) {
        if (n == 0)
            return;
        const double v0 = win.first >= 0 && win.first < n ? values[std::size_t(win.first)] : 0.0;
        auto point = [&](int f) {
            double v = values[std::size_t(f)];
            if (info.zero)
                v -= v0;
            return QPoint(win.X(f, bx, W), base - CurveDy(double(g) * v * scale));
        };
        if (!clipped) {
            PenPath path(dc);
            path.MoveTo(bx, base);
            for (int f = win.first; f <= win.end; ++f) {
                if (f >= 0 && f < n)
                    path.LineTo(point(f));
            }
            return;
        }
        // The curve stays within 200 pixels of its base line and within its
        // box; a wide pen reaches past its points by at most its width.
        const int m = std::max(1, dc.pen().width());
        const QRect reach(QPoint(bx - m, base - 200 - m), QPoint(bx + W + m, base + 200 + m));
        std::vector<QRect> near;
        for (const QRect& c : clip) {
            if (c.intersects(reach))
                near.push_back(c);
        }
        if (near.empty())
            return;
        auto box = [m](QPoint a, QPoint b) {
            return QRect(QPoint(std::min(a.x(), b.x()) - m, std::min(a.y(), b.y()) - m),
                         QPoint(std::max(a.x(), b.x()) + m, std::max(a.y(), b.y()) + m));
        };
        std::vector<std::pair<QPoint, QPoint>> segments;
        auto take = [&](QPoint from, QPoint to) {
            const QRect b = box(from, to);
            if (std::any_of(near.begin(), near.end(), [&](const QRect& c) { return c.intersects(b); }))
                segments.emplace_back(from, to);
        };
        if (win.first >= 0 && win.first <= win.end && win.end < n) {
            // Every frame of the window has a value and the points' x grows
            // with the frame: only the frames whose segments reach the
            // columns of the nearby rectangles are visited, in frame order.
            std::vector<std::pair<int, int>> columns;
            for (const QRect& c : near) columns.emplace_back(c.left() - m, c.right() + m);
            std::sort(columns.begin(), columns.end());
            // x where the segment into frame f starts.
            auto startX = [&](int f) { return f == win.first ? bx : win.X(f - 1, bx, W); };
            int done = win.first - 1;
            for (const auto& [left, right] : columns) {
                int lo = win.first, hi = win.end + 1;  // first frame whose point reaches left
                while (lo < hi) {
                    const int mid = lo + (hi - lo) / 2;
                    if (win.X(mid, bx, W) >= left)
                        hi = mid;
                    else
                        lo = mid + 1;
                }
                int a = win.first, b = win.end + 1;  // first frame whose segment starts past right
                while (a < b) {
                    const int mid = a + (b - a) / 2;
                    if (startX(mid) > right)
                        b = mid;
                    else
                        a = mid + 1;
                }
                for (int f = std::max(lo, done + 1); f < a; ++f)
                    take(f == win.first ? QPoint(bx, base) : point(f - 1), point(f));
                done = std::max(done, a - 1);
            }
        } else {
            QPoint current(bx, base);
            for (int f = win.first; f <= win.end; ++f) {
                if (f < 0 || f >= n)
                    continue;
                const QPoint to = point(f);
                take(current, to);
                current = to;
            }
        }
        for (const QRect& c : near) {
            dc.save();
            KeepTo(dc, c);
            for (const auto& [from, to] : segments) {
                if (c.intersects(box(from, to)))
                    gdi::Line(dc, from, to, c);
            }
            dc.restore();
        }
    };
    dc.setPen(wavePen);
    curve(m_values, nValues, 1.0, yb);
    if (m_lineWidth != 0)
        curve(m_values, nValues, 1.0, yb + 1);

    // 13. Overlay curve.
    if (overlay) {
        dc.setPen(GREEN_PEN);
        curve(m_mergeValues, nMerge, ratio, yb);
        if (m_lineWidth != 0)
            curve(m_mergeValues, nMerge, ratio, yb + 1);
        dc.setPen(wavePen);
    }

    // 14. Frame cursor lines.
    if (info.frameLine) {
        dc.setPen(DOTTED_BLUE_PEN);
        for (const std::int32_t cursor : info.frameCursors) {
            if (cursor < 0)
                break;
            const std::int32_t x = win.X(cursor, bx, W);
            if (bx <= x && x < bx + W)
                line(QPoint(x, by), QPoint(x, by + 100));
        }
    }

    // 15. Threshold lines.
    if (info.thresholdLine) {
        dc.setPen(DOTTED_BLUE_PEN);
        const std::int32_t t =
            TruncD(double(info.threshold) * m_verticalScale / double(info.imageGain));
        // t saturates for a scale or gain at the end of the range: the
        // line's y is taken where it cannot wrap.
        const std::int32_t below = AddSat(yb, t), above = SubSat(yb, t);
        if (t <= 200 && info.unsignedDisplay == 0)
            line(QPoint(bx, below), QPoint(bx + W, below));
        if (t <= 200)
            line(QPoint(bx, above), QPoint(bx + W, above));
    }

    // 16.1 Time-scale label.
    if (const std::optional<ScaleLabel> label = TimeScaleLabel(info, firstWave)) {
        dc.setFont(m_font);
        text(label->topRight.x(), label->topRight.y(), label->text, gdi::AlignRight, gdi::AlignTop);
    }

    // 16.2 Vertical scale bar and percent label.
    if (info.yScale) {
        dc.setPen(GREY_PEN);
        line(QPoint(bx, by), QPoint(bx, by + 100));
        for (const int ty : {100, 75, 50, 25, 0})
            line(QPoint(bx - 5, by + ty), QPoint(bx + 5, by + ty));
        bool label = true;
        std::int32_t F = 0;
        if (!fmaxReference) {
            if (m_background && px < geo.roiWidth && py < geo.roiHeight)
                F = m_background[std::ptrdiff_t(geo.roiY + py) * geo.width + geo.roiX + px];
        } else if (firstWave) {
            F = info.fmax;
        } else {
            label = false;
        }
        if (label) {
            std::string textOut;
            if (F == 0) {
                textOut = text::FormatC("-----%%/div");
                m_percentPerDiv = -1.0;
            } else {
                m_percentPerDiv = 80000.0 / (double(F) * m_verticalScale);
                textOut = text::FormatC("%.3f%%/div", m_percentPerDiv);
            }
            dc.setFont(m_font);
            const QString shown = QString::fromStdString(textOut);
            // Left-aligned with its bottom at (bx - 20, by), unless it would
            // cover the name: then its bottom is the name's top.
            std::int32_t bottom = by;
            if (!keepClear.isEmpty()) {
                const TextMeasure m = MeasureText(dc.font(), shown, false);
                if (QRect(bx - 20, by - m.height, m.advance, m.height).intersects(keepClear))
                    bottom = keepClear.top();
            }
            text(bx - 20, bottom, shown, gdi::AlignLeft, gdi::AlignBottom);
        }
    }

    // 16.3 Personal mark, in the caller's font.
    if (geo.personalMarkFrame != 0 && win.n != 0) {
        const std::int32_t x = win.X(geo.personalMarkFrame, bx, W);
        if (bx <= x && x <= bx + W) {
            dc.setFont(callerFont);
            text(x, by + 50, QStringLiteral("\u25B2"), gdi::AlignCenter, gdi::AlignTop);
        }
    }
    dc.restore();
}
