/*
 * Composes the three single-beat maps with colour bars, labels and titles into one image, marks
 * cursors on it and saves it. ComposeApdPicture first formats the bar labels, because their
 * measured widths decide the layout and the layout decides the image size; only then does it
 * render and paint map by map over the background from RegionBackground. The layout it returns
 * with the image is what DrawApdCursorMarks needs afterwards to find the maps. Offsets used while
 * painting repeat those of ApdPictureGeometry, so the two have to change together.
 */
#include "analysis/activation/ApdSinglePicture.h"

#include "analysis/activation/ApdSingle.h"
#include "analysis/activation/CursorMark.h"
#include "analysis/activation/MapColourBar.h"
#include "analysis/activation/MapFileKind.h"
#include "canvas/CRmWave.h"
#include "canvas/ImageFile.h"
#include "canvas/NewImage.h"
#include "canvas/WaveInBox.h"
#include "data/CRmData.h"
#include "platform/TextFile.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QString>

#include <algorithm>

namespace {

// The labels are both measured and drawn with this font; using another one for either would make
// the reserved room wrong.
QFont LabelFont()
{
    QFont f("Microsoft Sans Serif");
    f.setPixelSize(16);
    return f;
}

QFont DefaultFont()
{
    QFont f("Microsoft Sans Serif");
    f.setPixelSize(12);
    return f;
}

// Draws text with its top-left corner at p.
void TextAt(QPainter& p, QPoint at, const std::string& s)
{
    const QString q = QString::fromStdString(s);
    p.drawText(QRect(at.x(), at.y(), 1000, 100), Qt::AlignLeft | Qt::AlignTop, q);
}

// The conduction velocity symbol: an arrow in a 48 x 24 box.
void DrawCvSymbol(QPainter& p, QPoint at)
{
    // The painter's state is restored so that the 2-pixel pen does not reach the texts and colour
    // bar frames drawn later with the pen set once by ComposeApdPicture.
    p.save();
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(at + QPoint(4, 12), at + QPoint(40, 12));
    p.drawLine(at + QPoint(40, 12), at + QPoint(32, 5));
    p.drawLine(at + QPoint(40, 12), at + QPoint(32, 19));
    p.restore();
}

}  // namespace

// The result has the region size of the geometry, while ComposeApdPicture reads it with the
// tables' W and H, so the tables must have been allocated for this same measurement.
std::vector<std::int16_t> RegionBackground(const CRmData& d)
{
    const RmGeometry& g = d.m_geometry;
    const int W = std::max<int>(0, g.roiWidth), H = std::max<int>(0, g.roiHeight);
    std::vector<std::int16_t> out(std::size_t(W) * std::size_t(H), 0);
    if (!d.m_background)
        return out;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int fx = g.roiX + x, fy = g.roiY + y;
            // A region may reach beyond the camera frame; such pixels keep 0. With roiX = -2,
            // columns 0 and 1 stay 0 and column 2 reads frame column 0.
            if (fx >= 0 && fy >= 0 && fx < g.width && fy < g.height)
                out[std::size_t(y) * W + x] = d.m_background[std::size_t(fy) * g.width + fx];
        }
    return out;
}

