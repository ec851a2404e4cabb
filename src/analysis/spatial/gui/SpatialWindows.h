// The modeless windows and window commands of spatial, region and statistics analysis and 3D views.
#pragma once

struct WindowSetup;

// Adds the folder's windows to the window set and binds their commands (one
// line per window, see view/gui/WindowSetup.h). The main frame calls it once.
void RegisterSpatialWindows(WindowSetup& setup);
