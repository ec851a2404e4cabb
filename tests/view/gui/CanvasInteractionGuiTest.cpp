// The canvas view's mouse, keys and wave commands on the offscreen platform:
// a dragged measurement moves its image live and its waves at the release
// without re-rendering in between; the function keys open their windows
// once; the Delete chain and "Delete Text"; the wheel step; the wave size
// dialog and the wave entered by point.
#include "ViewTestFixture.h"

#include "app/CommandTable.h"
#include "canvas/CRmImg.h"
#include "canvas/CRmText.h"
#include "canvas/CRmWave.h"
#include "data/CRmData.h"
#include "support/ModalDialogs.h"
#include "view/CanvasInteraction.h"
#include "view/gui/CDlgLineModify.h"
#include "view/gui/CDlgText.h"
#include "view/gui/CModelessWindow.h"
#include "view/gui/CWindowSet.h"
#include "view/gui/WaveDialogs.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <map>
#include <set>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// Stands in for the real windows in the function-key test. inits goes up by one for each
// OnInitDialog call, so a key press that sets up the window a second time would show as 2.
class FakeWindow : public CModelessWindow {
public:
    explicit FakeWindow(CTarqoDoc& doc) : CModelessWindow(doc, nullptr, Options{}) {}
    int inits = 0;

protected:
    void OnInitDialog() override { ++inits; }
};

// The helpers take canvas coordinates and deliver events with sendEvent, which runs the handlers
// before it returns. A test can therefore check the view right after a call, without pumping the
// event loop.
class CanvasInteractionGuiTest : public viewtest::ViewFixture {
protected:
    // One measurement (48 x 32, zoom 2) at (20, 50) with one point wave.
    CRmData* Open()
    {
        // Has to be set before the file is opened, because the default point wave is made while
        // the measurement is being added.
        app.m_defaultView.dataPoint1 = 1;
        view->OpenDataFile(Fixture("gsd", Title("ia"), 48, 32, 6).string());
        return view->GetCurrentData();
    }
    void Mouse(QEvent::Type type, QPoint canvasPoint, Qt::MouseButton button,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The view receives viewport coordinates, so the scroll position is taken off first:
        // canvas point (30, 60) with the view scrolled to (0, 40) is sent as (30, 20).
        const QPointF local = canvasPoint - view->ScrollPosition();
        // Follows Qt's convention for button state. A press names its button and lists it as held,
        // a move names none but still lists it as held, and a release names it with nothing held
        // any more. Handlers that look at the held buttons would not see a drag without this.
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(type, local, view->viewport()->mapToGlobal(local),
                      type == QEvent::MouseMove ? Qt::NoButton : button, buttons, mods);
        QApplication::sendEvent(view->viewport(), &e);
    }
    void Click(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        Mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, mods);
        Mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, mods);
    }
    // Goes straight to the view and not to its viewport, so the test doesn't depend on which
    // widget has the keyboard focus. Only the press is sent, no release.
    void Key(int key)
    {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &e);
    }
    // Runs `act` on the next modal dialog, once it shows.
    template <typename T>
    void OnDialog(std::function<void(T&)> act)
    {
        // Must be called before the command that opens the dialog, since that command returns only
        // when the dialog closes. The zero timer then fires inside the dialog's own event loop.
        // The callback holds a copy of act because OnDialog has long returned by that time.
        QTimer::singleShot(0, [act] {
            if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget()))
                act(*d);
        });
    }
};

