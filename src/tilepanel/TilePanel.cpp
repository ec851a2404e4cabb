/*
 * Lays out and draws the panel picture: tile grids with captions, a colour bar with its scale, and
 * the placement of the picture on a printed page. RenderPanel paints a white image through
 * DrawAllTiles, which sends each mode to its own drawing routine. For Large and Small, TileGridFor
 * fixes the geometry, then each frame is rendered into the document's single m_tile and copied out
 * before the next one replaces it.
 */
#include "tilepanel/TilePanel.h"

#include "canvas/DibBuffer.h"
#include "canvas/FontFromLogFont.h"
#include "canvas/NewImage.h"
#include "platform/NumericCast.h"
#include "data/RmRecords.h"
#include "platform/ByteRecord.h"
#include "platform/TextFile.h"
#include "tilepanel/CTovrelleDoc.h"
#include "tilepanel/Tile3D.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>

namespace {

QFont CellFont(int cellHeight, int weight)
{
    // The values go where the Windows LOGFONT keeps lfHeight and lfWeight. A positive height there
    // means the cell height, not the character height.
    RmLogFont lf;
    rec::Put<std::int32_t>(lf.bytes, 0, cellHeight);
    rec::Put<std::int32_t>(lf.bytes, 16, weight);
    return FontFromLogFont(lf);
}

// Text with its top right corner at (x, y).
void DrawRightTop(QPainter& p, int x, int y, const std::string& text)
{
    // QPainter places text by the left end of its baseline, so the advance is taken from x and the
    // ascent added to y.
    const QString t = QString::fromStdString(text);
    const QFontMetrics fm(p.font());
    p.drawText(QPoint(x - fm.horizontalAdvance(t), y + fm.ascent()), t);
}

void DrawTileImage(QPainter& p, const DibBuffer& tile, int x, int y, int w, int h)
{
    if (w <= 0 || h <= 0)
        return;
    p.drawImage(QPoint(x, y), tile.StretchNearest(w, h).ToQImage());
}

void DrawTileGrid(QPainter& p, CTovrelleDoc& doc, TileMode mode, const TileFrameSetup& setup)
{
    const RmGeometry& g = doc.m_geometry1;
    const TileGrid grid = TileGridFor(mode, g.roiWidth, g.roiHeight);
    p.setFont(mode == TILE_MODE_SMALL ? PanelViewFont() : PanelDefaultFont());
    p.setPen(Qt::black);
    // The scale is the same for the whole grid, so one load before the loop serves every tile.
    if (doc.WantsOverlay())
        doc.LoadOverlayPicture(grid.scale);
    const int endFrame = doc.m_info1.endFrame;
    // A frame list file can supply a zero or negative step; the series must still advance.
    const int step = std::max(setup.step, 1);
    std::size_t next = 0;
    // An empty free list clears more, which also keeps list[0] from being read.
    bool more = setup.series != 0 || !setup.list.empty();
    int frame = setup.series ? setup.start : (more ? setup.list[0] : 0);
    for (int r = 0; r < grid.nr && more; ++r) {
        const int y = grid.gy + r * (grid.th + grid.gy);
        for (int c = 0; c < grid.nc && more; ++c) {
            // Only Small stops at the end frame. This holds for free lists too: one entry past the
            // end drops the entries after it. Large goes on, with a white tile where RenderTile
            // fails.
            if (mode == TILE_MODE_SMALL && frame > endFrame) {
                more = false;
                break;
            }
            const int x = grid.gx + c * (grid.tw + grid.gx);
            if (doc.RenderTile(frame, grid.scale))
                DrawTileImage(p, doc.m_tile, x, y, grid.tw, grid.th);
            else
                p.fillRect(x, y, grid.tw, grid.th, Qt::white);
            DrawRightTop(p, x + grid.tw, y + grid.th,
                         TileCaption(frame, doc.m_info1.t0Frame, g.samplingTime));
            if (setup.series) {
                // A step from a frame list file may be as large as int: the
                // series ends where the next frame would pass the largest one.
                if (frame > INT32_MAX - step)
                    more = false;
                else
                    frame += step;
            } else if (++next < setup.list.size()) {
                frame = setup.list[next];
            } else {
                more = false;
            }
        }
    }
    // The bar sits in the left margin. If the margin is too narrow, x becomes 5, and DrawColorBar
    // then omits the value labels because x + 3 is below 10.
    int x = mode == TILE_MODE_LARGE ? grid.gx - 15 : grid.gx - 10;
    if (x < 1)
        x = 5;
    DrawColorBar(p, doc, x, grid.gy, mode == TILE_MODE_LARGE ? 10 : 5, grid.th);
}

}  // namespace

TileGrid TileGridFor(TileMode mode, int roiW, int roiH)
{
    TileGrid t;
    // This scale may be fractional, unlike the one in InitialGridCount. An 80 x 80 ROI in Large
    // gets 2.5 here and 12 tiles, but a whole 2 and 24 positions there, so the default series
    // reaches past the visible tiles.
    t.scale = (mode == TILE_MODE_LARGE ? 200.0 : 100.0) / std::max(roiW, 1);
    if (t.scale > 4)
        t.scale = 4;
    t.tw = TruncD(roiW * t.scale);
    t.th = TruncD(roiH * t.scale);
    // The 5 and 20 reserve the least room beside and below a tile. A 100 x 100 ROI in Large gives
    // 200-pixel tiles in 4 columns and 3 rows, with gaps gx = 224 / 5 = 44 and gy = 160 / 4 = 40.
    t.nc = PANEL_BITMAP_WIDTH / (t.tw + 5);
    t.nr = PANEL_BITMAP_HEIGHT / (t.th + 20);
    t.gx = (PANEL_BITMAP_WIDTH - t.nc * t.tw) / (t.nc + 1);
    t.gy = (PANEL_BITMAP_HEIGHT - t.nr * t.th) / (t.nr + 1);
    return t;
}

