// Moved to the kernels library: kernels/RegionRasterizer.h.
#pragma once
#include "kernels/RegionRasterizer.h"
