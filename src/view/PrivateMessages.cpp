/*
 * Finds a message's table entry by value and receiver together; null when none matches.
 */
#include "view/PrivateMessages.h"

const PrivateMessageInfo* FindPrivateMessage(std::uint32_t value, std::string_view receiver)
{
    for (const PrivateMessageInfo& m : PRIVATE_MESSAGES) {
        if (m.value == value && m.receiver == receiver)
            return &m;
    }
    return nullptr;
}
