/*
 * Asks for the socket path only when the stored port gives no TCP; a TCP end's socket stays empty.
 */
#include "platform/TilePanelLink.h"

#include "platform/LinkPorts.h"
#include "platform/LocalRequest.h"

namespace platform {

LinkEnd TilePanelLinkEnd(const Profile& falvoraProfile)
{
    LinkEnd end;
    end.port = LinkPort(falvoraProfile, "TilePanelPort", 0);
    if (!end.IsTcp())
        end.socket = localreq::SocketPath(TILE_PANEL_SOCKET);
    return end;
}

}  // namespace platform
