/*
 * Keeps one QAction per command id, built on first request by Action and stored in m_actions. The
 * setters go through Action too, so a state may be set before a menu or toolbar has asked for the
 * command. A triggered action comes back out as commandTriggered with its id, so listeners need a
 * single connection for all commands.
 */
#include "falvora/gui/CommandActions.h"

#include "falvora/gui/CMenuBitmap.h"

#include <QAction>
#include <QKeySequence>
#include <QString>

CommandActions::CommandActions(QObject* parent) : QObject(parent) {}

bool CommandActions::IsCheckCommand(CommandId id)
{
    const int j = ToolbarCommandIndex(id);
    // The toolbar table decides first; the cases below count as check commands whatever it says.
    if (j >= 0 && TOOLBAR_COMMANDS[std::size_t(j)].checkStyle)
        return true;
    switch (id) {
        case ID_MOVE_FAST:
        case ID_SOUND_ON_MOVIE:
        case ID_DATA_FULL_MODE:
        case ID_OFF_LINE_MODE:
        case ID_ENG_MODE:
        case ID_VIEW_TOOLBAR:
        case ID_VIEW_STATUS_BAR:
        case ID_ACCEPT_SARNEX_DATA:
        case ID_ACCEPT_HX02_DATA:
        case ID_ACCEPT_HX05_DATA:
            return true;
        default:
            return false;
    }
}

QAction* CommandActions::Action(CommandId id)
{
    if (auto it = m_actions.find(id); it != m_actions.end())
        return it->second;
    std::string text;
    QString shortcut;
    if (const MenuNode* item = FindMenuCommand(id)) {
        text = item->text;
        // The menu text joins label and shortcut by a tab: "Copy\tCtrl+C" gives the text "Copy"
        // and the shortcut "Ctrl+C". Without a tab the whole text is the label.
        const std::size_t tab = text.find('\t');
        if (tab != std::string::npos) {
            shortcut = QString::fromStdString(text.substr(tab + 1));
            text = text.substr(0, tab);
        }
    } else if (const int j = ToolbarCommandIndex(id); j >= 0) {
        text = TOOLBAR_COMMANDS[std::size_t(j)].name;
    }
    // This object is the parent and owns the action, so m_actions can hold plain pointers.
    auto* action = new QAction(QString::fromStdString(text), this);
    action->setData(QVariant::fromValue(quint32(id)));
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence::fromString(shortcut));
    action->setIcon(CMenuBitmap::Instance().IconFor(id));
    action->setCheckable(IsCheckCommand(id));
    if (const int j = ToolbarCommandIndex(id); j >= 0) {
        action->setToolTip(QString::fromLatin1(TOOLBAR_COMMANDS[std::size_t(j)].name));
        action->setStatusTip(QString::fromLatin1(TOOLBAR_COMMANDS[std::size_t(j)].name));
    }
    // A command's own help line and tip win over its button's name.
    if (const char* prompt = CommandPrompt(id))
        action->setStatusTip(QString::fromLatin1(prompt));
    if (const char* tip = CommandTip(id))
        action->setToolTip(QString::fromLatin1(tip));
    connect(action, &QAction::triggered, this, [this, id] { emit commandTriggered(id); });
    m_actions.emplace(id, action);
    return action;
}

void CommandActions::SetEnabled(CommandId id, bool enabled)
{
    Action(id)->setEnabled(enabled);
}

void CommandActions::SetChecked(CommandId id, bool checked)
{
    Action(id)->setChecked(checked);
}

void CommandActions::RefreshIcons()
{
    // Icons are replaced in place, so menus that hold these actions need no rebuilding.
    for (auto& [id, action] : m_actions) action->setIcon(CMenuBitmap::Instance().IconFor(id));
}

std::vector<CommandId> CommandActions::Ids() const
{
    std::vector<CommandId> ids;
    ids.reserve(m_actions.size());
    // The map is unordered, so callers must not rely on the order of the ids.
    for (const auto& [id, action] : m_actions) ids.push_back(id);
    return ids;
}
