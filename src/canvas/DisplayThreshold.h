// Moved to the kernels library: kernels/DisplayThreshold.h.
#pragma once
#include "kernels/DisplayThreshold.h"
