// The tile panel's rmcalc operations: the measurement as Falvora sends it
// to Tovrelle (the CMsg record, read back from its bytes), shown by the tile
// document from the measurement's shared sections.
//
//   rmcalc IN - tile-panel [mode=0..3] [color=FILE] [setup=FILE]
//          [rotation=30] [elevation=45] [bmp=PATH]
//       the 1024 x 760 panel as the view's BMP file writes it
//       (default IN without extension + "-Tile.bmp");
//   rmcalc IN - tile [frame=K] [scale=S] [color=FILE] [bmp=PATH]
//       one tile image (default "-Tile1.bmp").
// Without color= the measurement's own colour table is used.
#pragma once

namespace processing {
class OperationRegistry;
}

void RegisterTileOperations(processing::OperationRegistry& registry);
