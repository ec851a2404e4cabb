// The canvas view's handlers of window messages: the wave-size-fix window's
// close with and without "Size Fix OK", the closes that re-render only what
// is queued, the merge messages of a measurement that has gone, the region
// waves handed over, and the commands of the hub's enabling table.
#include "ViewTestFixture.h"

#include "app/CommandTable.h"
#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "view/PrivateMessages.h"
#include "view/WaveCommands.h"
#include "view/gui/CModelessWindow.h"
#include "view/gui/CWindowSet.h"

#include <gtest/gtest.h>

namespace {

class ClosingWindow : public CModelessWindow {
public:
    ClosingWindow(CTarqoDoc& doc, std::uint32_t closed)
        : CModelessWindow(doc, nullptr, Make(closed))
    {
    }

protected:
    static Options Make(std::uint32_t closed)
    {
        Options o;
        o.closedMessage = closed;
        o.closedW = 1;
        o.sendClosed = true;
        return o;
    }
    void OnInitDialog() override {}
};

class WindowHubViewTest : public viewtest::ViewFixture {
protected:
    CRmData* Open()
    {
        view->OpenDataFile(Fixture("gsd", Title("hub"), 24, 16, 6).string());
        return view->GetCurrentData();
    }
    void Send(std::uint32_t message, std::intptr_t w, std::intptr_t l = 0)
    {
        view->Hub().Send(view->HubId(), {message, w, l, nullptr});
    }
};

TEST_F(WindowHubViewTest, WaveSizeFixCloseRecomputesOnlyAfterOk)
{
    auto& fix = view->Windows().AddWithCommand(
        ID_SHOW_WAVE_SIZE_FIX,
        std::make_unique<ClosingWindow>(view->Doc(), WM_WAVE_SIZE_FIX_CLOSED));
    CRmData* d = Open();
    CRmWave* w = d->AddPointWave(QPoint(5, 5));
    view->OnCommand(ID_SHOW_WAVE_SIZE_FIX);
    ASSERT_TRUE(fix.IsOpen());
    const std::vector<double> before = w->GetValues();
    d->m_frames[5 * 24 + 5] = 3000;  // frame 0 at the wave's pixel
    Send(WM_WAVE_SIZE_FIX_CLOSED, 2);
    EXPECT_FALSE(fix.IsOpen());
    EXPECT_EQ(w->GetValues(), before);

    view->OnCommand(ID_SHOW_WAVE_SIZE_FIX);
    ASSERT_TRUE(fix.IsOpen());
    Send(WM_WAVE_SIZE_FIX_CLOSED, 1);
    EXPECT_FALSE(fix.IsOpen());
    EXPECT_NE(w->GetValues(), before);
}

TEST_F(WindowHubViewTest, ClosingTheTimingMapRendersOnlyTheQueue)
{
    auto& map = view->Windows().Add(
        std::make_unique<ClosingWindow>(view->Doc(), WM_TIME_MAP_CLOSED));
    CRmData* d = Open();
    view->Windows().OpenOnCurrent(map);
    // A change that is not queued stays off the bitmap.
    const QImage before = Canvas().copy();
    d->SetPosition(QPoint(400, 400), false);
    map.OnCloseButton();
    EXPECT_FALSE(map.IsOpen());
    EXPECT_EQ(Canvas(), before);
}

TEST_F(WindowHubViewTest, MergeMessagesOfAGoneMeasurementAndRegionWaves)
{
    CRmData* d = Open();
    const view::DataId id = view->Registry().IdOf(d);
    Send(WM_MERGE_PARAMS_CHANGED, 1, std::intptr_t(id));
    Send(WM_MERGE_EXIT, 1, std::intptr_t(id));
    EXPECT_EQ(d->m_info.mergePartner, nullptr);
    Send(WM_MERGE_EXIT, 1, std::intptr_t(id + 1000));  // no such measurement: nothing

    // Without a source of regions nothing is added; with one, its regions.
    Send(WM_WAVE_OF_ROI_APPLY, 0);
    EXPECT_TRUE(d->m_waves.empty());
    view->SetRegionSlotSource([] {
        std::vector<view::RegionSlot> regions(64);
        regions[3] = {ROI_SHAPE_LINE, {{1, 1}, {2, 1}, {3, 1}}, {}};
        return regions;
    });
    view->m_modified = 0;
    Send(WM_WAVE_OF_ROI_APPLY, 0);
    ASSERT_EQ(d->m_waves.size(), 1u);
    EXPECT_EQ(d->m_waves[0]->GetRoiShape(), ROI_SHAPE_LINE);
    EXPECT_EQ(view->m_modified, 1);
}

TEST_F(WindowHubViewTest, EnablingTableOfTheHubCommands)
{
    EXPECT_TRUE(view->QueryCommand(ID_GRID_ON_OFF).enabled);
    EXPECT_EQ(view->QueryCommand(ID_GRID_ON_OFF).checked, view->m_grid);
    view->OnCommand(ID_GRID_ON_OFF);
    EXPECT_EQ(view->QueryCommand(ID_GRID_ON_OFF).checked, view->m_grid);
    EXPECT_TRUE(view->QueryCommand(ID_CANVAS_REDRAW).enabled);
    EXPECT_FALSE(view->QueryCommand(ID_SHOW_MERGE_WINDOW).enabled);
    EXPECT_FALSE(view->QueryCommand(ID_DELETE_WAVE).enabled);
    // A window no subsystem installed yet: its command stays disabled.
    EXPECT_FALSE(view->QueryCommand(ID_SHOW_SLOPE_MAP).enabled);
    Open();
    EXPECT_TRUE(view->QueryCommand(ID_SHOW_MERGE_WINDOW).enabled);
    EXPECT_TRUE(view->QueryCommand(ID_DELETE_WAVE).enabled);
    EXPECT_FALSE(view->QueryCommand(ID_SHOW_SLOPE_MAP).enabled);
    EXPECT_FALSE(view->QueryCommand(ID_DELETE_LINE_TEXT).enabled);
}

}  // namespace
