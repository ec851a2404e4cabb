/*
 * Checks the command pictures, the menu bar built for a main window and the actions its items
 * share. Pictures go into the single CMenuBitmap table, which lives as long as the process, so
 * what one test registers is still there for the next and the made-up ids 40001 and 40002 are each
 * used by one test. LoadFrameMenu puts the actions of a CommandActions object into the popups, and
 * a chosen item comes back as that object's commandTriggered signal with the command id.
 */
#include "falvora/gui/CMenuEx.h"

#include "falvora/gui/CMenuBitmap.h"
#include "falvora/gui/CommandActions.h"
#include "falvora/gui/CommandPictures.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace {

TEST(CMenuExTest, FirstRegistrationOfACommandWins)
{
    CMenuBitmap& table = CMenuBitmap::Instance();
    const CommandId id = 40001;  // a command of no table
    EXPECT_EQ(table.FindBitmap(id), nullptr);
    EXPECT_EQ(CMenuEx::AddCommandBitmap(id, 999), 0);  // no such picture
    EXPECT_EQ(table.FindBitmap(id), nullptr);
    ASSERT_EQ(CMenuEx::AddCommandBitmap(id, 264), 1);
    // A copy, not the pointer: the later comparison would prove nothing if both sides read the
    // same table entry. The ASSERT before it guards the dereference.
    const QImage first = *table.FindBitmap(id);
    EXPECT_EQ(CMenuEx::AddCommandBitmap(id, 263), 0);
    EXPECT_EQ(*table.FindBitmap(id), first);
    EXPECT_EQ(first, CommandPicture(ID_FILE_OPEN));
    EXPECT_FALSE(table.IconFor(id).isNull());
    EXPECT_EQ(table.GetCheckBitmap().size(), QSize(16, 15));
}

TEST(CMenuExTest, MagentaIsTransparent)
{
    QImage pic(16, 15, QImage::Format_RGB32);
    pic.fill(QColor(255, 0, 255));
    // The one pixel that is not magenta. RGB32 carries no alpha, so the transparency found at
    // (0,0) must come from AddPicture, while qRgb has alpha 255 and so also checks that (3,4)
    // stays opaque.
    pic.setPixel(3, 4, qRgb(10, 20, 30));
    ASSERT_EQ(CMenuBitmap::Instance().AddPicture(40002, pic), 1);
    const QImage* stored = CMenuBitmap::Instance().FindBitmap(40002);
    ASSERT_TRUE(stored);
    EXPECT_EQ(qAlpha(stored->pixel(0, 0)), 0);
    EXPECT_EQ(stored->pixel(3, 4), qRgb(10, 20, 30));
}

