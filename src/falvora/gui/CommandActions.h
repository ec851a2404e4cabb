// One action per command of the main program, shared by the menus and the
// toolbar, so that a command's enabled and checked state shows the same in
// both. The frame and the view connect `commandTriggered` to their command
// handlers and set the states from their update rules.
#pragma once

#include "app/CommandTable.h"

#include <QObject>

#include <unordered_map>
#include <vector>

class QAction;

class CommandActions : public QObject {
    Q_OBJECT
public:
    explicit CommandActions(QObject* parent = nullptr);

    // The command's action, made on first use: the main menu's text (its
    // shortcut after the tab), else the toolbar name; the command picture;
    // checkable for commands that carry a check mark.
    QAction* Action(CommandId id);
    bool Has(CommandId id) const { return m_actions.count(id) != 0; }
    // The commands whose actions exist so far.
    std::vector<CommandId> Ids() const;

    void SetEnabled(CommandId id, bool enabled);
    void SetChecked(CommandId id, bool checked);
    // Gives every action made so far the picture now registered for it.
    void RefreshIcons();

    // Commands that carry a check mark in the menu.
    static bool IsCheckCommand(CommandId id);

signals:
    void commandTriggered(CommandId id);

private:
    std::unordered_map<CommandId, QAction*> m_actions;
};
