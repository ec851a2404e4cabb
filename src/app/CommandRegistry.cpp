/*
 * Keeps a map from command id to callbacks and walks the fallback chain to answer state queries
 * and run commands. Query and Run share one lookup, so both act on the same binding. The nearest
 * registry wins.
 */
#include "app/CommandRegistry.h"

void CommandRegistry::Add(CommandId id, Command command)
{
    m_commands[id] = std::move(command);
}

void CommandRegistry::Add(CommandId id, std::function<void()> run, std::function<bool()> enabled,
                          std::function<bool()> checked)
{
    Add(id, Command{std::move(run), std::move(enabled), std::move(checked)});
}

void CommandRegistry::Remove(CommandId id)
{
    m_commands.erase(id);
}

bool CommandRegistry::Has(CommandId id) const
{
    return m_commands.count(id) != 0;
}

const CommandRegistry::Command* CommandRegistry::Find(CommandId id) const
{
    // The chain must not loop back on itself, or looking up an unbound id would not end.
    for (const CommandRegistry* r = this; r; r = r->m_fallback) {
        const auto it = r->m_commands.find(id);
        if (it != r->m_commands.end())
            return &it->second;
    }
    return nullptr;
}

CommandRegistry::State CommandRegistry::Query(CommandId id) const
{
    const Command* c = Find(id);
    if (!c)
        return {};
    return {true, c->enabled ? c->enabled() : true, c->checked ? c->checked() : false};
}

bool CommandRegistry::Run(CommandId id) const
{
    const Command* c = Find(id);
    // A binding with an empty run still ends the search, so a fallback's binding is not tried.
    if (!c || !c->run)
        return false;
    // A copy: the command may rebind itself while it runs.
    const std::function<void()> run = c->run;
    run();
    return true;
}
