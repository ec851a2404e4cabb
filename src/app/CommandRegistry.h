// The one place where commands are bound: command id -> whether it is
// enabled now, whether it is checked now, and what it runs. The main frame,
// the document, the view and every window folder add their commands here
// instead of growing switch statements; the command table (CommandTable.h)
// stays the data of menus and toolbars.
//
// A registry can pass what it does not hold to a further registry
// (SetFallback): the main frame's registry holds the application's commands
// and falls back to the document's, which holds the canvas commands and those
// of the analysis windows.
//
// GUI thread only.
#pragma once

#include "app/CommandTable.h"

#include <functional>
#include <unordered_map>

class CommandRegistry {
public:
    struct Command {
        std::function<void()> run;
        // Unset: always enabled / never checked.
        std::function<bool()> enabled;
        std::function<bool()> checked;
    };
    struct State {
        bool handled = false;  // some registry of the chain holds the command
        bool enabled = false;
        bool checked = false;
    };

    // Binds `id` (replacing an earlier binding).
    void Add(CommandId id, Command command);
    void Add(CommandId id, std::function<void()> run, std::function<bool()> enabled = {},
             std::function<bool()> checked = {});
    void Remove(CommandId id);
    // Whether this registry itself (not its fallback) binds `id`.
    bool Has(CommandId id) const;

    // The state of `id` now; not handled (and so disabled) when no registry
    // of the chain binds it.
    State Query(CommandId id) const;
    // Runs `id` when some registry of the chain binds it, whatever its
    // enabled state (callers that act for the user ask Query first); true
    // when it ran.
    bool Run(CommandId id) const;

    // Where ids this registry does not bind are looked up (null: nowhere).
    void SetFallback(const CommandRegistry* fallback) { m_fallback = fallback; }

private:
    const Command* Find(CommandId id) const;

    std::unordered_map<CommandId, Command> m_commands;
    const CommandRegistry* m_fallback = nullptr;
};
