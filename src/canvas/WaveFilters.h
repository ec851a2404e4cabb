// Moved to the kernels library: kernels/WaveFilters.h.
#pragma once
#include "kernels/WaveFilters.h"
