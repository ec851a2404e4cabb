// The modeless windows and window commands of frequency, phase and correlation analysis.
#pragma once

#include <cstdint>

struct WindowSetup;
class CTarqoDoc;
class CRmData;

// Commands of the measurement's pop-up menu that open its own windows.
inline constexpr std::uint32_t ID_ANALOG_WAVE_FFT = 33075;
inline constexpr std::uint32_t ID_AUTOCORRELATION = 32987;

// Adds the folder's windows to the window set and binds their commands (one
// line per window, see view/gui/WindowSetup.h). The main frame calls it once.
void RegisterFrequencyWindows(WindowSetup& setup);
