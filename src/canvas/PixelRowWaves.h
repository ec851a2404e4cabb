// Moved to the kernels library: kernels/PixelRowWaves.h.
#pragma once
#include "kernels/PixelRowWaves.h"
