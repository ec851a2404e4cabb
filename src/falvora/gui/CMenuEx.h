// Menus with the command pictures of the one CMenuBitmap table: the main
// frame's main menu, and popups built from menu data for the context menus.
// Qt's menus with icons draw the picture and the checked, selected and
// disabled states.
#pragma once

#include "app/CommandTable.h"

class CommandActions;
class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;
class QWidget;

class CMenuEx {
public:
    // Registers a command picture in the one shared table (CMenuBitmap);
    // 0 when the command has one already or the picture cannot be loaded.
    static int AddCommandBitmap(CommandId id, int resourceId);

    // Builds the main menu from MainMenu() and makes it the frame's menu
    // (the frame's previous menu is destroyed).
    static QMenuBar* LoadFrameMenu(QMainWindow& frame, CommandActions& actions);

    // A popup built from a popup node (sub-menus included).
    static QMenu* BuildPopup(const MenuNode& popup, CommandActions& actions, QWidget* parent);

    // The action of a command item: the command's shared action, or, where
    // the item's text differs from it (a command in two menus), an action of
    // the popup that runs the shared one and follows its states.
    static QAction* ItemAction(const MenuNode& item, CommandActions& actions, QMenu* menu);

    // Before a popup opens: every item gets the picture now registered for
    // its command (the menus draw their items from the shared table).
    static void MakeItemsOwnerDraw(QMenu* popup);
};
