// A document with the export commands bound and one 8 x 6 x 5 measurement,
// "rec", current on it (its data path rec.gsd in a temporary folder that
// holds no file), the status texts it shows collected.
#pragma once

#include "export/gui/ExportWindows.h"

#include "canvas/CRmImg.h"
#include "data/CanvasDataFixture.h"
#include "support/TestEnv.h"
#include "view/CTarqoDoc.h"
#include "view/gui/CWindowSet.h"
#include "view/gui/WindowSetup.h"

#include <string>
#include <vector>

namespace exporttest {

struct Canvas {
    canvasdata::ScopedApp app;
    testenv::TempDir dir;
    CTarqoDoc doc;
    CWindowSet windows{doc};
    std::vector<std::string> status;
    CRmData* d = nullptr;

    Canvas()
    {
        WindowSetup setup{doc, windows, nullptr};
        RegisterExportWindows(setup);
        doc.SetStatusTextHandler([this](const std::string& s) { status.push_back(s); });
        canvasdata::DataShape shape;
        shape.width = 8, shape.height = 6, shape.frames = 5, shape.store = true, shape.zoom = 1;
        d = doc.AppendData(canvasdata::Make(shape));
        d->SetPath((dir / "rec.gsd").string());
        d->m_title = "rec";
        d->m_info.displayName = "rec";
        d->AddImage();
        doc.SetCurrentData(d);
    }
};

}  // namespace exporttest