TEST_F(CanvasInteractionGuiTest, DraggedMeasurementMovesItsImageLiveAndItsWavesAtRelease)
{
    CRmData* d = Open();
    ASSERT_TRUE(d);
    ASSERT_EQ(d->m_waves.size(), 1u);
    // Kept from before the drag, as the wave's place is checked against it twice: unchanged during
    // the move, shifted after the release.
    const QPoint wavePos = d->m_waves[0]->GetPosition();
    ASSERT_EQ(d->GetImageRect().topLeft(), QPoint(20, 50));
    view->m_grid = false;

    // The point (30, 60) lies inside the image, which covers 96 x 64 from (20, 50), so the press
    // takes hold of the measurement.
    Mouse(QEvent::MouseButtonPress, QPoint(30, 60), Qt::LeftButton);
    // Copied after the press, so that anything the press itself draws is already in it and only
    // the move is compared.
    const QImage before = Canvas().copy();
    Mouse(QEvent::MouseMove, QPoint(80, 90), Qt::LeftButton);
    // The pointer went from (30, 60) to (80, 90), a distance of (50, 30), and the image's corner
    // from (20, 50) to (70, 80).
    EXPECT_EQ(d->GetImageRect().topLeft(), QPoint(70, 80));
    EXPECT_EQ(d->m_waves[0]->GetPosition(), wavePos);
    EXPECT_EQ(Canvas(), before);  // the bitmap is not rendered during the drag
    EXPECT_EQ(view->m_modified, 1);

    // Released at the point of the last move, so the image has no distance left to go, while the
    // wave catches up the whole (50, 30) at once.
    Mouse(QEvent::MouseButtonRelease, QPoint(80, 90), Qt::LeftButton);
    // The waves, further images and colour bar jump by the same distance.
    EXPECT_EQ(d->GetImageRect().topLeft(), QPoint(70, 80));
    EXPECT_EQ(d->m_waves[0]->GetPosition(), wavePos + QPoint(50, 30));
    EXPECT_NE(Canvas(), before);
    EXPECT_EQ(view->GetCurrentData(), d);
}

TEST_F(CanvasInteractionGuiTest, FunctionKeysOpenTheirWindowsOnceAndNeedData)
{
    // The window set takes ownership of the fake and ties it to the command, so the key's command
    // opens this window. The returned reference stays usable for the checks below.
    auto& fix = view->Windows().AddWithCommand(ID_SHOW_WAVE_SIZE_FIX,
                                               std::make_unique<FakeWindow>(view->Doc()));
    auto& stripe = view->Windows().AddWithCommand(ID_SHOW_STRIPE_WINDOW,
                                                  std::make_unique<FakeWindow>(view->Doc()));
    // On an empty canvas these keys do nothing and stay silent, whereas F3 below answers with a
    // message.
    Key(Qt::Key_F2);
    Key(Qt::Key_F5);
    Key(Qt::Key_F6);
    EXPECT_FALSE(stripe.IsOpen());
    EXPECT_FALSE(fix.IsOpen());
    EXPECT_TRUE(messages.Messages().empty());
    Key(Qt::Key_F3);
    EXPECT_EQ(messages.Messages(), (std::vector<std::string>{"Please Select Base Data!"}));

    Open();
    Key(Qt::Key_F6);
    // The second press finds the window already open. It must not set it up again, which is why
    // inits stays at 1.
    Key(Qt::Key_F6);
    EXPECT_TRUE(fix.IsOpen());
    EXPECT_EQ(fix.inits, 1);
    Key(Qt::Key_F2);
    EXPECT_TRUE(stripe.IsOpen());
}

TEST_F(CanvasInteractionGuiTest, DeleteTextTakesAllCtrlSelectedAndTheDeleteKeyAsks)
{
    for (int k = 0; k < 3; ++k)
        view->AppendText(std::make_unique<CRmText>(QPoint(500, 200 + 60 * k), "note"));
    view->RenderCanvas();  // measures the texts
    // The texts start at y 200, 260 and 320, and each click lands 5 px inside one. The first,
    // without Ctrl, begins the selection and the next two add to it.
    Click(QPoint(505, 205));
    Click(QPoint(505, 265), Qt::ControlModifier);
    Click(QPoint(505, 325), Qt::ControlModifier);
    EXPECT_EQ(view->SelectedTexts().size(), 3u);
    ASSERT_TRUE(view->QueryCommand(ID_TEXT_DELETE).enabled);
    // The command removes the whole selection without asking, unlike the Delete key further down,
    // which asks and takes only the current text.
    view->OnCommand(ID_TEXT_DELETE);
    EXPECT_TRUE(view->GetTextList().empty());
    EXPECT_TRUE(messages.Messages().empty());

    CRmText* a = view->AppendText(std::make_unique<CRmText>(QPoint(500, 200), "a"));
    CRmText* b = view->AppendText(std::make_unique<CRmText>(QPoint(500, 260), "b"));
    view->RenderCanvas();
    Click(QPoint(505, 205));
    Click(QPoint(505, 265), Qt::ControlModifier);
    // The Ctrl-click added b to the selection but left a as the current text, so the Delete key is
    // about a alone.
    EXPECT_EQ(view->GetCurrentText(), a);
    // Queued before the key press, because the question is asked and answered while the key event
    // is still being handled.
    messages.QueueAnswer(msg::Answer::Cancel);
    Key(Qt::Key_Delete);
    EXPECT_EQ(view->GetTextList().size(), 2u);
    messages.QueueAnswer(msg::Answer::Ok);
    Key(Qt::Key_Delete);
    ASSERT_EQ(view->GetTextList().size(), 1u);
    EXPECT_EQ(view->GetTextList()[0].get(), b);
    // Deleting a takes it out of the selection too, so no pointer to the freed text remains there,
    // and b is still selected.
    EXPECT_EQ(view->SelectedTexts(), (std::vector<CRmText*>{b}));
    EXPECT_EQ(messages.Messages(),
              (std::vector<std::string>{"Text Delete OK ?", "Text Delete OK ?"}));
}

