// The TCP ports of Falvora's two links: to the tile panel Tovrelle and to a
// user program. They are settings of Falvora's profile, section "Tarqo", keys
// "TilePanelPort" and "UserAppPort"; Falvora connects and Tovrelle listens on
// the port that this one helper reads, so both always agree. Below 1024 a
// normal user cannot listen on Linux, so an installation sets other ports.
#pragma once

namespace platform {

class Profile;

inline constexpr int TILE_PANEL_PORT = 700;
inline constexpr int USER_APP_PORT = 705;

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

}  // namespace platform
