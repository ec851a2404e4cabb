// What a window folder's registration function gets: the document (data,
// selection, hub, command registry), the window set that owns the windows,
// and the parent widget of the windows.
//
// Each folder with windows has one function
//     void Register<Folder>Windows(WindowSetup& setup);
// that adds its windows and binds their commands, e.g.
//     setup.windows.AddWithCommand(ID_SHOW_DF_MAP,
//                                  std::make_unique<CDlgDFMap>(setup.doc, setup.parent));
// The main frame calls every folder's function once (falvora/gui/WindowFolders.cpp).
#pragma once

class CTarqoDoc;
class CWindowSet;
class QWidget;

struct WindowSetup {
    CTarqoDoc& doc;
    CWindowSet& windows;
    QWidget* parent = nullptr;
};
