#include "derive/gui/DeriveWindows.h"

#include "app/CommandTable.h"
#include "derive/Creators.h"
#include "derive/gui/CDlgAveraging.h"
#include "derive/gui/CDlgExtraction.h"
#include "derive/gui/CDlgReplacePixValue.h"
#include "derive/gui/CDlgUniformBackImg.h"
#include "derive/gui/DeriveCommands.h"
#include "view/CTarqoDoc.h"
#include "view/gui/CWindowSet.h"
#include "view/gui/WindowSetup.h"

void RegisterDeriveWindows(WindowSetup& setup)
{
    CTarqoDoc& doc = setup.doc;
    QWidget* parent = setup.parent;
    setup.windows.AddWithCommand(
        ID_TOGETHER_BY_STEP,
        std::make_unique<CDlgExtraction>(doc, parent, derive::EXTRACT_MODE_TOGETHER));
    setup.windows.AddWithCommand(
        ID_EXTRACT_BY_STEP,
        std::make_unique<CDlgExtraction>(doc, parent, derive::EXTRACT_MODE_EXTRACT));
    setup.windows.AddWithCommand(ID_MAXMIN_BY_STEP, std::make_unique<CDlgExtraction>(
                                                        doc, parent, derive::EXTRACT_MODE_MAXMIN));
    setup.windows.AddWithCommand(ID_REPLACE_PIXELS,
                                 std::make_unique<CDlgReplacePixValue>(doc, parent));
    setup.windows.AddWithCommand(ID_CHECK_BACK_UNIFORMITY,
                                 std::make_unique<CDlgUniformBackImg>(doc, parent));
    derive::BindDeriveCommands(doc, parent);
    doc.Commands().Add(ID_AVERAGING, [&doc] {
        CDlgAveraging dlg(&doc, nullptr);
        dlg.exec();
    });
}
