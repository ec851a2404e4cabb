#include "platform/LinkPorts.h"

#include "platform/LocalRequest.h"
#include "platform/Profile.h"

namespace platform {

int LinkPort(const Profile& profile, const char* key, int defaultPort)
{
    const int port = profile.GetInt("Tarqo", key, defaultPort);
    return port >= 1 && port <= 65535 ? port : defaultPort;
}

LinkEnd TilePanelLinkEnd(const Profile& falvoraProfile)
{
    LinkEnd end;
    end.port = LinkPort(falvoraProfile, "TilePanelPort", 0);
    if (!end.IsTcp())
        end.socket = localreq::SocketPath(TILE_PANEL_SOCKET);
    return end;
}

}  // namespace platform
