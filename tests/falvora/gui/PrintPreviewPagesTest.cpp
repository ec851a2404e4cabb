// "Print Pre&view" keeps how many pages it shows at once in the profile
// (section "Settings", "PreviewPages"): the next preview, in this run or the
// next, opens showing as many.
#include "StartedAppTest.h"

#include "app/CommandTable.h"
#include "falvora/gui/CMainFrame.h"
#include "falvora/gui/CommandActions.h"
#include "platform/Profile.h"
#include "support/ModalDialogs.h"

#include <QAction>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>

#include <optional>

namespace {

class PrintPreviewPagesTest : public StartedAppTest {
protected:
    // Runs the preview from the File menu; `act` sees it as it opens, then it
    // is closed. The view mode it opened with.
    static std::optional<QPrintPreviewWidget::ViewMode> Preview(CMainFrame& frame,
                                                                const char* choose = nullptr)
    {
        std::optional<QPrintPreviewWidget::ViewMode> opened;
        guitest::WhenModal<QPrintPreviewDialog>([&](QPrintPreviewDialog& dlg) {
            if (auto* w = dlg.findChild<QPrintPreviewWidget*>())
                opened = w->viewMode();
            if (choose) {
                QAction* a = dlg.findChild<QAction*>(choose);
                EXPECT_TRUE(a) << choose;
                if (a)
                    a->trigger();
            }
            dlg.close();
        });
        frame.Actions().Action(ID_FILE_PRINT_PREVIEW)->trigger();
        return opened;
    }
};

}  // namespace

TEST_F(PrintPreviewPagesTest, ThePagesShownAtOnceAreKeptFromRunToRun)
{
    platform::Profile& profile = app.GetProfile();
    const struct {
        const char* choose;  // the toolbar's choice in the preview
        int stored;          // "PreviewPages" after it
        QPrintPreviewWidget::ViewMode next;
    } cases[] = {
        {"facingModeAction", 2, QPrintPreviewWidget::FacingPagesView},
        {"singleModeAction", 1, QPrintPreviewWidget::SinglePageView},
        {"overviewModeAction", 3, QPrintPreviewWidget::AllPagesView},
    };
    {
        // The first run: one page at a time.
        CMainFrame frame;
        EXPECT_EQ(Preview(frame), QPrintPreviewWidget::SinglePageView);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choose);
        {
            CMainFrame frame;
            Preview(frame, c.choose);
        }
        // It is in the profile's file, which the next run reads.
        profile.Sync();
        EXPECT_EQ(platform::Profile::AtFile(profile.FilePath()).GetInt("Settings", "PreviewPages", -1), c.stored);
        CMainFrame frame;
        EXPECT_EQ(Preview(frame), c.next);
    }
}
