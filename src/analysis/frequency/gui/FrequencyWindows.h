// The modeless windows and window commands of frequency, phase and correlation analysis.
#pragma once

struct WindowSetup;

// Adds the folder's windows to the window set and binds their commands (one
// line per window, see view/gui/WindowSetup.h). The main frame calls it once.
void RegisterFrequencyWindows(WindowSetup& setup);
