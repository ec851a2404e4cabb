// The end of Falvora's link to the tile panel Tovrelle: a local socket in the
// user's runtime folder ("<runtime folder>/Tovrelle.sock", private to the
// user) unless Falvora's profile stores "TilePanelPort" (section "Tarqo"):
// then it is TCP on 127.0.0.1 at that port, and the panel accepts only
// connections of its own user. Falvora connects and Tovrelle listens on the
// end this one helper reads, so both always agree; a normal user needs no
// setting (a port below 1024, the old default 700, needs privileges on
// Linux).
#pragma once

#include <filesystem>

namespace platform {

class Profile;

inline constexpr const char* TILE_PANEL_SOCKET = "Tovrelle";

// One end of a link: a TCP port on 127.0.0.1 (port > 0), else a local socket.
struct LinkEnd {
    int port = 0;
    std::filesystem::path socket;  // empty when the runtime folder cannot be used
    bool IsTcp() const { return port > 0; }
};

// TCP at the stored "TilePanelPort" (a valid port), else the local socket
// TILE_PANEL_SOCKET.
LinkEnd TilePanelLinkEnd(const Profile& falvoraProfile);

}  // namespace platform
