// The D-Bus description of the MPRIS object: the root, Player and Playlists
// interfaces, as GDBus checks every call and property against it.
#ifndef TOVEL_PLAYER_MPRIS_INTROSPECTION_H
#define TOVEL_PLAYER_MPRIS_INTROSPECTION_H

extern const char *const MprisIntrospection;

#endif