TEST(CMenuExTest, MainMenuWithPicturesShortcutsAndCommands)
{
    // Registered before the menu is loaded, so that Open has its icon without any popup being
    // opened. The result is not checked, because an id the table already holds gives 0.
    for (const CommandPictureEntry& e : FRAME_COMMAND_PICTURES)
        CMenuEx::AddCommandBitmap(e.id, e.resourceId);
    QMainWindow frame;
    CommandActions actions;
    // QMainWindow creates an empty bar on the first call of menuBar(), so there is one to replace;
    // afterwards only its address is compared.
    QMenuBar* old = frame.menuBar();
    QMenuBar* bar = CMenuEx::LoadFrameMenu(frame, actions);
    EXPECT_EQ(frame.menuBar(), bar);
    EXPECT_NE(old, bar);
    ASSERT_EQ(bar->actions().size(), qsizetype(MainMenu().size()));
    EXPECT_EQ(bar->actions()[0]->text(), "File(&F)");

    QAction* open = actions.Action(ID_FILE_OPEN);
    EXPECT_EQ(open->text(), "&Open...");
    EXPECT_EQ(open->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_FALSE(open->icon().isNull());
    EXPECT_FALSE(open->isCheckable());
    EXPECT_TRUE(actions.Action(ID_GRID_ON_OFF)->isCheckable());
    EXPECT_TRUE(actions.Action(ID_MOVE_FAST)->isCheckable());
    // The starting point for the late registration below: this command has no picture yet.
    EXPECT_TRUE(actions.Action(ID_MEMORY_CONTROL)->icon().isNull());
    // The File popup holds the shared action.
    QMenu* file = bar->actions()[0]->menu();
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->actions().contains(open));

    // A picture registered later shows when the popup opens.
    QAction* memory = actions.Action(ID_MEMORY_CONTROL);
    ASSERT_EQ(
        CMenuBitmap::Instance().AddPicture(ID_MEMORY_CONTROL, CommandPicture(ID_SHOW_STATISTIC)),
        1);
    // The popup is found by the action it holds, so the test does not depend on its title.
    QMenu* utility = nullptr;
    for (QAction* a : bar->actions())
        if (a->menu() && a->menu()->actions().contains(memory))
            utility = a->menu();
    ASSERT_TRUE(utility);
    // Called directly, with no popup on screen; it must fetch the new picture from the table for
    // items that already exist.
    CMenuEx::MakeItemsOwnerDraw(utility);
    EXPECT_FALSE(memory->icon().isNull());

    // Choosing a command reports its id.
    std::vector<CommandId> fired;
    QObject::connect(&actions, &CommandActions::commandTriggered,
                     [&](CommandId id) { fired.push_back(id); });
    open->trigger();
    actions.Action(ID_APP_ABOUT)->trigger();
    EXPECT_EQ(fired, (std::vector<CommandId>{ID_FILE_OPEN, ID_APP_ABOUT}));

    // States set by the update rules.
    actions.SetEnabled(ID_FILE_SAVE, false);
    EXPECT_FALSE(actions.Action(ID_FILE_SAVE)->isEnabled());
    // QAction ignores setChecked on an action that is not checkable, so this relies on the
    // checkable state tested above.
    actions.SetChecked(ID_GRID_ON_OFF, true);
    EXPECT_TRUE(actions.Action(ID_GRID_ON_OFF)->isChecked());
}

// A command in two menus: where the second item's text is the same it is the
// shared action; where it differs ("Diaplay ..."), an item of its own that
// runs the command and shows the shared action's state.
TEST(CMenuExTest, CardioMenuSharesTheAnalyzeCommands)
{
    QMainWindow frame;
    CommandActions actions;
    QMenuBar* bar = CMenuEx::LoadFrameMenu(frame, actions);
    // Finds a top-level popup by its full text, mnemonic included; null if no title matches.
    auto popup = [bar](const QString& title) -> QMenu* {
        for (QAction* a : bar->actions())
            if (a->menu() && a->text() == title)
                return a->menu();
        return nullptr;
    };
    QMenu* analyze = popup("Analyze(&A)");
    QMenu* cardio = popup("Cardio(&C)");
    ASSERT_TRUE(analyze && cardio);
    const QList<QAction*> items = cardio->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], actions.Action(ID_SHOW_CONDUCTION_VECTOR));
    EXPECT_EQ(items[2], actions.Action(ID_SHOW_PHASE_MAP));
    EXPECT_TRUE(analyze->actions().contains(actions.Action(ID_SHOW_DF_MAP)));
    // The middle item has the differently spelled text, so it cannot be the shared action; its
    // data carries the command id instead.
    QAction* df = items[1];
    EXPECT_NE(df, actions.Action(ID_SHOW_DF_MAP));
    EXPECT_EQ(df->text(), "Diaplay Window for Dominant Frequency Map of FFT");
    EXPECT_EQ(actions.Action(ID_SHOW_DF_MAP)->text(),
              "Display Window for Dominant Frequency Map of FFT");
    EXPECT_EQ(df->data().toUInt(), ID_SHOW_DF_MAP);

    actions.SetEnabled(ID_SHOW_DF_MAP, false);
    EXPECT_FALSE(df->isEnabled());
    // Enabled again before the trigger below, since a disabled QAction does not fire.
    actions.SetEnabled(ID_SHOW_DF_MAP, true);
    EXPECT_TRUE(df->isEnabled());
    std::vector<CommandId> fired;
    QObject::connect(&actions, &CommandActions::commandTriggered,
                     [&](CommandId id) { fired.push_back(id); });
    df->trigger();
    // Exactly one entry: the separate item reports the command once, not a second time through the
    // shared action.
    EXPECT_EQ(fired, (std::vector<CommandId>{ID_SHOW_DF_MAP}));
}

}  // namespace