TEST_F(CanvasInteractionGuiTest, DeleteKeyOnACurrentWaveAndDeleteWaveCommand)
{
    CRmData* d = Open();
    // A second wave next to the one from Open. With it current, the Delete key goes for the wave
    // and leaves the measurement alone: two waves become one and the data list keeps its entry.
    view->SetCurrentWave(d->AddPointWave(QPoint(10, 10)));
    messages.QueueAnswer(msg::Answer::Ok);
    Key(Qt::Key_Delete);
    EXPECT_EQ(messages.Messages(), (std::vector<std::string>{"Wave Delete OK ?"}));
    EXPECT_EQ(d->m_waves.size(), 1u);
    EXPECT_EQ(view->GetDataList().size(), 1u);

    // Back to two waves, so that the first command can be seen to take only the current one and
    // the second to clear what is left.
    d->AddPointWave(QPoint(12, 12));
    view->SetCurrentWave(d->m_waves[0].get());
    view->OnCommand(ID_DELETE_WAVE);
    EXPECT_EQ(d->m_waves.size(), 1u);
    view->OnCommand(ID_DELETE_WAVE);  // no current wave: every wave goes
    EXPECT_TRUE(d->m_waves.empty());
}

TEST_F(CanvasInteractionGuiTest, WheelScrollsSixtyPixelsANotchBeforeItsOwnStep)
{
    // Starts away from the top so that the notch has a known base to be measured from.
    view->verticalScrollBar()->setValue(600);
    const QPointF at(100, 100);
    // An angle delta of -120 is one notch towards the user, which scrolls down.
    QWheelEvent e(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &e);
    // A lower bound: 600 + 60 = 660, and any further step that the scroll area adds is allowed on
    // top.
    EXPECT_GE(view->verticalScrollBar()->value(), 660);
}

