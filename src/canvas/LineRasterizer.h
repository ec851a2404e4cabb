// Moved to the kernels library: kernels/LineRasterizer.h.
#pragma once
#include "kernels/LineRasterizer.h"
