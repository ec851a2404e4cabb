// The 1024 x 760 panel of a tile window: the grid of frame tiles with their
// captions and the colour bar (Large and Small), the 3D tiles and the Multi
// wave grid, drawn with QPainter; the BMP file of the panel; the page
// placement of a printed panel.
#pragma once

#include "tilepanel/TileFrameSetup.h"

#include <string>
#include <vector>

class CTovrelleDoc;
class DibBuffer;
class QFont;
class QPainter;
struct RmInfoBlock;

inline constexpr int PANEL_BITMAP_WIDTH = 1024;
inline constexpr int PANEL_BITMAP_HEIGHT = 760;

// The grid of the Large and Small modes.
struct TileGrid {
    double scale = 1;  // 200 / w (Large) or 100 / w (Small), at most 4
    int tw = 0, th = 0;  // tile size
    int nc = 0, nr = 0;  // columns, rows
    int gx = 0, gy = 0;  // gaps
};
TileGrid TileGridFor(TileMode mode, int roiW, int roiH);

// "%d:%.2fms" of the frame and (frame - t0) x sampling time.
std::string TileCaption(int frame, int t0, float samplingTime);

// The tick heights of a colour bar: y + (height x 228 - j x height x 50) / 256.
int ColorBarTickY(int y, int height, int j);
// Label j (0 = lowest tick) of value (100 - 50 j) x 32 / image gain: "%.3f" of
// value x 100 / Fmax with Fmax set, else "%d"; empty for an image gain of 0.
std::string ColorBarLabel(const RmInfoBlock& info, int j);

// The fonts of the panel: the view's 16-pixel font (Small captions, Multi
// wave text), the default font of a drawing surface (Large captions) and the
// 12-pixel label font of the colour bar.
QFont PanelViewFont();
QFont PanelDefaultFont();
QFont PanelLabelFont();

// Draws the colour bar and its labels.
void DrawColorBar(QPainter& p, const CTovrelleDoc& doc, int x, int y, int width, int height);
// Draws the whole panel of a mode onto a white surface. A frame the
// measurement does not have leaves its tile white, with its caption.
void DrawAllTiles(QPainter& p, CTovrelleDoc& doc, TileMode mode, const TileFrameSetups& setups);
// The panel drawn afresh on a white 1024 x 760 picture.
DibBuffer RenderPanel(CTovrelleDoc& doc, TileMode mode, const TileFrameSetups& setups);

// A printed page of W x H device units with the given line height.
struct PrintPlacement {
    bool landscape = false;
    int available = 0;  // image height available
    double scale = 1;
    int width = 0, height = 0, left = 0;
};
PrintPlacement PlacePrint(int W, int H, int lineHeight);
