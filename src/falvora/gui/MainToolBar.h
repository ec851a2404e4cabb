// The main frame's toolbar: the default one, or the one a user chose button
// by button (ToolbarStateFile). A toolbar that wraps after item 39 is two
// toolbars with a toolbar break between them. The
// frame's CreateDefaultToolBar and CreateUserToolBar build through this.
#pragma once

#include "app/CommandTable.h"

#include <array>
#include <vector>

class CommandActions;
class QMainWindow;
class QToolBar;

class MainToolBar {
public:
    // Deletes the toolbar built before and builds the default one: all 61
    // buttons as plain buttons with 20 separators. 1 built, -1 failed.
    static int CreateDefaultToolBar(QMainWindow& frame, CommandActions& actions);
    // Deletes the toolbar built before and builds the user's: the buttons
    // whose flag is non-zero, check buttons where the command has check
    // style. 1 built, 0 failed.
    static int CreateUserToolBar(QMainWindow& frame, CommandActions& actions,
                                 const std::array<int, kToolbarCommandCount>& showFlags);
    // Removes the toolbar built here (nothing when there is none).
    static void DeleteToolBar(QMainWindow& frame);
    // The toolbars built here, first row first.
    static std::vector<QToolBar*> ToolBarsOf(QMainWindow& frame);
};