TEST_F(CanvasInteractionGuiTest, WaveSizeDialogKeepsUnchangedValuesAndCancelStillRedraws)
{
    CRmData* d = Open();
    // A zoom that the dialog does not show as such: its list stands at " x 2". Accepting the
    // dialog untouched must leave the 6 and not write back the 2 on display.
    d->m_info.zoom = 6;
    // Opening the file has already set the flag, so it is cleared here. The 1 found after the
    // cancelled dialog then comes from the command itself.
    view->m_modified = 0;
    OnDialog<CDlgWaveSize>([](CDlgWaveSize& dlg) {
        EXPECT_EQ(dlg.ZoomList()->currentText(), " x 2");
        dlg.reject();
    });
    view->OnCommand(ID_CHANGE_WAVE_SIZE);
    EXPECT_EQ(view->m_modified, 1);
    EXPECT_EQ(d->m_info.zoom, 6);
    OnDialog<CDlgWaveSize>([](CDlgWaveSize& dlg) { dlg.accept(); });
    view->OnCommand(ID_IMAGE_ZOOM);
    EXPECT_EQ(d->m_info.zoom, 6);

    // Entered points are multiplied by this scale: (10, 12) becomes the wave point (20, 24). The
    // remembered entry stays unscaled at (10, 12), otherwise the next dialog would offer doubled
    // numbers.
    d->m_info.pointScale = 2;
    OnDialog<CDlgWaveDisp>([](CDlgWaveDisp& dlg) {
        EXPECT_EQ(dlg.XEdit()->text(), "1");
        dlg.XEdit()->setText("10");
        dlg.YEdit()->setText("12");
        dlg.accept();
    });
    view->OnCommand(ID_WAVE_DISPLAY_BY_POINT);
    ASSERT_TRUE(view->GetCurrentWave());
    EXPECT_EQ(view->GetCurrentWave()->GetPoint(), QPoint(20, 24));
    EXPECT_EQ(view->Interaction().m_lastWavePoint, QPoint(10, 12));
    // The next dialog offers the entry again.
    OnDialog<CDlgWaveDisp>([](CDlgWaveDisp& dlg) {
        EXPECT_EQ(dlg.XEdit()->text(), "10");
        EXPECT_EQ(dlg.YEdit()->text(), "12");
        dlg.reject();
    });
    view->OnCommand(ID_WAVE_DISPLAY_BY_POINT);
}

}  // namespace

