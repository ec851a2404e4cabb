// The modeless windows and window commands of frequency, phase and correlation analysis.
#pragma once

#include "app/CommandTable.h"

#include <cstdint>

struct WindowSetup;
class CTarqoDoc;
class CRmData;

// The measurement's own windows open with ID_WAVE_FFT, ID_ANALOG_WAVE_FFT
// and ID_AUTOCORRELATION (app/CommandTable.h).

// Adds the folder's windows to the window set and binds their commands (one
// line per window, see view/gui/WindowSetup.h). The main frame calls it once.
void RegisterFrequencyWindows(WindowSetup& setup);
