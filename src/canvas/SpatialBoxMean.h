// Moved to the kernels library: kernels/SpatialBoxMean.h.
#pragma once
#include "kernels/SpatialBoxMean.h"
