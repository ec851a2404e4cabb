// The 3D mode (frames as relief surfaces over the tilted background) and the
// Multi wave mode (a 20 x 20 grid of pixel waves over the background) of a
// tile window.
#pragma once

#include "tilepanel/TileFrameSetup.h"

class CTovrelleDoc;
class QPainter;

// The 3D panel: 4 rows of 5 tiles from the 3D frame setup.
void Draw3DPanel(QPainter& p, CTovrelleDoc& doc, const TileFrameSetup& setup);
// The Multi wave panel over the start to end frame of the display block.
void DrawMultiWavePanel(QPainter& p, CTovrelleDoc& doc);
