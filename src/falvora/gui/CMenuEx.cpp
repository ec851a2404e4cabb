/*
 * Turns the menu tree into Qt menus whose items run the shared command actions. Building descends
 * through the nodes, making a menu for each popup node and fetching an action for each command
 * item. Icons are set again from the picture table whenever a popup is about to show, so a picture
 * registered after the menu was built still appears.
 */
#include "falvora/gui/CMenuEx.h"

#include "falvora/gui/CMenuBitmap.h"
#include "falvora/gui/CommandActions.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

int CMenuEx::AddCommandBitmap(CommandId id, int resourceId)
{
    return CMenuBitmap::Instance().AddBitmap(id, resourceId);
}

QAction* CMenuEx::ItemAction(const MenuNode& item, CommandActions& actions, QMenu* menu)
{
    QAction* shared = actions.Action(item.id);
    // Text from a tab onwards is dropped: "Copy\tCtrl+C" gives "Copy". Without a tab, find returns
    // npos and the whole text stays.
    const QString text = QString::fromStdString(item.text.substr(0, item.text.find('\t')));
    if (text == shared->text())
        return shared;
    // A second item of a command with a text of its own: it runs the shared
    // action and shows its enabled and checked state and its help line.
    auto* own = new QAction(text, menu);
    // MakeItemsOwnerDraw reads the command id back from this data to find the picture.
    own->setData(shared->data());
    own->setIcon(shared->icon());
    own->setStatusTip(shared->statusTip());
    auto follow = [own, shared] {
        own->setEnabled(shared->isEnabled());
        // Checkable goes before checked, because only a checkable action shows a checked state.
        own->setCheckable(shared->isCheckable());
        own->setChecked(shared->isChecked());
    };
    follow();
    // With own as the context object, the connection ends when the popup's action is deleted,
    // while the shared action lives on.
    QObject::connect(shared, &QAction::changed, own, follow);
    QObject::connect(own, &QAction::triggered, shared, [shared] { shared->trigger(); });
    return own;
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
            menu->addAction(ItemAction(n, actions, menu));
    }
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
        bool ok = false;
        const CommandId id = a->data().toUInt(&ok);
        // Items whose data holds no number, such as those opening sub-menus, are left alone. An id
        // without a picture gets an empty icon.
        if (ok)
            a->setIcon(CMenuBitmap::Instance().IconFor(id));
    }
}