ApdPicture ComposeApdPicture(const CRmData& d, const ApdSingleTables& t, const ColorTable& palette,
                             const ApdPictureSettings& s)
{
    ApdPicture out;
    const int z = std::clamp(s.zoom, 1, 4);
    const int W = t.W, H = t.H, Wz = W * z, Hz = H * z;
    const float dt = d.m_geometry.samplingTime;
    const int t0 = d.m_info.t0Frame;
    const ApdRange* ranges[3] = {&t.activationRange, &t.repolRange, &t.apdRange};
    // The labels of each colour bar: room before the next map (40 pixels;
    // the APD unit starts 10 further left) or the picture's edge (70; 220
    // with the maps one below the other).
    std::array<std::string, 3> upper, lower;
    std::array<int, 3> overflow{};
    for (int k = 0; k < 3; ++k) {
        const ApdRange& r = *ranges[k];
        // Activation and repolarisation are points in time and are shown relative to t0, while APD
        // is a duration and is not shifted. With t0 = 100 and dt = 0.5, a limit of 150 reads 25.00
        // on the first two bars and 75.00 on the third.
        const int sub = k == 2 ? 0 : t0;
        upper[std::size_t(k)] = text::FormatC("%.2f", double(float(r.colorMax - sub) * dt));
        lower[std::size_t(k)] = text::FormatC("%.2f", double(float(r.colorMin - sub) * dt));
        // The labels start at Wz + 30 in blocks of Wz + 70, or Wz + 100 for the last, which leaves
        // 40 and 70; stacked maps have a width of Wz + 250, which leaves 220.
        const int room = s.vertical ? 220 : k == 2 ? 70 : 40;
        overflow[std::size_t(k)] =
            k == 2 ? std::max(BarLabelOverflow(LabelFont(), {upper[2], lower[2]}, room),
                              BarLabelOverflow(LabelFont(), {"delta ms"}, room + 10))
                   : BarLabelOverflow(LabelFont(), {upper[std::size_t(k)], lower[std::size_t(k)], "msec"}, room);
    }
    out.layout = ApdPictureGeometry(W, H, z, s.vertical, overflow);
    out.image = imagefile::NewImage(out.layout.size, QImage::Format_RGB32);
    out.image.fill(Qt::white);
    // An empty region still gives a white picture with a valid layout.
    if (W <= 0 || H <= 0)
        return out;
    const std::vector<std::int16_t> back = RegionBackground(d);
    ApdMapImageInput in;
    in.W = W;
    in.H = H;
    in.zoom = z;
    in.radius = std::max(0, d.m_info.spatialRadius);
    in.colorMode = s.colorMode;
    in.palette = &palette;
    in.background = back.data();
    in.monitorOffset = d.m_info.monitorOffset;
    in.monitorGain = d.m_info.monitorGain;
    // At least 1, so that the grey conversion never divides by zero or turns its sign.
    in.valueScale = std::max<std::int32_t>(1, d.m_geometry.valueScale);
    in.contourLines = s.contourLines;

    DibBuffer bar;
    RenderMapColourBar(s.colorMode == 1, palette, bar);
    // Scaling ignores the aspect ratio by default, so the bar comes out exactly as large as the 10
    // x 256 frame drawn around it.
    const QImage barImage = bar.ToQImage().scaled(10, 256);

    const std::vector<std::int32_t>* maps[3] = {&t.activation, &t.repol, &t.apd};
    static const char* titles[3] = {"Activation Map", "Repolarization Map", "APD Map"};

    QPainter p(&out.image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setPen(Qt::black);
    for (int k = 0; k < 3; ++k) {
        // Takes back the 10-pixel inset of the map origin, so x0, y0 is the corner of the whole
        // block and the offsets below match the layout's.
        const QPoint o = out.layout.mapOrigins[std::size_t(k)] - QPoint(10, 0);
        const int x0 = o.x(), y0 = o.y();
        const ApdRange& r = *ranges[k];
        // Only the map and its limits change from pass to pass; the other inputs were set once
        // before the loop.
        in.map = maps[k]->data();
        in.colorMax = r.colorMax;
        in.colorMin = r.colorMin;
        in.dataMin = r.dataMin;
        const DibBuffer img = RenderApdMapImage(in);
        p.drawImage(QPoint(x0 + 10, y0), img.ToQImage());
        p.drawImage(QPoint(x0 + Wz + 20, y0), barImage);
        p.setBrush(Qt::NoBrush);
        // An outline drawn with a 1-pixel pen covers one pixel more than the rectangle's width and
        // height, hence the -1.
        p.drawRect(QRect(x0 + Wz + 20, y0, 10, 256).adjusted(0, 0, -1, -1));
        p.setFont(LabelFont());
        TextAt(p, QPoint(x0 + Wz + 30, y0), upper[std::size_t(k)]);
        TextAt(p, QPoint(x0 + Wz + 30, y0 + 250), lower[std::size_t(k)]);
        if (k == 2)
            TextAt(p, QPoint(x0 + Wz + 20, y0 + 265), "delta ms");
        else
            TextAt(p, QPoint(x0 + Wz + 30, y0 + 265), "msec");
        if (s.contourLines)
            for (int j = 0; j < 5; ++j)
                p.drawLine(x0 + Wz + 15, y0 + 213 - 43 * j, x0 + Wz + 29, y0 + 213 - 43 * j);
        if (s.mapControl && k < 2)
            p.fillRect(QRect(QPoint(x0 + Wz - 10, y0 - 15), QPoint(x0 + Wz + 4, y0 - 6)),
                       k == 0 ? QColor(0, 255, 0) : QColor(255, 128, 64));
        // The title after its map-control mark, on a white box of its own:
        // over a narrow map the mark stands where the title runs.
        p.setFont(DefaultFont());
        // Adding the ascent turns the top of the text line, 20 pixels above the map, into its
        // baseline.
        DrawTextClear(p, x0 + (k == 1 ? 10 : 20), y0 - 20 + QFontMetrics(p.font()).ascent(),
                      QString::fromLatin1(titles[k]), -100000, 100000);
        if (s.conductionVelocity && k == 0) {
            // With stacked maps the block stands right of the activation map's colour bar,
            // otherwise directly under the map.
            const QPoint c = s.vertical ? QPoint(x0 + Wz + 50, y0 + 50) : QPoint(x0, y0 + Hz);
            const ConductionVelocity cv =
                ComputeConductionVelocity(t, s.p0.x(), s.p0.y(), s.p1.x(), s.p1.y(), s.fovX, s.fovY, dt);
            p.setFont(DefaultFont());
            DrawCvSymbol(p, c + QPoint(10, 0));
            // Under a narrow map the block's texts are narrowed to end before
            // the map's colour bar instead of running over it.
            const int right = s.vertical ? out.image.width() : x0 + Wz + 18;
            const int ascent = QFontMetrics(p.font()).ascent();
            // Inside this lambda t is the text and hides the tables of the same name.
            auto cvText = [&](QPoint at, const std::string& t) {
                DrawTextInRoom(p, at.x(), at.y() + ascent, QString::fromStdString(t), at.x(), right);
            };
            cvText(c + QPoint(10, 20), "Conduction Velocity");
            cvText(c + QPoint(30, 40), cv.velocity);
            if (!cv.time.empty())
                cvText(c + QPoint(10, 60), cv.time);
        }
    }
    return out;
}

// Paints straight into the given image. The layout and zoom must be those the picture was composed
// with; zoom is not limited here, unlike in ComposeApdPicture. Cursor i takes wave colour i, and
// count is held to the four entries of the array.
void DrawApdCursorMarks(QImage& image, const CRmData& d, const ApdPictureLayout& layout, int zoom,
                        const std::array<QPoint, 4>& cursors, int count)
{
    QPainter p(&image);
    const std::vector<QPoint> origins(layout.mapOrigins.begin(), layout.mapOrigins.end());
    for (int i = 0; i < std::clamp(count, 0, 4); ++i)
        DrawCursorMark(p, origins, cursors[std::size_t(i)], zoom, d.m_info, WAVE_COLORS[std::size_t(i)]);
}

std::string SaveApdPicture(const QImage& image, const std::string& path)
{
    // The path decides the format: a BMP is encoded by DibBuffer, anything else is left to
    // imagefile::Save. The string of whichever save ran is returned unchanged.
    if (MapFileKindOf(path) == MapFileKind::Bmp)
        return imagefile::SaveBytes(DibBuffer::FromQImage(image).EncodeBmp(), path);
    return imagefile::Save(image, path);
}
