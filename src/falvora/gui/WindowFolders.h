// Every folder's windows come into the window set through its registration
// function; the main frame calls this once, after the canvas view exists.
#pragma once

struct WindowSetup;

void RegisterWindowFolders(WindowSetup& setup);
