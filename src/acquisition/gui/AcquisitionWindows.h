// The modeless windows and window commands of camera acquisition.
#pragma once

struct WindowSetup;

// Adds the folder's windows to the window set and binds their commands (one
// line per window, see view/gui/WindowSetup.h). The main frame calls it once.
void RegisterAcquisitionWindows(WindowSetup& setup);
