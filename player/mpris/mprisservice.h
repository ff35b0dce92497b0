// The player on the desktop's session bus, as MPRIS describes a media player: the
// object /org/mpris/MediaPlayer2 with the root, Player and Playlists interfaces,
// under the name org.mpris.MediaPlayer2.tovel (session 0) or
// org.mpris.MediaPlayer2.tovel.session<N>. It drives the player through the same
// intents the control socket does, and announces whatever changes, however it
// was asked for, with PropertiesChanged and Seeked.
#ifndef TOVEL_PLAYER_MPRIS_MPRISSERVICE_H
#define TOVEL_PLAYER_MPRIS_MPRISSERVICE_H

#include "callqueue.h"
#include "mprisinterface.h"
#include "player.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

class MprisService : public PlayerObserver
{
public:
    // Joins the bus that DBUS_SESSION_BUS_ADDRESS names, from the main loop. Without
    // that address it does nothing: no bus is ever started for the player. `quit`
    // ends the player (the root interface's Quit); `playlistFolder` holds the
    // front end's lists.
    MprisService(Player &player, int session, const std::string &playlistFolder,
                 std::function<void()> quit);
    ~MprisService() override;
    MprisService(const MprisService &) = delete;
    MprisService &operator=(const MprisService &) = delete;

    void playerChanged() override;
    void playerJumped(int ms) override;

private:
    struct VariantUnref
    {
        void operator()(GVariant *value) const { g_variant_unref(value); }
    };
    using Variant = std::unique_ptr<GVariant, VariantUnref>;
    // The values of an interface's announced properties as last announced.
    using Announced = std::map<std::string, Variant>;

    // What one registration of the object serves.
    struct Registered
    {
        MprisService *service = nullptr;
        MprisInterface *interface = nullptr;
        GDBusInterfaceInfo *info = nullptr; // within `description`
    };

    static void onCall(GDBusConnection *, const gchar *, const gchar *, const gchar *interface,
                       const gchar *method, GVariant *arguments, GDBusMethodInvocation *invocation,
                       gpointer registered);
    void answerProperties(Registered &target, const gchar *method, GVariant *arguments,
                          GDBusMethodInvocation *invocation);
    static void onBus(GObject *, GAsyncResult *result, gpointer self);
    void publish(GDBusConnection *bus);
    static void onNameLost(GDBusConnection *bus, const gchar *name, gpointer self);
    void announce(MprisInterface &interface, Announced &last, bool emit);

    Player &player;
    const std::string busName;
    std::vector<std::unique_ptr<MprisInterface>> interfaces;
    std::vector<Announced> announcedValues; // one for each interface
    std::vector<Registered> targets;        // one for each interface
    CallQueue calls;
    GCancellable *joining = nullptr;
    GDBusConnection *connection = nullptr;
    GDBusNodeInfo *description = nullptr;
    std::vector<guint> registrations;
    guint nameOwner = 0;
};

#endif
