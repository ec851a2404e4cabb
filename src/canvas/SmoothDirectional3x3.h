// Moved to the kernels library: kernels/SmoothDirectional3x3.h.
#pragma once
#include "kernels/SmoothDirectional3x3.h"
