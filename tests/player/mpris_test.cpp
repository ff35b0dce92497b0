// The daemon on a session bus of the test's own (GLib's test bus, a private
// dbus-daemon): it appears under its session's name; what the desktop asks over
// MPRIS is what the control socket then reports, and what the control socket
// changes is announced with PropertiesChanged and Seeked; the Playlists interface
// lists the front end's generated lists and plays the one activated.

// Before Qt, whose "signals" keyword would break GIO's headers.
#include <gio/gio.h>

#include "covertrack.h"
#include "fixture.h"

#include "callqueue.h"
#include "playlistgenerator.h"

#include <QDir>
#include <QFileInfo>
#include <atomic>
#include <cmath>
#include <csignal>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <utime.h>
#include <vector>

namespace {

// Drives a real daemon from two sides and checks that they agree: D-Bus calls and properties on
// one, the xmms_remote functions of the control socket on the other. Signals form a third path:
// static handlers append them to vectors in the fixture, but only when the default main context
// runs, which announced() and seekedTo() see to while they wait. The bus has to be up before the
// daemon starts, because the daemon finds it through the inherited environment. The playlist tests
// also write their lists before the start and take list ids from a GetPlaylists reply before
// activating one.
const char *const Path = "/org/mpris/MediaPlayer2";
const char *const Root = "org.mpris.MediaPlayer2";
const char *const PlayerIface = "org.mpris.MediaPlayer2.Player";
const char *const PlaylistsIface = "org.mpris.MediaPlayer2.Playlists";

// Session 0 has the plain name; any other gets a suffix, so session 3 gives a name ending in
// ".session3" and several daemons can share one bus.
std::string busNameOf(int session)
{
    std::string name = "org.mpris.MediaPlayer2.tovel";
    return session == 0 ? name : name + ".session" + std::to_string(session);
}

// unique_ptr does not call its deleter for a null pointer, so g_variant_unref() is never given
// null here.
struct VariantUnref
{
    void operator()(GVariant *value) const { g_variant_unref(value); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// A null value becomes an empty Variant, so the result of a failed call can be passed through here
// and tested with a plain if.
Variant owned(GVariant *value)
{
    return Variant(value ? g_variant_ref_sink(value) : nullptr);
}

std::string text(GVariant *value)
{
    if (!value)
        return "<none>";
    // FALSE leaves out type annotations: an object path prints as '/org/x' and not as objectpath
    // '/org/x', and the expected strings in the tests are written in that form.
    gchar *printed = g_variant_print(value, FALSE);
    std::string result = printed;
    g_free(printed);
    return result;
}

// A one-second tone tagged with an album, which the shared test tracks lack.
std::string albumTrack()
{
    std::string path = makeDirectory("album") + "/album.ogg";
    // Ten buffers of 4410 samples are 44100 samples, one second at 44100 Hz. The tag values keep
    // quotes of their own inside the argument, since the tag list is parsed again by the element.
    const bool made =
        gstLaunch({"audiotestsrc", "num-buffers=10", "samplesperbuffer=4410", "!", "taginject",
                   "tags=artist=\"Дельта\",title=\"Song\",album=\"Третий\"", "!", "audioconvert",
                   "!", "vorbisenc", "!", "oggmux", "!", "filesink", "location=" + path});
    // A fatal ASSERT cannot be used in a function that returns a value, so a failure is recorded
    // here and the path is returned all the same.
    EXPECT_TRUE(made) << "gst-launch-1.0 could not make the album track";
    return path;
}

// Plays the part of the desktop: it owns the private bus, one client connection to it, and
// everything the subscribed signals brought in during the test.
class Mpris : public PlayerTest
{
protected:
    void SetUp() override
    {
        // Sets DBUS_SESSION_BUS_ADDRESS for this process, so the daemon inherits it.
        testBus = g_test_dbus_new(G_TEST_DBUS_NONE);
        g_test_dbus_up(testBus);
        GError *error = nullptr;
        // The message bus flag makes GDBus register with the bus, without which calls to names and
        // signal matches would not work. The connection is the fixture's own and not GLib's shared
        // one, so TearDown can close it.
        bus = g_dbus_connection_new_for_address_sync(
            g_test_dbus_get_bus_address(testBus),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        ASSERT_TRUE(bus) << (error ? error->message : "");
        // Subscribed before any daemon starts, so its first announcements are not missed. The
        // sender is left null because no player owns a name yet; signals from any sender at this
        // path are therefore recorded.
        changes = g_dbus_connection_signal_subscribe(
            bus, nullptr, "org.freedesktop.DBus.Properties", "PropertiesChanged", Path, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, &Mpris::onPropertiesChanged, this, nullptr);
        seeks = g_dbus_connection_signal_subscribe(bus, nullptr, PlayerIface, "Seeked", Path,
                                                   nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                   &Mpris::onSeeked, this, nullptr);
    }

    // Runs even when SetUp stopped at its assertion, in which case bus is null and there is
    // nothing to unsubscribe. The subscriptions carry a pointer to this object, so they go first,
    // then the connection, and the bus last.
    void TearDown() override
    {
        if (bus) {
            g_dbus_connection_signal_unsubscribe(bus, changes);
            g_dbus_connection_signal_unsubscribe(bus, seeks);
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
        }
        g_test_dbus_down(testBus);
        g_object_unref(testBus);
    }

    // Starts the daemon and waits until it holds its name on the bus.
    void startOnBus(const std::vector<std::string> &arguments)
    {
        startWith(arguments);
        ASSERT_TRUE(eventually([&] { return hasOwner(busNameOf(s)); })) << daemon.errors();
    }

    // Asks the bus itself and not the player, so it also works when no daemon runs. A call that
    // fails or takes longer than five seconds counts as no owner.
    bool hasOwner(const std::string &name)
    {
        Variant reply = owned(g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "NameHasOwner", g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE("(b)"),
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr));
        gboolean owner = FALSE;
        if (reply)
            g_variant_get(reply.get(), "(b)", &owner);
        return owner;
    }

    // Calls a method of the daemon's object; the error's message, empty when none.
    std::string call(const char *interface, const char *method, GVariant *arguments = nullptr,
                     Variant *reply = nullptr)
    {
        GError *error = nullptr;
        // A floating arguments value is consumed by the call, so callers build it in place and do
        // not free it. No reply type is demanded here; the caller's own format string has to fit
        // what the method returns.
        Variant result = owned(g_dbus_connection_call_sync(
            bus, busNameOf(s).c_str(), Path, interface, method, arguments, nullptr,
            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error));
        // Handed over before the error is looked at, so after a failed call the caller's reply is
        // empty and not left over from earlier.
        if (reply)
            *reply = std::move(result);
        std::string message = error ? error->message : "";
        g_clear_error(&error);
        return message;
    }

    Variant get(const char *interface, const char *property)
    {
        Variant reply;
        std::string error = call("org.freedesktop.DBus.Properties", "Get",
                                 g_variant_new("(ss)", interface, property), &reply);
        EXPECT_EQ(error, "") << property;
        if (!reply)
            return nullptr;
        GVariant *value = nullptr;
        // The reply is a tuple holding a boxed value; "v" takes it out of the box and returns a
        // new reference, which the Variant below then owns.
        g_variant_get(reply.get(), "(v)", &value);
        return Variant(value);
    }

    // Returns the error's message, so "" means the player accepted the value. The (ssv) format
    // boxes the value and takes it over when it is floating.
    std::string set(const char *interface, const char *property, GVariant *value)
    {
        return call("org.freedesktop.DBus.Properties", "Set",
                    g_variant_new("(ssv)", interface, property, value));
    }

    // The property as printed by GLib, e.g. "'Playing'", "true", "0.5".
    std::string printed(const char *interface, const char *property)
    {
        return text(get(interface, property).get());
    }

    // Waits until PropertiesChanged has announced `property` with a value that
    // `matches`.
    bool announced(const char *property, const std::function<bool(GVariant *)> &matches)
    {
        return eventually([&] {
            // Signals wait in the main context until it is run, and nothing else runs it during
            // this wait. Without this drain the vector would not grow and the wait would end in a
            // timeout.
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            // The search starts at the first announcement each time and nothing is removed, so a
            // value announced before this call also counts.
            for (const Variant &changed : announcements) {
                // Gives null when this announcement did not mention the property; a signal carries
                // only what changed, so most properties can be absent from any one map.
                Variant value(g_variant_lookup_value(changed.get(), property, nullptr));
                if (value && matches(value.get()))
                    return true;
            }
            return false;
        });
    }

    // Compares the printed form, so strings need their inner quotes, as in "'Paused'", while
    // booleans do not, as in "true".
    bool announced(const char *property, const std::string &expected)
    {
        return announced(property, [&](GVariant *value) { return text(value) == expected; });
    }

    // Takes microseconds and wants an exact match: a jump to 1500 ms has to be announced as
    // 1500000. As in announced(), earlier signals count too.
    bool seekedTo(gint64 positionUs)
    {
        return eventually([&] {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            return std::find(seekPositions.begin(), seekPositions.end(), positionUs) !=
                   seekPositions.end();
        });
    }

    std::string lists() const { return daemon.home + "/.xmms/Playlist"; }

    GTestDBus *testBus = nullptr;
    GDBusConnection *bus = nullptr;
    std::vector<Variant> announcements; // the changed-properties maps, in order
    // In microseconds, as Seeked carries them, in order of arrival.
    std::vector<gint64> seekPositions;

private:
    // Static because GDBus takes a plain function pointer; the fixture comes back through the user
    // data given when subscribing.
    static void onPropertiesChanged(GDBusConnection *, const gchar *, const gchar *, const gchar *,
                                    const gchar *, GVariant *parameters, gpointer self)
    {
        GVariant *changed = nullptr;
        // The interface name and the list of invalidated properties are skipped, so changes of the
        // Player and the Playlists interface land in one vector. "@" hands out the map as a new
        // reference, which the vector then owns.
        g_variant_get(parameters, "(&s@a{sv}@as)", nullptr, &changed, nullptr);
        static_cast<Mpris *>(self)->announcements.emplace_back(changed);
    }

    static void onSeeked(GDBusConnection *, const gchar *, const gchar *, const gchar *,
                         const gchar *, GVariant *parameters, gpointer self)
    {
        gint64 position = 0;
        g_variant_get(parameters, "(x)", &position);
        static_cast<Mpris *>(self)->seekPositions.push_back(position);
    }

    // Subscription ids, kept only so that TearDown can unsubscribe.
    guint changes = 0;
    guint seeks = 0;
};

// Works on any map from string to variant, the whole property map of GetAll included. The
// looked-up value lives until the end of the expression, long enough for text() to copy it.
std::string metadataEntry(GVariant *metadata, const char *key)
{
    return text(Variant(g_variant_lookup_value(metadata, key, nullptr)).get());
}

// Times within a few milliseconds: a jump lands on a decoded sample.
bool near(int ms, int expected)
{
    // Both ends are included: for 1500, anything from 1490 to 1510 passes.
    return std::abs(ms - expected) <= 10;
}

TEST_F(Mpris, TheDaemonAppearsUnderItsSessionsNameAndQuitsWhenAsked)
{
    startOnBus({tracks().mp3});
    // Another player session beside it has a name of its own.
    Daemon other(makeDirectory("other"), Daemon::freshSession());
    // A session of 0 would give both daemons the same bus name, and the checks below would prove
    // nothing.
    ASSERT_NE(other.session, 0);
    ASSERT_TRUE(other.startAndWait({tracks().mp3})) << other.errors();
    EXPECT_TRUE(eventually([&] { return hasOwner(busNameOf(other.session)); })) << other.errors();
    // Spelled out and not built with busNameOf(), so that a mistake in that helper cannot hide a
    // wrong name.
    EXPECT_TRUE(hasOwner("org.mpris.MediaPlayer2.tovel"));

    const std::pair<const char *, const char *> root[] = {
        {"Identity", "'Tovel'"}, {"DesktopEntry", "'tovel'"}, {"CanQuit", "true"},
        {"CanRaise", "false"},   {"HasTrackList", "false"},
    };
    for (const auto &[property, value] : root)
        EXPECT_EQ(printed(Root, property), value) << property;
    // The list prints as text with each scheme in quotes; searching with the quotes matches a
    // whole scheme and not part of a longer one.
    EXPECT_NE(printed(Root, "SupportedUriSchemes").find("'file'"), std::string::npos);

    // An empty error means that the call was answered, so the daemon has to reply before it exits.
    // After that its exit status must be 0 and its name must leave the bus, while the other
    // session plays no part in it.
    EXPECT_EQ(call(Root, "Quit"), "");
    EXPECT_EQ(daemon.waitForExit(), 0) << daemon.errors();
    EXPECT_TRUE(eventually([&] { return !hasOwner(busNameOf(s)); }));
    EXPECT_EQ(other.running(), true);
    EXPECT_EQ(other.quit(), 0);
}

TEST_F(Mpris, WithoutASessionBusTheDaemonRunsAsBeforeAndSaysNothing)
{
    // Started directly, since startOnBus() would wait for a name that must not appear. The
    // environment entry replaces the address that the daemon would otherwise inherit from SetUp.
    ASSERT_TRUE(daemon.start({tracks().longOgg}, {"DBUS_SESSION_BUS_ADDRESS="}));
    ASSERT_TRUE(eventually([&] { return daemon.running(); }));
    xmms_remote_play(s);
    EXPECT_TRUE(progressing());
    // The test's own connection is still up, so it is the bus that answers this question.
    EXPECT_FALSE(hasOwner(busNameOf(s)));
    // The daemon is stopped before its error output is compared, so messages written on the way
    // out are included.
    EXPECT_EQ(daemon.quit(), 0);
    EXPECT_EQ(daemon.errors(), "");
}

// A storm of calls that each cost the player work (a jump flushes the pipeline)
// is served a few calls at a time: a control request sent while it rages is
// answered long before the storm is through, not after every call that came first.
TEST_F(Mpris, AStormOfCallsDoesNotHoldUpTheControlSocket)
{
    startOnBus({tracks().longOgg});
    xmms_remote_play(s);
    // Seek does its costly work only on a track that can be sought, so the storm has to wait for
    // this.
    ASSERT_TRUE(eventually([&] { return printed(PlayerIface, "CanSeek") == "true"; }));

    // Several clients, each within the test bus's limit of calls awaiting a reply;
    // together more than the player holds, so that some are refused.
    constexpr int Clients = 32;
    constexpr int CallsEach = 120;
    // 32 clients with 120 calls each make 3840 calls; the limit of a quarter checked below is 960.
    constexpr int Storm = Clients * CallsEach;
    // Atomic because GDBus's thread writes the counts while the test's thread reads them. The
    // filters hold a pointer to this local, so the clients must be closed before the test returns.
    struct Counts
    {
        std::atomic<int> answered{0};
        std::atomic<int> refused{0};
    } counts;
    // Counted as the replies arrive, on GDBus's own thread: the test's main loop
    // does not run while it waits for the control socket.
    auto countReply = [](GDBusConnection *, GDBusMessage *message, gboolean incoming,
                         gpointer data) -> GDBusMessage * {
        auto *counts = static_cast<Counts *>(data);
        const GDBusMessageType type = g_dbus_message_get_message_type(message);
        // Filters see outgoing messages as well, hence the check for incoming. Registration with
        // the bus was finished before the filter was added, so its reply is not counted.
        if (incoming && type == G_DBUS_MESSAGE_TYPE_METHOD_RETURN)
            ++counts->answered;
        if (incoming && type == G_DBUS_MESSAGE_TYPE_ERROR)
            ++counts->refused;
        // Returning the message passes it on to the normal handling of replies; returning null
        // would drop it and the pending call would not complete.
        return message;
    };
    std::vector<GDBusConnection *> clients;
    for (int i = 0; i < Clients; ++i) {
        // Separate connections are needed because the bus counts calls awaiting a reply for each
        // connection by itself.
        GDBusConnection *client = g_dbus_connection_new_for_address_sync(
            g_test_dbus_get_bus_address(testBus),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        ASSERT_TRUE(client);
        g_dbus_connection_add_filter(client, countReply, &counts, nullptr);
        clients.push_back(client);
    }
    // Collects the result so that it is released; a refused call gives null here. It runs on the
    // main context, so none of these callbacks happen before the loop is run at the end of the
    // test.
    auto ignoreReply = [](GObject *client, GAsyncResult *result, gpointer) {
        if (GVariant *reply =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(client), result, nullptr))
            g_variant_unref(reply);
    };
    // The storm reaches the player all at once, as it would one that was busy for
    // a moment: sent while it is stopped, and waiting on its connection when it
    // goes on.
    ASSERT_EQ(kill(daemon.pid(), SIGSTOP), 0);
    // One call from each client per round, so the clients' calls are mixed and no client is
    // finished before the next begins. A seek by 0 asks for the work of a jump without moving. The
    // 60 second timeout leaves slow replies time to arrive.
    for (int call = 0; call < CallsEach; ++call)
        for (GDBusConnection *client : clients)
            g_dbus_connection_call(client, busNameOf(s).c_str(), Path, PlayerIface, "Seek",
                                   g_variant_new("(x)", gint64(0)), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                   60000, nullptr, ignoreReply, nullptr);
    // The asynchronous calls above only queue messages for GDBus's thread. The flush makes sure
    // that they have left this process before the daemon goes on.
    for (GDBusConnection *client : clients)
        g_dbus_connection_flush_sync(client, nullptr, nullptr);
    ASSERT_EQ(kill(daemon.pid(), SIGCONT), 0);

    // As soon as the storm is being served, a control request: the calls answered
    // while it waits are those of a turn or two of the loop (and replies on their
    // way), not the rest of the storm.
    ASSERT_TRUE(eventually([&] { return counts.answered > 0; }, 30000, 1));
    // Replies counted up to here belong to the time before the request. With 40 now and 100
    // afterwards, 60 calls were served while it waited, well below 960.
    const int answeredBefore = counts.answered;
    // Blocks until the daemon answers; this is the wait being measured.
    EXPECT_GE(xmms_remote_get_output_time(s), 0);
    const int answeredWhileWaiting = counts.answered - answeredBefore;
    EXPECT_LT(answeredWhileWaiting, Storm / 4) << "the control request waited for the storm";

    // Each of the 3840 calls must end in either a reply or an error; a call that got neither would
    // keep the sum short until the timeout.
    EXPECT_TRUE(eventually([&] { return counts.answered + counts.refused == Storm; }, 60000))
        << counts.answered << " answered";
    // The waiting callbacks are run before each close, so that their results are collected.
    // Closing then ends the use of counts by the filters.
    for (GDBusConnection *client : clients) {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        g_dbus_connection_close_sync(client, nullptr, nullptr);
        g_object_unref(client);
    }
    // The seeks by 0 must leave playback running.
    EXPECT_EQ(xmms_remote_is_playing(s), 1);
    // Properties come through the same turns, one at a time or all together.
    Variant all;
    ASSERT_EQ(
        call("org.freedesktop.DBus.Properties", "GetAll", g_variant_new("(s)", PlayerIface), &all),
        "");
    // The reply of GetAll is a tuple with the property map as its one member, and metadataEntry()
    // needs the map itself.
    Variant properties(g_variant_get_child_value(all.get(), 0));
    EXPECT_EQ(metadataEntry(properties.get(), "PlaybackStatus"), "'Playing'");
    EXPECT_EQ(metadataEntry(properties.get(), "CanSeek"), "true");
}

TEST_F(Mpris, PlaybackAskedOverDBusIsWhatTheControlSocketReports)
{
    const Tracks &t = tracks();
    startOnBus({t.longOgg, t.longOgg, t.mp3});

    // The control socket is read straight after each reply, without waiting, so a call must have
    // taken effect by the time it is answered. The first PlayPause starts from a stop, the second
    // pauses.
    EXPECT_EQ(call(PlayerIface, "PlayPause"), "");
    EXPECT_EQ(xmms_remote_is_playing(s), 1);
    EXPECT_EQ(xmms_remote_is_paused(s), 0);
    EXPECT_EQ(printed(PlayerIface, "PlaybackStatus"), "'Playing'");
    EXPECT_EQ(call(PlayerIface, "PlayPause"), "");
    EXPECT_EQ(xmms_remote_is_paused(s), 1);
    EXPECT_EQ(printed(PlayerIface, "PlaybackStatus"), "'Paused'");
    EXPECT_EQ(call(PlayerIface, "Play"), "");
    EXPECT_EQ(xmms_remote_is_paused(s), 0);

    EXPECT_EQ(call(PlayerIface, "Next"), "");
    EXPECT_EQ(xmms_remote_get_playlist_pos(s), 1);
    EXPECT_EQ(call(PlayerIface, "Previous"), "");
    EXPECT_EQ(xmms_remote_get_playlist_pos(s), 0);
    // Leaves entry 1 current; the track ids used with SetPosition below depend on it.
    EXPECT_EQ(call(PlayerIface, "Next"), "");

    // Jumps, made while paused so that the time stands where it was put.
    ASSERT_TRUE(progressing());
    EXPECT_EQ(call(PlayerIface, "Pause"), "");
    EXPECT_EQ(call(PlayerIface, "Pause"), "") << "Pause does not toggle";
    EXPECT_EQ(xmms_remote_is_paused(s), 1);
    int before = xmms_remote_get_output_time(s);
    // Offsets are in microseconds and the socket's time in milliseconds: 2000000 is 2000 ms, so
    // from 300 the time must come to within 10 ms of 2300.
    EXPECT_EQ(call(PlayerIface, "Seek", g_variant_new("(x)", gint64(2000000))), "");
    EXPECT_TRUE(eventually([&] { return near(xmms_remote_get_output_time(s), before + 2000); }))
        << xmms_remote_get_output_time(s) << " after " << before;
    // The exact comparison is possible only because playback is paused; the factor of 1000 turns
    // the socket's milliseconds into microseconds.
    EXPECT_EQ(g_variant_get_int64(get(PlayerIface, "Position").get()),
              gint64(xmms_remote_get_output_time(s)) * 1000);
    EXPECT_EQ(call(PlayerIface, "Seek", g_variant_new("(x)", gint64(-10000000))), "");
    EXPECT_TRUE(eventually([&] { return xmms_remote_get_output_time(s) == 0; }))
        << "a seek before the start goes to the start";

    // SetPosition acts only for the entry it names.
    EXPECT_EQ(call(PlayerIface, "SetPosition",
                   g_variant_new("(ox)", "/org/tovel/Track/0", gint64(3000000))),
              "");
    // The call before had a usable position but named entry 0, which is not current; this one
    // names the current entry with a position past its end. Both return without an error and must
    // be ignored.
    EXPECT_EQ(call(PlayerIface, "SetPosition",
                   g_variant_new("(ox)", "/org/tovel/Track/1", gint64(9000000))),
              "");
    // Something that must not happen cannot be waited for, so a wrongly accepted jump is given a
    // tenth of a second to show.
    g_usleep(100 * 1000);
    EXPECT_EQ(xmms_remote_get_output_time(s), 0) << "a stale or too far position was taken";
    EXPECT_EQ(call(PlayerIface, "SetPosition",
                   g_variant_new("(ox)", "/org/tovel/Track/1", gint64(1500000))),
              "");
    EXPECT_TRUE(eventually([&] { return near(xmms_remote_get_output_time(s), 1500); }));

    EXPECT_EQ(call(PlayerIface, "Stop"), "");
    EXPECT_EQ(xmms_remote_is_playing(s), 0);
    EXPECT_EQ(printed(PlayerIface, "PlaybackStatus"), "'Stopped'");

    // With no entry after the last, the desktop's Next stops.
    xmms_remote_set_playlist_pos(s, 2);
    // Entry 2 is the last of the three, so Next has nowhere to go: playback stops and the position
    // stays at 2, with no wrap to 0.
    xmms_remote_play(s);
    EXPECT_EQ(call(PlayerIface, "Next"), "");
    EXPECT_EQ(xmms_remote_is_playing(s), 0);
    EXPECT_EQ(xmms_remote_get_playlist_pos(s), 2);
}

TEST_F(Mpris, VolumeAndModesSetOverDBusAreWhatTheControlSocketReports)
{
    startOnBus({tracks().mp3, tracks().ogg});
    // With 80 left and 40 right, the volume over D-Bus is that of the louder side, 0.8. Setting
    // 0.5 then makes left 50 and right 50 * 40 / 80 = 25.
    xmms_remote_set_volume(s, 80, 40);
    EXPECT_DOUBLE_EQ(g_variant_get_double(get(PlayerIface, "Volume").get()), 0.8);

    // The louder channel takes the volume and the balance stays.
    EXPECT_EQ(set(PlayerIface, "Volume", g_variant_new_double(0.5)), "");
    int left = -1, right = -1;
    xmms_remote_get_volume(s, &left, &right);
    EXPECT_EQ(left, 50);
    EXPECT_EQ(right, 25);
    EXPECT_EQ(set(PlayerIface, "Volume", g_variant_new_double(-1.0)), "");
    EXPECT_EQ(xmms_remote_get_main_volume(s), 0) << "a negative volume is silence";

    // Repeat is the list's; Track is taken as the nearest, Playlist.
    const std::pair<const char *, int> loops[] = {
        {"Playlist", 1}, {"None", 0}, {"Track", 1}, {"Track", 1}, {"None", 0}};
    // "Track" comes twice in a row to show that the property sets a state: if it merely toggled
    // repeat, the second would turn it off again.
    for (const auto &[status, repeat] : loops) {
        EXPECT_EQ(set(PlayerIface, "LoopStatus", g_variant_new_string(status)), "") << status;
        EXPECT_EQ(xmms_remote_is_repeat(s), repeat) << status;
    }
    // An unknown status has to be refused, and the value stays "None" from the last row of the
    // table.
    EXPECT_NE(set(PlayerIface, "LoopStatus", g_variant_new_string("Sometimes")), "");
    EXPECT_EQ(printed(PlayerIface, "LoopStatus"), "'None'");

    // True twice, for the same reason as above: the second must not switch shuffle off.
    for (bool on : {true, true, false}) {
        EXPECT_EQ(set(PlayerIface, "Shuffle", g_variant_new_boolean(on)), "");
        EXPECT_EQ(xmms_remote_is_shuffle(s), on ? 1 : 0);
    }
}

TEST_F(Mpris, ChangesMadeOnTheControlSocketAreAnnounced)
{
    const Tracks &t = tracks();
    startOnBus({t.longOgg, t.ogg});
    xmms_remote_play(s);
    EXPECT_TRUE(announced("PlaybackStatus", "'Playing'"));
    ASSERT_TRUE(progressing());
    xmms_remote_pause(s);
    EXPECT_TRUE(announced("PlaybackStatus", "'Paused'"));

    xmms_remote_jump_to_time(s, 1500);
    EXPECT_TRUE(seekedTo(1500000));

    // The conversion escapes spaces and letters outside ASCII, so the expected address is made by
    // GLib and not by joining strings. The quotes match the printed form.
    gchar *uri = g_filename_to_uri(t.ogg.c_str(), nullptr, nullptr);
    const std::string url = "'" + std::string(uri) + "'";
    g_free(uri);
    xmms_remote_playlist_next(s);
    // All of these must hold in one announcement, since the predicate is given one metadata map at
    // a time. The length is in microseconds: between 900000 and 1100000 is one second, give or
    // take a tenth.
    EXPECT_TRUE(announced("Metadata", [&](GVariant *metadata) {
        gint64 length = 0;
        return metadataEntry(metadata, "mpris:trackid") == "'/org/tovel/Track/1'" &&
               metadataEntry(metadata, "xesam:title") == "'Вторая'" &&
               metadataEntry(metadata, "xesam:artist") == "['Бета']" &&
               metadataEntry(metadata, "xesam:url") == url &&
               g_variant_lookup(metadata, "mpris:length", "x", &length) && length > 900000 &&
               length < 1100000;
    }));
    EXPECT_TRUE(announced("PlaybackStatus", "'Playing'")) << "next plays on from a pause";

    xmms_remote_set_volume(s, 30, 30);
    // Compared as a number with a small tolerance, because 0.3 has no exact binary form and its
    // printed text could differ in the last digits.
    EXPECT_TRUE(announced("Volume", [](GVariant *volume) {
        return std::fabs(g_variant_get_double(volume) - 0.3) < 1e-9;
    }));
    xmms_remote_toggle_repeat(s);
    EXPECT_TRUE(announced("LoopStatus", "'Playlist'"));
    xmms_remote_toggle_shuffle(s);
    EXPECT_TRUE(announced("Shuffle", "true"));
    xmms_remote_playlist_clear(s);
    // With the list empty the map shrinks to the track id alone, set to the path that MPRIS
    // reserves for no track.
    EXPECT_TRUE(announced("Metadata", [](GVariant *metadata) {
        return g_variant_n_children(metadata) == 1 &&
               metadataEntry(metadata, "mpris:trackid") ==
                   "'/org/mpris/MediaPlayer2/TrackList/NoTrack'";
    }));
    EXPECT_TRUE(announced("CanPlay", "false"));
    EXPECT_TRUE(announced("PlaybackStatus", "'Stopped'"));
}

TEST_F(Mpris, MetadataNamesTheEntryByItsTagsElseByItsFileName)
{
    std::string album = albumTrack();
    startOnBus({album, tracks().wav});
    Variant tagged = get(PlayerIface, "Metadata");
    EXPECT_EQ(metadataEntry(tagged.get(), "xesam:title"), "'Song'");
    EXPECT_EQ(metadataEntry(tagged.get(), "xesam:artist"), "['Дельта']");
    EXPECT_EQ(metadataEntry(tagged.get(), "xesam:album"), "'Третий'");

    // The change is made on the control socket and the metadata read at once. For a file without
    // tags the title is the file name without its extension, and artist and album are left out of
    // the map instead of being sent empty.
    xmms_remote_set_playlist_pos(s, 1);
    Variant untagged = get(PlayerIface, "Metadata");
    EXPECT_EQ(metadataEntry(untagged.get(), "mpris:trackid"), "'/org/tovel/Track/1'");
    EXPECT_EQ(metadataEntry(untagged.get(), "xesam:title"), "'plain tone'");
    EXPECT_EQ(metadataEntry(untagged.get(), "xesam:artist"), "<none>");
    EXPECT_EQ(metadataEntry(untagged.get(), "xesam:album"), "<none>");
}

// Whole files in and out of the test: copies and pictures.
bool copyTo(const std::string &from, const std::string &to)
{
    // An empty result counts as failure, so a source that is missing or unreadable stops the test
    // at the copy and not at some later comparison.
    std::string bytes = readFile(from);
    return !bytes.empty() &&
           g_file_set_contents(to.c_str(), bytes.data(), gssize(bytes.size()), nullptr);
}

// A URI that is not a local file gives "", which then fails the caller's checks on the path.
std::string pathOfUri(const std::string &uri)
{
    gchar *path = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
    std::string result = path ? path : "";
    g_free(path);
    return result;
}

TEST_F(Mpris, MetadataGivesTheCoverAndTheTrackNumber)
{
    // Made at test time: a PNG's header is all the desktop needs to see a picture.
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "embedded picture bytes";
    const std::string tagged = makeDirectory("tagged") + "/track.mp3";
    ASSERT_TRUE(copyTo(tracks().mp3, tagged));
    ASSERT_TRUE(tagMp3(tagged, png, "image/png", 7));
    // A folder cover stands behind the embedded one.
    ASSERT_TRUE(
        g_file_set_contents((makeDirectory("tagged") + "/cover.jpg").c_str(), "x", 1, nullptr));
    const std::string folder = makeDirectory("plain");
    const std::string plain = folder + "/tone.wav";
    ASSERT_TRUE(copyTo(tracks().wav, plain));
    // One byte is enough, as this test compares only the address of a folder cover and does not
    // read the picture.
    ASSERT_TRUE(g_file_set_contents((folder + "/Folder.png").c_str(), "x", 1, nullptr));
    startOnBus({tagged, plain});

    Variant first = get(PlayerIface, "Metadata");
    EXPECT_EQ(metadataEntry(first.get(), "xesam:trackNumber"), "7");
    const std::string art = metadataEntry(first.get(), "mpris:artUrl");
    // Printed text has a quote at each end, which substr() removes below: 11 characters become 9.
    // Without this check, size() - 2 would wrap around on shorter text.
    ASSERT_GE(art.size(), 2u) << art;
    const std::string cached = pathOfUri(art.substr(1, art.size() - 2));
    EXPECT_NE(cached.find("/tovel/covers/"), std::string::npos) << art;
    // The embedded picture is served from a file written for it, which must hold the same bytes as
    // were put into the tag.
    EXPECT_EQ(readFile(cached), png);
    // The same picture again is the same file.
    xmms_remote_set_playlist_pos(s, 1);
    // Leaving the entry and coming back makes it current anew; the address must not change, or
    // each visit would leave another copy.
    xmms_remote_set_playlist_pos(s, 0);
    EXPECT_EQ(metadataEntry(get(PlayerIface, "Metadata").get(), "mpris:artUrl"), art);

    xmms_remote_set_playlist_pos(s, 1);
    Variant second = get(PlayerIface, "Metadata");
    EXPECT_EQ(metadataEntry(second.get(), "xesam:trackNumber"), "<none>");
    // A folder cover is given as the address of the file itself, not of a copy in the covers
    // folder.
    gchar *folderCover = g_filename_to_uri((folder + "/Folder.png").c_str(), nullptr, nullptr);
    EXPECT_EQ(metadataEntry(second.get(), "mpris:artUrl"), "'" + std::string(folderCover) + "'");
    g_free(folderCover);
}

TEST_F(Mpris, OpenUriAddsTheEntryAndPlaysIt)
{
    const Tracks &t = tracks();
    startOnBus({t.longOgg});
    gchar *uri = g_filename_to_uri(t.mp3.c_str(), nullptr, nullptr);
    EXPECT_EQ(call(PlayerIface, "OpenUri", g_variant_new("(s)", uri)), "");
    g_free(uri);
    // The daemon started with one entry and was not playing, so the second entry, the move to it
    // and the playback all come from OpenUri.
    EXPECT_EQ(xmms_remote_get_playlist_length(s), 2);
    EXPECT_EQ(xmms_remote_get_playlist_pos(s), 1);
    EXPECT_EQ(taken(xmms_remote_get_playlist_file(s, 1)), t.mp3);
    EXPECT_EQ(xmms_remote_is_playing(s), 1);

    // A scheme that is not supported and text that is no URI are both refused, and neither may
    // leave an entry behind.
    EXPECT_NE(call(PlayerIface, "OpenUri", g_variant_new("(s)", "nosuchscheme://x/y.mp3")), "");
    EXPECT_NE(call(PlayerIface, "OpenUri", g_variant_new("(s)", "not a uri")), "");
    EXPECT_EQ(xmms_remote_get_playlist_length(s), 2);
}

// generate() fills betaTracks and names() fills ids, so a test has to call them before it reads
// either.
class MprisPlaylists : public Mpris
{
protected:
    // A music folder of two albums and a loose track, and the lists the front end
    // writes for it.
    void generate()
    {
        std::string music = makeDirectory("music");
        for (const char *folder : {"/Alpha", "/Beta", "/Empty"})
            ASSERT_EQ(mkdir((music + folder).c_str(), 0700), 0);
        // The tracks are linked under names of their own, so the lists hold paths inside the music
        // folder, and a.ogg before b.ogg gives the order expected later.
        for (const auto &[track, name] :
             {std::pair{tracks().mp3, "/Alpha/first.mp3"}, std::pair{tracks().ogg, "/Beta/a.ogg"},
              std::pair{tracks().longOgg, "/Beta/b.ogg"}, std::pair{tracks().wav, "/loose.wav"}})
            ASSERT_EQ(symlink(track.c_str(), (music + name).c_str()), 0);
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(lists())));
        PlaylistWork work;
        generatePlaylists(QString::fromStdString(music), QString::fromStdString(lists()), work);
        // A list without tracks has to be on disk, or the tests could not show that such a list is
        // neither counted nor activated.
        ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(lists() + "/Empty.m3u")));
        betaTracks = {music + "/Beta/a.ogg", music + "/Beta/b.ogg"};
    }

    // Asks for up to count lists from index on. A refused call gives an empty vector, so a caller
    // that must tell it from an empty page passes error.
    std::vector<std::string> names(guint32 index, guint32 count, const char *order, bool reverse,
                                   std::string *error = nullptr)
    {
        Variant reply;
        std::string failure = call(PlaylistsIface, "GetPlaylists",
                                   g_variant_new("(uusb)", index, count, order, reverse), &reply);
        if (error)
            *error = failure;
        std::vector<std::string> result;
        if (!reply)
            return result;
        GVariantIter *iter = nullptr;
        g_variant_get(reply.get(), "(a(oss))", &iter);
        const gchar *id = nullptr, *name = nullptr, *icon = nullptr;
        // "&" lends pointers into the reply, valid only while it lives, so the strings are copied
        // into result and ids inside the loop.
        while (g_variant_iter_next(iter, "(&o&s&s)", &id, &name, &icon)) {
            result.push_back(name);
            ids[name] = id;
        }
        g_variant_iter_free(iter);
        return result;
    }

    std::vector<std::string> betaTracks;
    std::map<std::string, std::string> ids; // by name, as GetPlaylists gave them
};

