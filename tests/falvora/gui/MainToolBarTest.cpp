/*
 * Builds the main window's toolbars into a bare QMainWindow and checks how they split into rows,
 * where they end and how a button is tied to its command. The CommandActions object holds the
 * shared state: the tests change a command's enabled or checked flag there and read it back from
 * the button, then trigger the button and look for the effect on the command's side. The default
 * set has a plain grid button; the user set, chosen by one flag per command, has one that stays
 * pressed.
 */
#include "falvora/gui/MainToolBar.h"

#include "falvora/gui/CommandActions.h"

#include <QAction>
#include <QMainWindow>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

int Separators(QToolBar* tb)
{
    int n = 0;
    for (QAction* a : tb->actions()) n += a->isSeparator();
    return n;
}

// The command id is read from the action's data. Separators are passed over first, because an
// action without data reads as 0 and could match an id of 0. The result is null when the toolbar
// has no button for the command.
QAction* ButtonOf(QToolBar* tb, CommandId id)
{
    for (QAction* a : tb->actions())
        if (!a->isSeparator() && a->data().toUInt() == id)
            return a;
    return nullptr;
}

TEST(MainToolBarTest, DefaultToolbarBreaksAfterItem39)
{
    QMainWindow frame;
    CommandActions actions;
    ASSERT_EQ(MainToolBar::CreateDefaultToolBar(frame, actions), 1);
    const auto bars = MainToolBar::ToolBarsOf(frame);
    ASSERT_EQ(bars.size(), 2u);
    // Of the 81 entries 40 are in the first row, which leaves 41 for the second; 20 are
    // separators, so 61 are buttons.
    EXPECT_EQ(bars[0]->actions().size() + bars[1]->actions().size(), 81);
    EXPECT_EQ(bars[0]->actions().size(), 40);  // items 0 to 39
    EXPECT_EQ(Separators(bars[0]) + Separators(bars[1]), 20);
    EXPECT_TRUE(frame.toolBarBreak(bars[1]));
    EXPECT_EQ(bars[0]->actions().last()->data().toUInt(), ID_SHOW_ROI_WAVE_WINDOW);
    // Plain buttons: the grid button does not stay pressed.
    QAction* grid = ButtonOf(bars[0], ID_GRID_ON_OFF);
    ASSERT_TRUE(grid);
    EXPECT_FALSE(grid->isCheckable());
    // It runs the command, and follows its enabled state.
    int fired = 0;
    QObject::connect(&actions, &CommandActions::commandTriggered, [&](CommandId id) {
        if (id == ID_GRID_ON_OFF)
            ++fired;
    });
    grid->trigger();
    EXPECT_EQ(fired, 1);
    actions.SetEnabled(ID_GRID_ON_OFF, false);
    EXPECT_FALSE(grid->isEnabled());
    EXPECT_EQ(bars[0]->iconSize(), QSize(16, 15));
    EXPECT_EQ(bars[0]->allowedAreas(), Qt::TopToolBarArea);
}

TEST(MainToolBarTest, UserToolbars)
{
    QMainWindow frame;
    CommandActions actions;
    std::array<int, kToolbarCommandCount> flags;
    flags.fill(1);
    ASSERT_EQ(MainToolBar::CreateUserToolBar(frame, actions, flags), 1);
    auto bars = MainToolBar::ToolBarsOf(frame);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0]->actions().size() + bars[1]->actions().size(), 79);
    EXPECT_EQ(bars[0]->actions().last()->data().toUInt(), ID_SHOW_ROI_WAVE_WINDOW);
    // Check style: pressed while its command is checked.
    QAction* grid = ButtonOf(bars[0], ID_GRID_ON_OFF);
    ASSERT_TRUE(grid);
    EXPECT_TRUE(grid->isCheckable());
    EXPECT_FALSE(grid->isChecked());
    actions.SetChecked(ID_GRID_ON_OFF, true);
    EXPECT_TRUE(grid->isChecked());
    grid->trigger();  // the command toggles, the button follows
    EXPECT_FALSE(actions.Action(ID_GRID_ON_OFF)->isChecked());
    EXPECT_FALSE(grid->isChecked());
    EXPECT_FALSE(ButtonOf(bars[0], ID_FILE_NEW)->isCheckable());
    // Every button shows its picture, registered for the menus or not.
    for (QAction* a : bars[1]->actions()) {
        if (!a->isSeparator()) {
            EXPECT_FALSE(a->icon().isNull()) << a->text().toStdString();
        }
    }

    // Rebuilding replaces the toolbars: the first ten functions, one row.
    flags.fill(0);
    for (int j = 0; j < 10; ++j) flags[std::size_t(j)] = 1;
    // The pointers in bars and grid belong to the toolbars this call replaces, so bars is fetched
    // again and grid is not used below.
    ASSERT_EQ(MainToolBar::CreateUserToolBar(frame, actions, flags), 1);
    bars = MainToolBar::ToolBarsOf(frame);
    ASSERT_EQ(bars.size(), 1u);
    // Ten flags give 14 entries, since separators count as actions too.
    EXPECT_EQ(bars[0]->actions().size(), 14);
    // The old toolbars must be gone at once: with deleteLater they would still be found here as
    // children of the frame, as no event loop runs in between.
    EXPECT_EQ(frame.findChildren<QToolBar*>().size(), 1);

    // All zeros: an empty toolbar.
    flags.fill(0);
    MainToolBar::CreateUserToolBar(frame, actions, flags);
    bars = MainToolBar::ToolBarsOf(frame);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_TRUE(bars[0]->actions().isEmpty());

    MainToolBar::DeleteToolBar(frame);
    EXPECT_TRUE(MainToolBar::ToolBarsOf(frame).empty());
}

}  // namespace
