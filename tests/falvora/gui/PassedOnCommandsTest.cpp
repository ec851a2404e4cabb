// The commands the canvas offers whatever it holds ("Reversing of data",
// "Ref Image Substitute", "Separate data file", "ADC Wave csv export") and
// while it holds a measurement (the frame compressions "Together by step
// num", "Extraction by step num") are passed on from the memory list and the
// side panel only while a current measurement exists: with two recordings
// open and none current, the Utility menu offers them while the canvas is
// the active pane and not after a click in the memory list or on a side
// panel's tab. Commands that are not passed on keep their own enabling.
#include "CanvasMeasurement.h"
#include "StartedAppTest.h"

#include "app/CommandTable.h"
#include "falvora/gui/CMainFrame.h"
#include "support/CardiacRecording.h"
#include "support/GuiInput.h"
#include "support/GuiWait.h"
#include "view/gui/CInfoSheet.h"
#include "view/gui/CTarqoView.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTreeWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using PassedOnCommandsTest = StartedAppTest;

// The Utility menu as the user opens it from the menu bar: the enabled state
// of each item by its command, read while the menu is up.
std::map<CommandId, bool> OpenUtilityMenu(CMainFrame& frame)
{
    std::map<CommandId, bool> items;
    QMenu* utility = nullptr;
    for (QAction* top : frame.menuBar()->actions())
        if (top->menu() && top->text() == "Utility(&U)")
            utility = top->menu();
    if (!utility)
        return items;
    utility->popup(frame.mapToGlobal(QPoint(40, 40)));
    guitest::WaitFor([&] { return utility->isVisible(); });
    for (QAction* a : utility->actions())
        if (!a->isSeparator() && !a->menu())
            items[CommandId(a->data().toUInt())] = a->isEnabled();
    utility->close();
    QApplication::processEvents();
    return items;
}

}  // namespace

TEST_F(PassedOnCommandsTest, FromTheMemoryListAndTheSidePanelOnlyWithACurrentMeasurement)
{
    CMainFrame frame;
    frame.resize(1200, 900);
    frame.show();
    CTarqoView& view = *frame.View();
    // (The canvas map, which the first update opens, would stand over it.)
    if (frame.QueryCommand(ID_CANVAS_MAP).checked)
        ASSERT_TRUE(frame.OnCommand(ID_CANVAS_MAP));
    for (const char* name : {"isoV.tif", "controlV.tif"}) {
        const std::string path = (root.Root() / name).string();
        ASSERT_TRUE(recording::WriteCardiacTiff(path));
        view.OpenDataFile(path);
    }
    ASSERT_EQ(view.GetDataList().size(), 2u);
    ASSERT_TRUE(guitest::WaitFor([&] { return frame.isVisible() && view.viewport()->isVisible(); }));

    auto* sheet = static_cast<CInfoSheet*>(frame.InfoView());
    QTreeWidget* list = frame.MemListView()->findChild<QTreeWidget*>();
    ASSERT_TRUE(sheet && list);
    QTabBar* tabs = sheet->tabBar();
    ASSERT_EQ(list->topLevelItemCount(), 2);

    // An empty spot of the canvas, far from both measurements: the canvas is
    // active and nothing is current.
    const auto clickEmptyCanvas = [&] {
        QWidget* pane = view.viewport();
        guitest::ClickAt(pane, QPoint(pane->width() - 30, pane->height() - 30));
    };
    const auto clickListBackground = [&] {
        guitest::ClickAt(list->viewport(), QPoint(list->viewport()->width() / 2, list->viewport()->height() - 4));
    };
    const auto clickFileListTab = [&] {
        guitest::ClickAt(tabs, tabs->tabRect(CInfoSheet::FileListPage).center());
    };
    const auto clickFirstRow = [&] {
        guitest::ClickAt(list->viewport(), list->visualItemRect(list->topLevelItem(0)).center());
    };

    // The commands under test, and beside them one passed on with its own
    // rule (a current measurement everywhere) and two that are not passed on.
    const std::vector<CommandId> canvasAlways = {ID_REVERSE_DATA, ID_REF_IMAGE_SUBSTITUTE, ID_SEPARATE_DATA_FILE,
                                                 ID_EXPORT_ADC_WAVE_CSV};
    const std::vector<CommandId> canvasWithData = {ID_TOGETHER_BY_STEP, ID_EXTRACT_BY_STEP};
    const struct {
        const char* clicks;
        std::vector<std::function<void()>> steps;
        bool current;       // a current measurement after the clicks
        bool passedOn;      // the commands under test are offered
    } cases[] = {
        {"an empty canvas spot", {clickEmptyCanvas}, false, true},
        {"an empty canvas spot, the memory list's background", {clickEmptyCanvas, clickListBackground}, false, false},
        {"an empty canvas spot, the File List tab", {clickEmptyCanvas, clickFileListTab}, false, false},
        {"the memory list's first row", {clickEmptyCanvas, clickFirstRow}, true, true},
        {"the first row, then an empty canvas spot", {clickFirstRow, clickEmptyCanvas}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clicks);
        for (const auto& step : c.steps) step();
        QApplication::processEvents();
        ASSERT_EQ(view.GetCurrentData() != nullptr, c.current);
        const std::map<CommandId, bool> items = OpenUtilityMenu(frame);
        ASSERT_FALSE(items.empty());
        for (const CommandId id : canvasAlways) {
            SCOPED_TRACE(id);
            ASSERT_TRUE(items.count(id));
            EXPECT_EQ(items.at(id), c.passedOn);
        }
        for (const CommandId id : canvasWithData) {
            SCOPED_TRACE(id);
            ASSERT_TRUE(items.count(id));
            EXPECT_EQ(items.at(id), c.passedOn);
        }
        EXPECT_EQ(items.at(ID_ROTATE_DATA), c.current);
        EXPECT_TRUE(items.at(ID_MAXMIN_BY_STEP));
        EXPECT_TRUE(items.at(ID_AVERAGING));
        // A command the menu does not offer does not run from it either.
        if (!c.passedOn) {
            const auto windowsBefore = QApplication::topLevelWidgets().size();
            EXPECT_FALSE(frame.OnCommand(ID_REVERSE_DATA));
            EXPECT_FALSE(frame.OnCommand(ID_SEPARATE_DATA_FILE));
            EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);
            EXPECT_EQ(view.GetDataList().size(), 2u);
        }
    }
}