TEST_F(MprisPlaylists, ListTheGeneratedListsInTheOrderAsked)
{
    generate();
    // Ages apart, in an order of their own.
    const std::pair<const char *, time_t> ages[] = {{"Все треки.m3u", 1000},
                                                    {"Beta.m3u", 2000},
                                                    {"Неназначенные треки.m3u", 3000},
                                                    {"Alpha.m3u", 4000}};
    // Writing the lists stamped them with the current time, so the ages are set afterwards, before
    // the daemon starts. By age the order differs from the alphabetical one, so the two orderings
    // cannot be mistaken for each other.
    for (const auto &[file, when] : ages) {
        utimbuf times{when, when};
        ASSERT_EQ(utime((lists() + "/" + file).c_str(), &times), 0) << file;
    }
    startOnBus({tracks().wav});
    // Five lists are on disk; the empty one is left out, which makes four.
    EXPECT_EQ(g_variant_get_uint32(get(PlaylistsIface, "PlaylistCount").get()), 4u);
    EXPECT_EQ(printed(PlaylistsIface, "Orderings"), "['Alphabetical', 'ModifiedDate']");

    using Names = std::vector<std::string>;
    struct Case
    {
        guint32 index, count;
        const char *order;
        bool reverse;
        Names expected;
    };
    // Index 1 with count 2 skips Alpha and gives two names; 3 with 5 runs past the end and gives
    // the one that is left; 4 starts at the end and gives none. The last row shows that the order
    // is reversed before the page is cut: the newest, Alpha, comes first.
    const Case cases[] = {
        {0, 10, "Alphabetical", false, {"Alpha", "Beta", "Все треки", "Неназначенные треки"}},
        {0, 10, "Alphabetical", true, {"Неназначенные треки", "Все треки", "Beta", "Alpha"}},
        {1, 2, "Alphabetical", false, {"Beta", "Все треки"}},
        {3, 5, "Alphabetical", false, {"Неназначенные треки"}},
        {4, 5, "Alphabetical", false, {}},
        {0, 0, "Alphabetical", false, {}},
        {0, 10, "ModifiedDate", false, {"Все треки", "Beta", "Неназначенные треки", "Alpha"}},
        {0, 1, "ModifiedDate", true, {"Alpha"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(names(c.index, c.count, c.order, c.reverse), c.expected)
            << c.index << "+" << c.count << " " << c.order << (c.reverse ? " reversed" : "");

    std::string error;
    // An ordering that is not in Orderings must produce an error, not a list in some default
    // order.
    EXPECT_EQ(names(0, 10, "UserDefined", false, &error), Names{});
    EXPECT_NE(error, "") << "an ordering not offered is refused";

    // No list is active while the player's list is none of them.
    EXPECT_EQ(printed(PlaylistsIface, "ActivePlaylist"), "(false, ('/', '', ''))");
}

TEST_F(MprisPlaylists, ActivatingAListLoadsItInPlaceOfThePlayersAndPlaysIt)
{
    generate();
    startOnBus({tracks().wav, tracks().mp3});
    // Called only to fill ids; the names themselves are checked in the test above.
    names(0, 10, "Alphabetical", false);
    // Stops here when the list is missing, because ids["Beta"] would otherwise insert an empty id
    // and go on with it.
    ASSERT_EQ(ids.count("Beta"), 1u);

    EXPECT_EQ(call(PlaylistsIface, "ActivatePlaylist", g_variant_new("(o)", ids["Beta"].c_str())),
              "");
    // The player held two entries before as well, so the length alone does not show the exchange;
    // the file names below do.
    ASSERT_EQ(xmms_remote_get_playlist_length(s), 2);
    EXPECT_EQ(taken(xmms_remote_get_playlist_file(s, 0)), betaTracks[0]);
    EXPECT_EQ(taken(xmms_remote_get_playlist_file(s, 1)), betaTracks[1]);
    EXPECT_EQ(xmms_remote_get_playlist_pos(s), 0);
    EXPECT_EQ(xmms_remote_is_playing(s), 1);
    EXPECT_TRUE(progressing());

    // The printed form of a flag for whether a list is active, followed by its id, name and icon,
    // the icon being empty.
    std::string active = "(true, ('" + ids["Beta"] + "', 'Beta', ''))";
    EXPECT_EQ(printed(PlaylistsIface, "ActivePlaylist"), active);
    EXPECT_TRUE(announced("ActivePlaylist", active));

    // An id of no list in the folder, of a file outside it, or of a list without
    // tracks changes nothing.
    for (const char *id : {"/org/tovel/Playlist/Gamma_2em3u", "/org/tovel/Playlist/_2e_2e",
                           "/org/tovel/Playlist/Empty_2em3u"}) {
        // In an id "_2e" stands for a dot: the three are Gamma.m3u, which does not exist, "..",
        // which leads out of the folder, and Empty.m3u, which has no tracks. Each must give an
        // error and leave the two loaded entries alone.
        EXPECT_NE(call(PlaylistsIface, "ActivatePlaylist", g_variant_new("(o)", id)), "") << id;
        EXPECT_EQ(xmms_remote_get_playlist_length(s), 2) << id;
    }
    // Adding to the list makes it no longer a copy of the one activated.
    xmms_remote_playlist_add_url_string(s, const_cast<gchar *>(tracks().wav.c_str()));
    // With no active list the flag is false and the id is "/", since a D-Bus object path cannot be
    // empty.
    EXPECT_TRUE(announced("ActivePlaylist", "(false, ('/', '', ''))"));
}

} // namespace
