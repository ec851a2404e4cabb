/*
 * Joins the arguments into one string and tests its end, so the switch may also close a single
 * argument like "x -ana".
 */
#include "tilepanel/TovrelleStart.h"

bool TovrelleArgumentsAccepted(const std::vector<std::string>& args)
{
    std::string text;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0)
            text += ' ';
        text += args[i];
    }
    const char* const blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    // Without this, substr would throw for an empty or blank text.
    if (first == std::string::npos)
        return false;
    const auto last = text.find_last_not_of(blanks);
    const std::string trimmed = text.substr(first, last - first + 1);
    // "a -ana" has a blank at 6 - 4 - 1 = 1; "a-ana" has 'a' at 0.
    const std::string kSwitch = "-ana";
    if (trimmed == kSwitch)
        return true;
    // Falvora's own arguments before the switch, a blank between.
    return trimmed.size() > kSwitch.size() &&
           trimmed.compare(trimmed.size() - kSwitch.size(), kSwitch.size(), kSwitch) == 0 &&
           std::string(blanks).find(trimmed[trimmed.size() - kSwitch.size() - 1]) !=
               std::string::npos;
}
