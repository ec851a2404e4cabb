#include "tilepanel/Tile3D.h"

#include "tilepanel/CTovrelleDoc.h"

#include <QPainter>

void Draw3DPanel(QPainter&, CTovrelleDoc&, const TileFrameSetup&) {}

void DrawMultiWavePanel(QPainter&, CTovrelleDoc&) {}
