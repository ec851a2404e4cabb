// Connects the side panels (memory list, sheet, Control page) to what lives
// above the view: the exports of the Control page, the user's settings, the
// Acquisition page and the tab-parameter command.
#pragma once

class CInfoSheet;
class CMainFrame;
class CMemListView;

void ConnectSidePanels(CMainFrame& frame, CMemListView& memList, CInfoSheet& sheet);
