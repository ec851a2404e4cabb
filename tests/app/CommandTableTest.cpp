/*
 * Pins down the toolbar table, the layouts built from it and the main menu tree. Layouts are lists
 * of items, each a separator or an index into the toolbar table, with the position after which the
 * bar breaks. The menu is a tree of nodes that is walked recursively to collect its command ids.
 * Positions are stored numbers here, so inserting or moving a toolbar command means updating these
 * expectations.
 */
#include "app/CommandTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

namespace {

TEST(CommandTableTest, ToolbarCommandsInTheirFixedOrder)
{
    ASSERT_EQ(TOOLBAR_COMMANDS.size(), 61u);
    struct Case {
        int pos;
        CommandId id;
        const char* name;
        bool check, sep;
    };
    const Case cases[] = {
        {0, 57600, "File-New", false, false},
        {3, 32812, "File-Canvas Image Save As..", false, false},
        {4, 57607, "File-Print", false, true},
        {10, 32788, "Canvas-Grid On/Off", true, false},
        {14, 32778, "Mode-Text Insert Mode", true, true},
        {30, 32927, "Analyze-Show wave of ROI/Line", false, false},
        {34, 32772, "Wave-Analog wave display", false, false},
        {39, 32937, "Wave-Bold type On/Off", true, false},
        {45, 32857, "Replace frames width surrounding frames ", false, false},
        {51, 32801, "Exoprt-CSV file of Image data", false, false},
        {59, 57664, "Version-Information", false, true},
        {60, 57669, "Help", true, false},
    };
    for (const Case& c : cases) {
        const ToolbarCommand& t = TOOLBAR_COMMANDS[std::size_t(c.pos)];
        EXPECT_EQ(t.id, c.id) << c.pos;
        EXPECT_STREQ(t.name, c.name) << c.pos;
        EXPECT_EQ(t.checkStyle, c.check) << c.pos;
        EXPECT_EQ(t.separatorBefore, c.sep) << c.pos;
        // The lookup by id must be the inverse of the table's order.
        EXPECT_EQ(ToolbarCommandIndex(c.id), c.pos);
    }
    std::set<CommandId> ids;
    int checks = 0, seps = 0;
    for (const ToolbarCommand& t : TOOLBAR_COMMANDS) {
        ids.insert(t.id);
        checks += t.checkStyle;
        seps += t.separatorBefore;
    }
    // The set drops repeated ids, so its size equals the table's only when no command stands
    // twice.
    EXPECT_EQ(ids.size(), 61u) << "every command once";
    EXPECT_EQ(checks, 8);
    EXPECT_EQ(seps, 18);
    EXPECT_EQ(ToolbarCommandIndex(ID_MEMORY_CONTROL), -1);
}

TEST(CommandTableTest, DefaultToolbarHas81ItemsAndBreaksAfterTheRoiWaveButton)
{
    const ToolbarLayout layout = DefaultToolbarLayout();
    // 61 buttons and 20 separators make 81 items.
    ASSERT_EQ(layout.items.size(), 81u);
    int buttons = 0;
    for (const ToolbarItem& item : layout.items) buttons += !item.separator;
    EXPECT_EQ(buttons, 61);
    // The break is an item index, separators included. The ROI wave button is command position 30
    // and nine separators come before it (at 4, 5, 7, 9, 14, 16, 17, 20 and 29), so it is item 30
    // + 9 = 39.
    ASSERT_EQ(layout.wrapAfter, 39);
    const ToolbarItem& wrap = layout.items[39];
    ASSERT_FALSE(wrap.separator);
    EXPECT_EQ(TOOLBAR_COMMANDS[std::size_t(wrap.command)].id, ID_SHOW_ROI_WAVE_WINDOW);
    // The default toolbar has separators before positions 34 and 35 as well.
    const int before[] = {4,  5,  7,  9,  14, 16, 17, 20, 29, 32,
                          33, 34, 35, 41, 43, 44, 50, 54, 55, 59};
    // Each button is judged by the item just before it, so the loop starts at 1; the first item
    // has none.
    for (std::size_t k = 1; k < layout.items.size(); ++k) {
        if (layout.items[k].separator)
            continue;
        const int j = layout.items[k].command;
        const bool want = std::find(std::begin(before), std::end(before), j) != std::end(before);
        EXPECT_EQ(layout.items[k - 1].separator, want) << "position " << j;
    }
}

TEST(CommandTableTest, UserToolbarLayouts)
{
    std::array<int, kToolbarCommandCount> all;
    all.fill(1);
    const ToolbarLayout full = UserToolbarLayout(all);
    // A user layout takes its separators from the table's separatorBefore flags, two fewer than
    // the default layout. The two extra ones there, at 34 and 35, lie behind the break, so the
    // break stays at item 39.
    EXPECT_EQ(full.items.size(), 79u);  // 61 buttons, 18 separators
    ASSERT_EQ(full.wrapAfter, 39);
    EXPECT_EQ(TOOLBAR_COMMANDS[std::size_t(full.items[39].command)].id, ID_SHOW_ROI_WAVE_WINDOW);

    std::array<int, kToolbarCommandCount> firstTen{};
    for (int j = 0; j < 10; ++j) firstTen[std::size_t(j)] = 1;
    const ToolbarLayout ten = UserToolbarLayout(firstTen);
    // Ten buttons with the separators before positions 4, 5, 7 and 9.
    EXPECT_EQ(ten.items.size(), 14u);
    // The break belongs to the ROI wave button at position 30, which is not among the first ten,
    // so -1 stands for no break.
    EXPECT_EQ(ten.wrapAfter, -1);

    std::array<int, kToolbarCommandCount> none{};
    EXPECT_TRUE(UserToolbarLayout(none).items.empty());

    // A hidden entry does not bring its separator; any non-zero flag shows.
    std::array<int, kToolbarCommandCount> some{};
    some[3] = 7;   // no separator
    some[5] = -1;  // separator before it
    const ToolbarLayout s = UserToolbarLayout(some);
    ASSERT_EQ(s.items.size(), 3u);
    // An item is a separator flag and a table position; a separator carries -1 as its position.
    EXPECT_EQ(s.items[0], (ToolbarItem{false, 3}));
    EXPECT_EQ(s.items[1], (ToolbarItem{true, -1}));
    EXPECT_EQ(s.items[2], (ToolbarItem{false, 5}));
}

TEST(CommandTableTest, MainMenuCarriesTheCommandsOfTheToolbarAndDialogs)
{
    const auto& menu = MainMenu();
    ASSERT_FALSE(menu.empty());
    for (const MenuNode& top : menu) EXPECT_TRUE(top.IsPopup()) << top.text;
    EXPECT_EQ(MenuTextOf(ID_FILE_OPEN), "&Open...");
    EXPECT_EQ(MenuTextOf(ID_MEMORY_CONTROL), "Memory Control");
    EXPECT_EQ(MenuTextOf(ID_COLOR_TABLE_EDIT2), "Color Table Edit 2");
    EXPECT_EQ(MenuTextOf(ID_DEFAULT_VIEW_SETUP), "Default View setup");
    EXPECT_EQ(MenuTextOf(ID_APP_ABOUT), "Falvora Information(&A)...");
    // An id that no menu item carries gives an empty text, not an error.
    EXPECT_EQ(MenuTextOf(99999), "");
    // Each command stands at most once in the main menu, except the three
    // of "Cardio(&C)", which "Analyze(&A)" carries too.
    const std::set<CommandId> twice = {ID_SHOW_CONDUCTION_VECTOR, ID_SHOW_DF_MAP,
                                       ID_SHOW_PHASE_MAP};
    std::multiset<CommandId> ids;
    // A std::function is used because the lambda has to call itself by name for submenus. Popups
    // and separators are left out of the collected ids.
    std::function<void(const std::vector<MenuNode>&)> walk = [&](const auto& nodes) {
        for (const MenuNode& n : nodes) {
            if (n.IsPopup())
                walk(n.children);
            else if (!n.separator)
                ids.insert(n.id);
        }
    };
    walk(menu);
    // Iterating a multiset visits a doubled id twice, which merely repeats the same check.
    for (CommandId id : ids) EXPECT_EQ(ids.count(id), twice.count(id) ? 2u : 1u) << id;
    // The loop above sees only ids that are in the menu; this one also fails when one of the three
    // is missing altogether.
    for (CommandId id : twice) EXPECT_EQ(ids.count(id), 2u) << id;
    // "Cardio(&C)" follows "Analyze(&A)"; the first item of a command gives its text.
    std::vector<std::string> tops;
    for (const MenuNode& top : menu) tops.push_back(top.text);
    const auto analyze = std::find(tops.begin(), tops.end(), "Analyze(&A)");
    ASSERT_NE(analyze, tops.end());
    ASSERT_NE(analyze + 1, tops.end());
    EXPECT_EQ(*(analyze + 1), "Cardio(&C)");
    const MenuNode& cardio = menu[std::size_t(analyze + 1 - tops.begin())];
    ASSERT_EQ(cardio.children.size(), 3u);
    // The two entries of this command differ in text, so the lookup below shows that it took the
    // one under "Analyze(&A)", which comes first.
    EXPECT_EQ(cardio.children[1].text, "Diaplay Window for Dominant Frequency Map of FFT");
    EXPECT_EQ(MenuTextOf(ID_SHOW_DF_MAP), "Display Window for Dominant Frequency Map of FFT");
}

}  // namespace
