// Moved: the colour table type lives in data/ColorTable.h.
#pragma once
#include "data/ColorTable.h"
