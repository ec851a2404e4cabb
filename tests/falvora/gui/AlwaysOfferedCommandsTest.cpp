// Main-menu commands that are offered whatever the canvas holds: "Reversing
// of data", "Separate data file", "Send to special user", "ADC Wave csv
// export", "Analog Wave csv import( new data create) " and "Region / ROI
// points csv export". Without a measurement (and the region points without
// a current wave) each does nothing: no dialog, no file, no new data; only
// the send says why. The canvas menu offers the region points only for a
// region wave or a measurement with its region on.
#include "CanvasMeasurement.h"
#include "StartedAppTest.h"

#include "app/CommandTable.h"
#include "falvora/gui/CMainFrame.h"
#include "falvora/gui/CommandActions.h"
#include "platform/FileDialogs.h"
#include "view/gui/CTarqoView.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTimer>

#include <optional>
#include <string>
#include <vector>

namespace {

// The state of the item `text` in the sub-menu `submenu` of the next popup
// menu; the menu is closed. None when no menu came or it has no such item.
std::optional<bool> ItemEnabledInNextPopup(const QString& submenu, const QString& text,
                                           const std::function<void()>& open)
{
    std::optional<bool> enabled;
    QTimer timer;
    QElapsedTimer since;
    since.start();
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            if (since.elapsed() > 60000)
                timer.stop();
            return;
        }
        timer.stop();
        for (QAction* a : menu->actions())
            if (a->menu() && a->text() == submenu)
                for (QAction* item : a->menu()->actions())
                    if (item->text() == text)
                        enabled = item->isEnabled();
        menu->close();
    });
    timer.start(10);
    open();
    return enabled;
}

class AlwaysOfferedCommandsTest : public StartedAppTest {};

}  // namespace

TEST_F(AlwaysOfferedCommandsTest, OfferedWithoutAMeasurementAndDoingNothing)
{
    CMainFrame frame;
    frame.show();
    CTarqoView& view = *frame.View();
    int chooserCalls = 0;
    view.SetUserAppChooser([&] {
        ++chooserCalls;
        return std::string();
    });
    const struct {
        CommandId id;
        std::vector<std::string> messages;
    } commands[] = {
        {ID_REVERSE_DATA, {}},
        {ID_SEPARATE_DATA_FILE, {}},
        {ID_SEND_TO_SPECIAL_USER, {"Please select data for send!"}},
        {ID_EXPORT_ADC_WAVE_CSV, {}},
        {ID_IMPORT_ANALOG_WAVE_CSV, {}},
        {ID_EXPORT_ROI_POINTS_CSV, {}},
    };
    // Any dialog that came up would be answered with Cancel and counted.
    int dialogs = 0;
    QTimer modal;
    QObject::connect(&modal, &QTimer::timeout, [&] {
        if (auto* w = QApplication::activeModalWidget()) {
            ++dialogs;
            w->close();
        }
    });
    modal.start(10);
    filedialog::ScopedFileAnswers files(std::vector<std::optional<std::string>>{});
    ASSERT_TRUE(view.GetDataList().empty());
    frame.UpdateCommandStates();
    for (const auto& c : commands) {
        SCOPED_TRACE(c.id);
        QAction* action = frame.Actions().Action(c.id);
        ASSERT_TRUE(action);
        EXPECT_TRUE(action->isEnabled());
        messages.Clear();
        action->trigger();
        QApplication::processEvents();
        EXPECT_EQ(messages.Messages(), c.messages);
    }
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(files.Requests().empty());
    EXPECT_EQ(chooserCalls, 0);
    EXPECT_TRUE(view.GetDataList().empty());

    // A measurement with a current point wave and its region off: the main
    // menu offers the region points, the canvas menu does not.
    CRmData* d = apptest::AddMeasurement(view, "aoc", "points", 16, 12, 4,
                                         [](int k, int p) { return std::int16_t(k + p); });
    ASSERT_TRUE(d);
    CRmWave* wave = d->AddPointWave(QPoint(3, 3));
    ASSERT_TRUE(wave);
    view.SetCurrentWave(wave);
    view.RenderCanvas();
    frame.UpdateCommandStates();
    EXPECT_TRUE(frame.Actions().Action(ID_EXPORT_ROI_POINTS_CSV)->isEnabled());
    const QPoint onImage = d->GetImageRect().center() - view.ScrollPosition();
    const std::optional<bool> inCanvasMenu = ItemEnabledInNextPopup(
        "Export Function", "Region / ROI points csv export", [&] { view.OnRButtonDown(onImage); });
    ASSERT_TRUE(inCanvasMenu.has_value());
    EXPECT_FALSE(*inCanvasMenu);
}
