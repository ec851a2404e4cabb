// Moved: canvas/gui/CDlgChangeBackImgBMP.h.
#pragma once
#include "canvas/gui/CDlgChangeBackImgBMP.h"
