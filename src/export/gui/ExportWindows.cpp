/*
 * Registers the images-by-frame window under its command and handles the message it sends back.
 * The handler closes the window first, then runs the export on the current measurement with the
 * settings and frame list read from the window object, which must therefore outlive its closing.
 * The other export commands are bound at the end.
 */
#include "export/gui/ExportWindows.h"

#include "export/ImagesByFrame.h"
#include "export/gui/CDlgExportImgByFrm.h"
#include "export/gui/ExportCommands.h"

#include "app/CommandTable.h"
#include "platform/gui/SuiteFont.h"
#include "platform/gui/WaitCursor.h"
#include "view/CTarqoDoc.h"
#include "view/PrivateMessages.h"
#include "view/gui/CWindowSet.h"
#include "view/gui/WindowSetup.h"

void RegisterExportWindows(WindowSetup& setup)
{
    auto& byFrame = setup.windows.AddWithCommand(
        ID_EXPORT_IMAGES_BY_FRAME, std::make_unique<CDlgExportImgByFrm>(setup.doc, setup.parent));
    // The window's OK (1) and close (0) come with the same message: the
    // window goes in both cases, the pictures are written after OK.
    CTarqoDoc& doc = setup.doc;
    doc.SetMessageHandler(WM_EXPORT_IMG_BY_FRAME, [&doc, &byFrame](const view::PrivateMessage& m) {
        if (byFrame.IsOpen())
            byFrame.DestroyWindow();
        CRmData* d = doc.GetCurrentData();
        // After a cancel, or with no current measurement, the window is already closed and nothing
        // is written.
        if (m.wParam == 0 || !d)
            return std::intptr_t(0);
        dialogs::WaitCursor wait;
        std::string status;
        if (exporting::ExportImagesByFrame(*d, byFrame.Settings(), byFrame.FrameList(), platform::SuiteFont(13),
                                           status))
            doc.ShowStatusText("file saved : " + status);
        return std::intptr_t(0);
    });
    RegisterExportCommands(setup);
}
