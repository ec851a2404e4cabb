// Moved to the kernels library: kernels/ContourLines.h.
#pragma once
#include "kernels/ContourLines.h"
