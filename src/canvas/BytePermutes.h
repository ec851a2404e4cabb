// Whether the processor has the AVX-512 byte permutes (VBMI, with the
// foundation and byte/word parts) the render's and the stretch's 64-pixel
// loops use; asked once.
#pragma once

namespace canvas {

bool HasBytePermutes();

}  // namespace canvas
