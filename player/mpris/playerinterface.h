// org.mpris.MediaPlayer2.Player: play, pause, stop, move through the list, jump
// within an entry and open a URI; the play state, the modes, the volume and what
// the current entry is. Repeat is the whole list's: LoopStatus is None or
// Playlist, and a desktop asking for Track gets Playlist, the nearest the player
// has, so that a control cycling through the three still reaches both.
#ifndef TOVEL_PLAYER_MPRIS_PLAYERINTERFACE_H
#define TOVEL_PLAYER_MPRIS_PLAYERINTERFACE_H

#include "mprisinterface.h"
#include "player.h"

#include <string>

class PlayerInterface : public MprisInterface
{
public:
    explicit PlayerInterface(Player &player) : player(player) {}

    const char *name() const override { return "org.mpris.MediaPlayer2.Player"; }
    void call(const gchar *method, GVariant *arguments, GDBusMethodInvocation *invocation) override;
    GVariant *property(const gchar *property) override;
    bool setProperty(const gchar *property, GVariant *value, GError **error) override;
    std::vector<const char *> announced() const override;

private:
    GVariant *metadata();
    std::string currentTrackId() const;
    bool canSeek();
    void next();
    void previous();
    void seekBy(gint64 offsetUs);
    void setPosition(const gchar *trackId, gint64 positionUs);
    bool openUri(const gchar *uri, GError **error);
    void setVolume(double volume);

    Player &player;
    // The cover URI of the entry last described, found once per entry.
    std::string artFor, artUrl;
};

// The object path that names the entry at `index` while the list stays as it is.
std::string trackIdOf(int index);

#endif
