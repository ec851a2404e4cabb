// The canvas side of the frame-compression windows' messages: each mode's
// window is reached by its w, another w closes nothing and keeps the current
// measurement while the current wave and image go; the windows follow a new
// current measurement.
#include "view/gui/ViewTestFixture.h"

#include "app/CommandTable.h"
#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "derive/gui/CDlgExtraction.h"
#include "derive/gui/DeriveWindows.h"
#include "view/PrivateMessages.h"
#include "view/gui/CWindowSet.h"
#include "view/gui/WindowSetup.h"

#include <gtest/gtest.h>

namespace {

class DeriveHubTest : public viewtest::ViewFixture {};

CDlgExtraction* ModeWindow(CWindowSet& windows, int mode)
{
    for (const auto& w : windows.Windows())
        if (auto* e = dynamic_cast<CDlgExtraction*>(w.get()); e && e->m_mode == mode)
            return e;
    return nullptr;
}

TEST_F(DeriveHubTest, ExtractionMessagesReachTheWindowOfTheirMode)
{
    WindowSetup setup{view->Doc(), view->Windows(), view.get()};
    RegisterDeriveWindows(setup);
    view->OpenDataFile(Fixture("gsd", Title("ex1"), 24, 16, 8).string());
    view->OpenDataFile(Fixture("gsd", Title("ex2"), 24, 16, 8).string());
    ASSERT_EQ(view->GetDataList().size(), 2u);
    CRmData* first = view->GetDataList()[0].get();
    CRmData* second = view->GetDataList()[1].get();
    CDlgExtraction* w0 = ModeWindow(view->Windows(), 0);
    CDlgExtraction* w1 = ModeWindow(view->Windows(), 1);
    ASSERT_TRUE(w0 && w1);
    view->OnCommand(ID_TOGETHER_BY_STEP);
    view->OnCommand(ID_EXTRACT_BY_STEP);
    ASSERT_TRUE(w0->IsOpen());
    ASSERT_TRUE(w1->IsOpen());
    EXPECT_EQ(w0->GetData(), second);

    view::MessageHub& hub = view->Hub();
    hub.Send(view->HubId(), {WM_EXTRACTION_CLOSED, 3, 0, nullptr});
    EXPECT_TRUE(w0->IsOpen());
    EXPECT_TRUE(w1->IsOpen());

    // Another w keeps the current measurement, the current wave goes.
    view->SetCurrentWave(second->AddPointWave(QPoint(3, 3)));
    int selected = 0;
    QObject::connect(view.get(), &CTarqoView::currentDataChanged,
                     [&](CRmData*, CTarqoView::CurrentChange how) {
                         selected += how == CTarqoView::CurrentChange::Canvas ? 1 : 100;
                     });
    hub.Send(view->HubId(), {WM_EXTRACTION_TARGET_CHANGED, 3, 0, nullptr});
    EXPECT_EQ(view->GetCurrentData(), second);
    EXPECT_EQ(view->GetCurrentWave(), nullptr);
    EXPECT_EQ(selected, 1);

    // The open windows follow a new current measurement.
    view->SetCurrentData(first);
    view->UpdateExtractionWindows();
    EXPECT_EQ(w0->GetData(), first);
    EXPECT_EQ(w1->GetData(), first);
    // The target of mode 1 becomes current.
    view->SetCurrentData(second);
    hub.Send(view->HubId(), {WM_EXTRACTION_TARGET_CHANGED, 1, 0, nullptr});
    EXPECT_EQ(view->GetCurrentData(), first);

    hub.Send(view->HubId(), {WM_EXTRACTION_CLOSED, 0, 0, nullptr});
    EXPECT_FALSE(w0->IsOpen());
    EXPECT_TRUE(w1->IsOpen());
}

}  // namespace
