// The ends of Falvora's two links: to the tile panel Tovrelle and to a user
// program. Falvora connects and Tovrelle listens on the end that these
// helpers read from Falvora's profile (section "Tarqo"), so both always
// agree.
//
// The tile panel link is a local socket in the user's runtime folder
// ("<runtime folder>/Tovrelle.sock", private to the user) unless the profile
// stores "TilePanelPort": then it is TCP on 127.0.0.1 at that port, and the
// panel accepts only connections of its own user. The user program link is
// TCP at "UserAppPort" (default 705; below 1024 a normal user cannot listen
// on Linux, so an installation sets another port).
#pragma once

#include <filesystem>

namespace platform {

class Profile;

inline constexpr int TILE_PANEL_PORT = 700;
inline constexpr int USER_APP_PORT = 705;
inline constexpr const char* TILE_PANEL_SOCKET = "Tovrelle";

// The port stored under `key` of section "Tarqo"; the default when it is
// missing or not a port (1 to 65535).
int LinkPort(const Profile& profile, const char* key, int defaultPort);
inline int TilePanelPort(const Profile& falvoraProfile)
{
    return LinkPort(falvoraProfile, "TilePanelPort", TILE_PANEL_PORT);
}
inline int UserAppPort(const Profile& falvoraProfile)
{
    return LinkPort(falvoraProfile, "UserAppPort", USER_APP_PORT);
}

// One end of a link: a TCP port on 127.0.0.1 (port > 0), else a local socket.
struct LinkEnd {
    int port = 0;
    std::filesystem::path socket;  // empty when the runtime folder cannot be used
    bool IsTcp() const { return port > 0; }
};

// The tile panel link: TCP at the stored "TilePanelPort" (a valid port), else
// the local socket TILE_PANEL_SOCKET.
LinkEnd TilePanelLinkEnd(const Profile& falvoraProfile);

}  // namespace platform
