// Moved to the kernels library: kernels/SampleBilinearRotated.h.
#pragma once
#include "kernels/SampleBilinearRotated.h"
