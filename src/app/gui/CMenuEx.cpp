/*
 * Turns a tree of menu nodes into Qt menus. LoadFrameMenu hands each top node to BuildPopup, which
 * calls itself for nested popups, and a popup fetches its item icons through MakeItemsOwnerDraw
 * each time it is about to show.
 */
#include "app/gui/CMenuEx.h"

#include "app/gui/CMenuBitmap.h"
#include "app/gui/CommandActions.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

int CMenuEx::AddCommandBitmap(CommandId id, int resourceId)
{
    return CMenuBitmap::Instance().AddBitmap(id, resourceId);
}

QMenu* CMenuEx::BuildPopup(const MenuNode& popup, CommandActions& actions, QWidget* parent)
{
    auto* menu = new QMenu(QString::fromStdString(popup.text), parent);
    for (const MenuNode& n : popup.children) {
        if (n.separator)
            menu->addSeparator();
        else if (n.IsPopup())
            menu->addMenu(BuildPopup(n, actions, menu));
        else
            menu->addAction(actions.Action(n.id));
    }
    // The menu is also the context object, so the connection ends with it and the captured pointer
    // cannot outlive it.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { MakeItemsOwnerDraw(menu); });
    return menu;
}

QMenuBar* CMenuEx::LoadFrameMenu(QMainWindow& frame, CommandActions& actions)
{
    auto* bar = new QMenuBar(&frame);
    for (const MenuNode& top : MainMenu()) bar->addMenu(BuildPopup(top, actions, bar));
    frame.setMenuBar(bar);  // the previous menu bar is deleted
    return bar;
}

void CMenuEx::MakeItemsOwnerDraw(QMenu* popup)
{
    if (!popup)
        return;
    for (QAction* a : popup->actions()) {
        if (a->isSeparator())
            continue;
        // An action whose data is no unsigned number carries no command id and keeps the icon it
        // has.
        bool ok = false;
        const CommandId id = a->data().toUInt(&ok);
        if (ok)
            a->setIcon(CMenuBitmap::Instance().IconFor(id));
    }
}
