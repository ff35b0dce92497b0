// org.mpris.MediaPlayer2.Playlists over the lists the front end writes: the
// desktop lists them by name or by age, and activating one loads it in place of
// the player's list and plays it from its start, as the front end's playlist
// screen does. The active list is the one the player's list is a copy of.
#ifndef TOVEL_PLAYER_MPRIS_PLAYLISTSINTERFACE_H
#define TOVEL_PLAYER_MPRIS_PLAYLISTSINTERFACE_H

#include "mprisinterface.h"
#include "player.h"

#include <string>

class PlaylistsInterface : public MprisInterface
{
public:
    PlaylistsInterface(Player &player, std::string folder)
        : player(player), folder(std::move(folder))
    {
    }

    const char *name() const override { return "org.mpris.MediaPlayer2.Playlists"; }
    void call(const gchar *method, GVariant *arguments, GDBusMethodInvocation *invocation) override;
    GVariant *property(const gchar *property) override;
    std::vector<const char *> announced() const override
    {
        return {"PlaylistCount", "ActivePlaylist"};
    }

private:
    GVariant *playlists(guint32 index, guint32 maxCount, const gchar *order, bool reverse,
                        GError **error);
    bool activate(const gchar *id, GError **error);
    GVariant *activePlaylist();

    Player &player;
    const std::string folder;
};

#endif