namespace {

class CanvasModesTest : public viewtest::ViewFixture {};

TEST_F(CanvasModesTest, ModesExcludeEachOtherAndEraseNeedsAMeasurement)
{
    view::CanvasInteraction& ui = view->Interaction();
    int started = 0, ended = 0;
    QObject::connect(view.get(), &CTarqoView::eraseModeStarted, [&] { ++started; });
    QObject::connect(view.get(), &CTarqoView::eraseModeEnded, [&] { ++ended; });
    EXPECT_FALSE(view->QueryCommand(ID_DATA_ERASE_MODE).enabled);
    view->OnCommand(ID_TEXT_INSERT_MODE);
    EXPECT_TRUE(view->QueryCommand(ID_TEXT_INSERT_MODE).checked);
    // Switching on one insert mode switches the other off, with no need to end the text mode
    // first.
    view->OnCommand(ID_LINE_INSERT_MODE);
    EXPECT_FALSE(ui.m_textInsertMode);
    EXPECT_TRUE(ui.m_lineInsertMode);

    view->OpenDataFile(Fixture("gsd", Title("modes"), 24, 16, 4).string());
    view->OnCommand(ID_DATA_ERASE_MODE);
    EXPECT_EQ(ui.m_eraseMode, 1);
    EXPECT_FALSE(ui.m_lineInsertMode);
    EXPECT_EQ(ui.m_eraseTarget.Get(), view->GetCurrentData());
    EXPECT_EQ(started, 1);
    // Leaving the erase mode by way of another mode still sends eraseModeEnded, once, so listeners
    // don't depend on the erase command being run again.
    view->OnCommand(ID_TEXT_INSERT_MODE);
    EXPECT_EQ(ui.m_eraseMode, 0);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(ui.m_textInsertMode);
}

// A text or line inserted with its mode, the mode then turned off, and
// dragged with the mouse (once from unselected, once more by the handle of
// the now current object): after each drag the object is still the current
// one, a right-click on the canvas shows its menu, and its Modify command
// opens its dialog.
TEST_F(CanvasInteractionGuiTest, DraggedTextOrLineKeepsItsMenuAndModify)
{
    struct Case {
        const char* what;
        std::uint32_t mode;    // the insert mode's command
        std::uint32_t modify;  // the object's Modify command
        const char* dialog;    // the dialog Modify opens
        // Entries that must be present and enabled; the menu may hold others as well.
        std::vector<std::string> menu;
    } cases[] = {
        {"text", ID_TEXT_INSERT_MODE, ID_TEXT_MODIFY, "CDlgText", {"Delete Text", "Modify"}},
        {"line", ID_LINE_INSERT_MODE, ID_LINE_MODIFY, "CDlgLineModify", {"Delete Line", "Modify"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Clears what the previous case left, so that each list holds exactly the one new object
        // and its first entry is the one under test.
        view->DeleteAllObjects();
        view->m_grid = false;
        const bool text = k.mode == ID_TEXT_INSERT_MODE;
        // Insert with the mode on, through the mouse.
        ASSERT_TRUE(view->OnCommand(k.mode));
        if (text) {
            // Armed before the click, because the click in text mode opens the dialog and does not
            // come back until it is closed.
            guitest::WhenModal<CDlgText>([](CDlgText& dlg) {
                dlg.findChild<QPlainTextEdit*>("1046")->setPlainText("note");
                dlg.accept();
            });
            Click(QPoint(400, 300));
        } else {
            Mouse(QEvent::MouseButtonPress, QPoint(400, 300), Qt::LeftButton);
            Mouse(QEvent::MouseMove, QPoint(480, 300), Qt::LeftButton);
            Mouse(QEvent::MouseButtonRelease, QPoint(480, 300), Qt::LeftButton);
        }
        // The same command toggles the mode. Left on, the presses below would insert new objects
        // instead of dragging this one.
        ASSERT_TRUE(view->OnCommand(k.mode));  // the mode off again
        ASSERT_FALSE(view->QueryCommand(k.mode).checked);
        ASSERT_EQ((text ? view->GetTextList().size() : view->GetLineList().size()), 1u);
        // Texts and lines have unrelated types, so both are compared as plain addresses.
        auto current = [&]() -> const void* {
            return text ? static_cast<const void*>(view->GetCurrentText())
                        : static_cast<const void*>(view->GetCurrentLine());
        };
        const void* object = text ? static_cast<const void*>(view->GetTextList()[0].get())
                                  : static_cast<const void*>(view->GetLineList()[0].get());
        // For the text, 5 px inside its corner at (400, 300). For the line from (400, 300) to
        // (480, 300), its midpoint.
        QPoint grip = text ? QPoint(405, 305) : QPoint(440, 300);
        for (int drag = 1; drag <= 2; ++drag) {
            SCOPED_TRACE(drag);
            Mouse(QEvent::MouseButtonPress, grip, Qt::LeftButton);
            // Two moves, each measured from the press: the object ends (40, 30) away, not at the
            // sum of both. The grip follows by the same amount, for the line from (440, 300) to
            // (480, 330) and then (520, 360).
            Mouse(QEvent::MouseMove, grip + QPoint(20, 15), Qt::LeftButton);
            Mouse(QEvent::MouseMove, grip + QPoint(40, 30), Qt::LeftButton);
            Mouse(QEvent::MouseButtonRelease, grip + QPoint(40, 30), Qt::LeftButton);
            grip += QPoint(40, 30);
            EXPECT_EQ(current(), object);

            std::vector<std::string> shown;
            // Runs in the event loop of the open menu. It notes the enabled entries and closes the
            // menu, which lets the right-button press below return.
            QTimer::singleShot(0, [&shown] {
                if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                    for (QAction* a : menu->actions())
                        if (!a->isSeparator() && a->isEnabled())
                            shown.push_back(a->text().toStdString());
                    menu->close();
                }
            });
            Mouse(QEvent::MouseButtonPress, grip, Qt::RightButton);
            Mouse(QEvent::MouseButtonRelease, grip, Qt::RightButton);
            for (const std::string& item : k.menu)
                EXPECT_NE(std::find(shown.begin(), shown.end(), item), shown.end()) << item;

            bool opened = false;
            // Waits for any QDialog with the given name, so one call serves both kinds of object.
            // Rejecting it leaves the object unchanged for the next drag.
            guitest::WhenModal<QDialog>([&opened](QDialog& dlg) {
                opened = true;
                dlg.reject();
            }, k.dialog);
            ASSERT_TRUE(view->QueryCommand(k.modify).enabled);
            view->OnCommand(k.modify);
            EXPECT_TRUE(opened);
        }
    }
}

// The context menus of the canvas open with their right edge at the pointer
// (the screen may push one that has no room on the left back to its edge).
TEST_F(CanvasInteractionGuiTest, ContextMenusOpenToTheLeftOfThePointer)
{
    CRmData* d = Open();
    ASSERT_TRUE(d);
    view->AppendText(std::make_unique<CRmText>(QPoint(400, 300), "note"));
    view->RenderCanvas();
    const struct {
        const char* what;
        QPoint canvasPoint;
        bool selectText;
    } cases[] = {{"measurement", d->GetImageRect().center(), false},
                 {"text", QPoint(405, 305), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The text's menu needs the text to be current first; the measurement's menu opens without
        // a click before it.
        if (c.selectText) {
            Click(c.canvasPoint);
            ASSERT_TRUE(view->GetCurrentText());
        }
        const QPoint at = view->viewport()->mapToGlobal(c.canvasPoint - view->ScrollPosition());
        QRect shown;
        QTimer::singleShot(0, [&shown] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                // The geometry of a popup is in screen coordinates, which is why the pointer
                // position was mapped to global above.
                shown = menu->geometry();
                menu->close();
            }
        });
        Mouse(QEvent::MouseButtonPress, c.canvasPoint, Qt::RightButton);
        Mouse(QEvent::MouseButtonRelease, c.canvasPoint, Qt::RightButton);
        // A null rectangle means that the timer saw no menu, and the comparisons below would then
        // say nothing.
        ASSERT_FALSE(shown.isNull());
        EXPECT_LT(shown.left(), at.x());
        // Right of the pointer only where the screen's left edge pushed it.
        if (shown.right() >= at.x())
            EXPECT_LE(shown.left(), QApplication::primaryScreen()->availableGeometry().left() + 10);
    }
}

// The measurement's context menu shows the pictures of the installed source
// on its command items; without a source it shows none.
TEST_F(CanvasInteractionGuiTest, ContextMenuShowsTheInstalledCommandPictures)
{
    CRmData* d = Open();
    ASSERT_TRUE(d);
    // OnRButtonDown is called directly here, without the Mouse helper, so the scroll position is
    // taken off by hand.
    const QPoint inside = d->GetImageRect().center() - view->ScrollPosition();
    // Opens the context menu and notes, per command item, whether it shows a picture.
    auto iconsOfMenu = [&] {
        std::map<std::uint32_t, bool> icons;
        QTimer::singleShot(0, [&icons] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            // Goes down into submenus, whose own entries carry no command, and skips separators. A
            // std::function is used because the lambda has to call itself.
            std::function<void(QMenu*)> walk = [&](QMenu* m) {
                for (QAction* a : m->actions()) {
                    if (a->menu())
                        walk(a->menu());
                    else if (!a->isSeparator())
                        icons[a->data().toUInt()] = !a->icon().isNull();
                }
            };
            walk(menu);
            menu->close();
        });
        view->OnRButtonDown(inside);
        return icons;
    };
    std::set<std::uint32_t> asked;
    // Gives a picture for two commands and an empty icon for the rest, and records each id it is
    // asked for.
    view->SetCommandIconSource([&asked](std::uint32_t id) {
        asked.insert(id);
        if (id != ID_WAVE_FFT && id != ID_INFORMATION)
            return QIcon();
        QPixmap p(16, 15);
        p.fill(Qt::red);
        return QIcon(p);
    });
    std::map<std::uint32_t, bool> icons = iconsOfMenu();
    // Checked first because operator[] on the map adds a missing command as false, which would let
    // the check for ID_DELETE_WAVE pass on a menu without that item.
    ASSERT_TRUE(icons.count(ID_WAVE_FFT) && icons.count(ID_INFORMATION) &&
                icons.count(ID_DELETE_WAVE));
    EXPECT_TRUE(icons[ID_WAVE_FFT]);
    EXPECT_TRUE(icons[ID_INFORMATION]);
    EXPECT_FALSE(icons[ID_DELETE_WAVE]);
    // Commands without a picture must have been asked for too, not only the two that have one.
    for (const auto& [id, shown] : icons) EXPECT_TRUE(asked.count(id)) << id;

    // Besides removing the pictures, this drops the callback that refers to the local set.
    view->SetCommandIconSource({});
    icons = iconsOfMenu();
    // An empty menu would let the loop below pass without checking anything.
    ASSERT_FALSE(icons.empty());
    for (const auto& [id, shown] : icons) EXPECT_FALSE(shown) << id;
}

}  // namespace