std::string TileCaption(int frame, int t0, float samplingTime)
{
    // Converting to double before subtracting avoids int overflow for extreme frame numbers. Frame
    // 10 with t0 4 and a sampling time of 0.5 reads "10:3.00ms".
    return text::FormatC("%d:%.2fms", frame, (double(frame) - double(t0)) * double(samplingTime));
}

// For a height of 256 the ticks lie 228, 178, 128, 78 and 28 below y. Multiplying before dividing
// keeps the spacing close at small heights.
int ColorBarTickY(int y, int height, int j) { return y + (height * 228 - j * height * 50) / 256; }

std::string ColorBarLabel(const RmInfoBlock& info, int j)
{
    if (info.imageGain == 0)
        return {};
    // With gain 32 the five labels run 100, 50, 0, -50, -100; with fmax 200 as well, the first
    // becomes "50.000" percent. A zero gain was returned as an empty label above, before this
    // division.
    const double value = double((100 - 50 * j) * 32) / info.imageGain;
    if (info.fmax != 0)
        return text::FormatC("%.3f", value * 100.0 / info.fmax);
    return text::FormatC("%d", TruncD(value));
}

QFont PanelViewFont() { return CellFont(16, 400); }
QFont PanelDefaultFont() { return CellFont(16, 700); }
QFont PanelLabelFont() { return CellFont(12, 400); }

void DrawColorBar(QPainter& p, const CTovrelleDoc& doc, int x, int y, int width, int height)
{
    DibBuffer bar(20, 255);
    for (int k = 0; k < 255; ++k)
        for (int c = 0; c < 20; ++c) {
            const std::uint8_t* e = doc.m_colorTable.Entry(k);
            std::uint8_t* px = bar.Pixel(c, k);
            px[0] = e[0], px[1] = e[1], px[2] = e[2];
        }
    // The pen, brush and font set below are undone by restore, so the caller's painter state
    // survives.
    p.save();
    DrawTileImage(p, bar, x + 3, y, width, height);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline extends one pixel beyond the rectangle's size, so the -1 keeps it on the
    // bar.
    if (width > 0 && height > 0)
        p.drawRect(x + 3, y, width - 1, height - 1);
    for (int j = 0; j < 5; ++j) {
        const int ty = ColorBarTickY(y, height, j);
        p.drawLine(x + 3, ty, x + 3 + width - 1, ty);
    }
    p.setFont(PanelLabelFont());
    const QFontMetrics fm(p.font());
    p.drawText(QPoint(x + 1, y - fm.descent()),
               QString::fromLatin1(doc.m_info1.fmax != 0 ? "dF/Fmax(%)" : "dF"));
    if (x + 3 >= 10) {
        for (int j = 0; j < 5; ++j) {
            const QString t = QString::fromStdString(ColorBarLabel(doc.m_info1, j));
            p.drawText(QPoint(x + 3 - fm.horizontalAdvance(t), ColorBarTickY(y, height, j)), t);
        }
    }
    p.restore();
}

void DrawAllTiles(QPainter& p, CTovrelleDoc& doc, TileMode mode, const TileFrameSetups& setups)
{
    // setups has three entries and none for Multi wave, so it is indexed only inside the cases
    // that own one.
    switch (mode) {
    case TILE_MODE_LARGE:
    case TILE_MODE_SMALL:
        DrawTileGrid(p, doc, mode, setups[std::size_t(mode)]);
        break;
    case TILE_MODE_3D:
        Draw3DPanel(p, doc, setups[TILE_MODE_3D]);
        break;
    case TILE_MODE_MULTI:
        DrawMultiWavePanel(p, doc);
        break;
    }
}

DibBuffer RenderPanel(CTovrelleDoc& doc, TileMode mode, const TileFrameSetups& setups)
{
    // Drawn in the picture's own byte order (blue first), so that it becomes
    // the DibBuffer by a copy of its rows, without a conversion of its pixels.
    QImage image = imagefile::NewImage(PANEL_BITMAP_WIDTH, PANEL_BITMAP_HEIGHT, QImage::Format_BGR888);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is read; its drawing must be finished
        // by then.
        QPainter p(&image);
        DrawAllTiles(p, doc, mode, setups);
    }
    return DibBuffer::FromQImage(image);
}

PrintPlacement PlacePrint(int W, int H, int lineHeight)
{
    PrintPlacement pp;
    // A square page counts as portrait. Landscape sets aside three text lines: W 2000, H 1400 and
    // lines of 50 leave 1250, so the scale is 1250 / 760, about 1.645, the width 1684 and the left
    // margin 158.
    pp.landscape = H < W;
    pp.available = pp.landscape ? H - 3 * lineHeight : H;
    pp.scale = std::min(double(W) / PANEL_BITMAP_WIDTH, double(pp.available) / PANEL_BITMAP_HEIGHT);
    pp.width = TruncD(PANEL_BITMAP_WIDTH * pp.scale);
    pp.height = TruncD(PANEL_BITMAP_HEIGHT * pp.scale);
    pp.left = (W - pp.width) / 2;
    return pp;
}
