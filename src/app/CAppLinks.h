// The state of Falvora's links to the other programs: the two links (tile
// panel, user program) and the processes of Tovrelle, Pexmora and
// Glimsett as started last. Owned by the application object.
#pragma once

#include "app/CProgramLink.h"
#include "app/CProgramProcess.h"
#include "platform/TilePanelLink.h"

class CAppLinks {
public:
    CAppLinks(const platform::LinkEnd& tilePanelEnd, int userAppPort);

    // Both links closed (what was written still goes out).
    void CloseAll();

    CProgramLink tilePanel;
    CProgramLink userApp;
    CProgramProcess tovrelle{"Tovrelle"};
    CProgramProcess pexmora{"Pexmora"};
    CProgramProcess glimsett{"Glimsett"};
};
