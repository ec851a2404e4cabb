// The thumbnail browser's rmcalc operation.
//
//   rmcalc - - thumbnail file=PATH picture=OUT.bmp
//
// reads the file as a tile does, writes its grey picture as a BMP and
// reports the tile's info line, caption, comment and the readers' messages.
#pragma once

namespace processing {
class OperationRegistry;
}

namespace thumbs {

void RegisterThumbnailOperations(processing::OperationRegistry& registry);

}  // namespace thumbs
