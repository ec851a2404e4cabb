// The window commands as the main window binds them (every folder's windows
// installed): which need a current measurement, which only a measurement on
// the canvas, which are always enabled; the cell count window that takes a
// new measurement while open; the single-beat APD command while its window
// is open.
#include "CanvasMeasurement.h"
#include "StartedAppTest.h"

#include "analysis/activation/gui/CDlgAPD.h"
#include "analysis/spatial/gui/CDlgLabelingTest.h"
#include "app/CommandTable.h"
#include "falvora/gui/CMainFrame.h"
#include "data/CRmData.h"
#include "derive/gui/CDlgExtraction.h"
#include "derive/gui/CDlgUniformBackImg.h"
#include "view/gui/CTarqoView.h"
#include "view/gui/CWindowSet.h"

#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

class WindowHubCommandsTest : public StartedAppTest {
protected:
    // A 24 x 16 x 5 measurement in memory, added to the canvas (it becomes current).
    CRmData* Add(CTarqoView& view)
    {
        static std::atomic<int> n{0};
        return apptest::AddMeasurement(view, "hubc", std::to_string(n++), 24, 16, 5,
                                       [](int k, int p) { return std::int16_t(100 + (k * 24 * 16 + p) % 37); });
    }
};

// Disabled without a current measurement, enabled with one.
const std::vector<CommandId> kNeedCurrent = {
    ID_SHOW_3D_WINDOW,        ID_SHOW_STRIPE_WINDOW,      ID_SHOW_MERGE_WINDOW,
    ID_SHOW_TIMING_MAP,       ID_SHOW_ACTIVATION_MAP,     ID_SHOW_WAVE_SIZE_FIX,
    ID_SHOW_STATISTIC,        ID_COLOR_TABLE_EDIT,        ID_COLOR_TABLE_EDIT2,
    ID_SHOW_ROI_WAVE_WINDOW,  ID_SHOW_CONDUCTION_VECTOR,  ID_SHOW_APD_SINGLE,
    ID_SHOW_CORRELATION_MAP,  ID_SHOW_CELL_COUNT,         ID_EXTRACT_OVER_SD,
    ID_EXPORT_IMAGES_BY_FRAME, ID_SHOW_DF_MAP,            ID_REPLACE_PIXELS,
    ID_EXTRACT_ROI,           ID_SHOW_SLOPE_MAP,          ID_SHOW_PHASE_MAP,
    ID_SHOW_TRISE_MAP,        ID_SHOW_TIME_CONST,         ID_ANALOG_WAVE_FFT,
    ID_INFORMATION,           ID_IMPORT_BACK_BMP,         ID_EDIT_SAMPLING_TIME,
};
// Enabled while the canvas holds a measurement, current or not.
const std::vector<CommandId> kNeedCanvasData = {ID_TOGETHER_BY_STEP, ID_EXTRACT_BY_STEP,
                                                ID_MAXMIN_BY_STEP};
// Always enabled; without a current measurement they do nothing.
const std::vector<CommandId> kAlways = {ID_CHECK_BACK_UNIFORMITY, ID_EXTRACT_BY_INTENSITY,
                                        ID_DEFAULT_VIEW_SETUP, ID_BACK_IMAGE_SUBSTITUTE};
// Never enabled here: "PLOQ" always; the FFT and autocorrelation of a
// measurement without waves.
const std::vector<CommandId> kDisabledHere = {ID_PLOQ, ID_WAVE_FFT, ID_AUTOCORRELATION};

TEST_F(WindowHubCommandsTest, EnablingFollowsTheCanvas)
{
    CMainFrame frame;
    CTarqoView& view = *frame.View();
    auto check = [&](const char* when, bool current, bool canvasData) {
        for (CommandId id : kNeedCurrent)
            EXPECT_EQ(view.QueryCommand(id).enabled, current) << when << " " << id;
        for (CommandId id : kNeedCanvasData)
            EXPECT_EQ(view.QueryCommand(id).enabled, canvasData) << when << " " << id;
        for (CommandId id : kAlways) EXPECT_TRUE(view.QueryCommand(id).enabled) << when << " " << id;
        for (CommandId id : kDisabledHere)
            EXPECT_FALSE(view.QueryCommand(id).enabled) << when << " " << id;
    };
    check("empty", false, false);
    CRmData* d = Add(view);
    ASSERT_TRUE(d);
    check("current", true, true);
    view.SetCurrentData(nullptr);
    check("not current", false, true);

    // Without a current measurement the always-enabled and canvas-enabled
    // commands open nothing.
    for (CommandId id : {ID_CHECK_BACK_UNIFORMITY, ID_TOGETHER_BY_STEP}) view.OnCommand(id);
    EXPECT_FALSE(view.Windows().Find<CDlgUniformBackImg>()->IsOpen());
    EXPECT_FALSE(view.Windows().Find<CDlgExtraction>()->IsOpen());
    EXPECT_TRUE(messages.Messages().empty());
}

TEST_F(WindowHubCommandsTest, CellCountTakesANewMeasurementWhileOpenAndApdWindowDisablesItsCommand)
{
    CMainFrame frame;
    CTarqoView& view = *frame.View();
    CRmData* first = Add(view);
    CRmData* second = Add(view);
    auto* cells = view.Windows().Find<CDlgLabelingTest>();
    ASSERT_TRUE(cells);
    view.SetCurrentData(first);
    view.OnCommand(ID_SHOW_CELL_COUNT);
    ASSERT_TRUE(cells->IsOpen());
    EXPECT_EQ(cells->GetData(), first);
    view.SetCurrentData(second);
    view.OnCommand(ID_SHOW_CELL_COUNT);
    EXPECT_TRUE(cells->IsOpen());
    EXPECT_EQ(cells->GetData(), second);

    auto* apd = view.Windows().Find<CDlgAPD>();
    ASSERT_TRUE(apd);
    EXPECT_TRUE(view.QueryCommand(ID_SHOW_APD_SINGLE).enabled);
    messages.QueueAnswer(msg::Answer::No);
    view.OnCommand(ID_SHOW_APD_SINGLE);
    ASSERT_TRUE(apd->IsOpen());
    EXPECT_FALSE(view.QueryCommand(ID_SHOW_APD_SINGLE).enabled);
    apd->OnCloseButton();
    EXPECT_FALSE(apd->IsOpen());
    EXPECT_TRUE(view.QueryCommand(ID_SHOW_APD_SINGLE).enabled);
}

}  // namespace
