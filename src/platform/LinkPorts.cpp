/*
 * Range-checks a stored port, so that 0 or 70000 gives the caller's default instead.
 */
#include "platform/LinkPorts.h"

#include "platform/Profile.h"

namespace platform {

int LinkPort(const Profile& profile, const char* key, int defaultPort)
{
    const int port = profile.GetInt("Tarqo", key, defaultPort);
    return port >= 1 && port <= 65535 ? port : defaultPort;
}

}  // namespace platform
