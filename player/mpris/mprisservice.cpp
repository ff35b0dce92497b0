/*
 * Joins the session bus asynchronously and, once connected, registers the interfaces on one object
 * path, records their property values as they stand, starts observing the player and asks for the
 * bus name. From then on D-Bus calls go straight to the interface given as user data, while a
 * change in the player has the announced properties compared with those last recorded and the
 * differences sent. All this hangs on one connection, which stays null until the bus answers; the
 * destructor undoes only the steps that were reached.
 */
#include "mprisservice.h"

#include "introspection.h"
#include "playerinterface.h"
#include "playlistsinterface.h"
#include "rootinterface.h"

namespace {

const char *const ObjectPath = "/org/mpris/MediaPlayer2";

std::string busNameOf(int session)
{
    std::string name = "org.mpris.MediaPlayer2.tovel";
    return session == 0 ? name : name + ".session" + std::to_string(session);
}

// GDBus asks the interface an object was registered with (its user data).
void onCall(GDBusConnection *, const gchar *, const gchar *, const gchar *, const gchar *method,
            GVariant *arguments, GDBusMethodInvocation *invocation, gpointer interface)
{
    static_cast<MprisInterface *>(interface)->call(method, arguments, invocation);
}

GVariant *onGet(GDBusConnection *, const gchar *, const gchar *, const gchar *,
                const gchar *property, GError **error, gpointer interface)
{
    GVariant *value = static_cast<MprisInterface *>(interface)->property(property);
    if (!value)
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
    return value;
}

gboolean onSet(GDBusConnection *, const gchar *, const gchar *, const gchar *,
               const gchar *property, GVariant *value, GError **error, gpointer interface)
{
    return static_cast<MprisInterface *>(interface)->setProperty(property, value, error);
}

const GDBusInterfaceVTable Dispatch = {onCall, onGet, onSet, {}};

} // namespace

MprisService::MprisService(Player &player, int session, const std::string &playlistFolder,
                           std::function<void()> quit)
    : player(player), busName(busNameOf(session))
{
    interfaces.push_back(std::make_unique<RootInterface>(std::move(quit)));
    interfaces.push_back(std::make_unique<PlayerInterface>(player));
    interfaces.push_back(std::make_unique<PlaylistsInterface>(player, playlistFolder));
    // Entry i holds the last values of interface i, so the two vectors must keep the same order
    // and length.
    announcedValues.resize(interfaces.size());

    // GLib would otherwise look for a bus elsewhere, or start one for the display.
    const char *address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address || !g_dbus_is_name(busName.c_str()))
        return;
    // Lets the destructor call off a join still under way, whose callback would otherwise use a
    // destroyed service.
    joining = g_cancellable_new();
    g_bus_get(G_BUS_TYPE_SESSION, joining, &MprisService::onBus, this);
}

MprisService::~MprisService()
{
    // No change may be announced once the connection is being taken down, so observing ends first.
    player.removeObserver(this);
    if (joining) {
        g_cancellable_cancel(joining);
        g_object_unref(joining);
    }
    if (nameOwner)
        g_bus_unown_name(nameOwner);
    if (connection) {
        // The registrations hold plain pointers to the interfaces, so they must end before the
        // members are destroyed.
        for (guint registration : registrations)
            g_dbus_connection_unregister_object(connection, registration);
        // The answer to Quit, and the name given back, leave before the player does.
        g_dbus_connection_flush_sync(connection, nullptr, nullptr);
        g_object_unref(connection);
    }
    if (description)
        g_dbus_node_info_unref(description);
}

void MprisService::onBus(GObject *, GAsyncResult *result, gpointer self)
{
    GError *error = nullptr;
    GDBusConnection *bus = g_bus_get_finish(result, &error);
    if (!bus) {
        // Cancelled: the service is gone.
        if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
            g_printerr("tovel-player: no MPRIS, the session bus is not reached: %s\n",
                       error->message);
        g_error_free(error);
        return;
    }
    // The service is touched only after success: a cancelled join still calls back, when the
    // service may already be gone.
    static_cast<MprisService *>(self)->publish(bus);
}

void MprisService::publish(GDBusConnection *bus)
{
    connection = bus;
    // The player plays on when the desktop's bus goes.
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    description = g_dbus_node_info_new_for_xml(MprisIntrospection, nullptr);
    for (size_t i = 0; i < interfaces.size(); ++i) {
        MprisInterface &interface = *interfaces[i];
        GDBusInterfaceInfo *info = g_dbus_node_info_lookup_interface(description, interface.name());
        GError *error = nullptr;
        guint registration = g_dbus_connection_register_object(
            connection, ObjectPath, info, &Dispatch, &interface, nullptr, &error);
        if (!registration) {
            g_printerr("tovel-player: no MPRIS %s: %s\n", interface.name(), error->message);
            g_error_free(error);
            continue;
        }
        registrations.push_back(registration);
        // Recording without a signal gives the first player change something to be compared with,
        // so that it announces only what differs.
        announce(interface, announcedValues[i], false);
    }
    // Observing starts once the connection is set, since the observer methods use it unchecked;
    // the name comes last, so a client that sees it finds the objects registered.
    player.addObserver(this);
    nameOwner =
        g_bus_own_name_on_connection(connection, busName.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                     nullptr, &MprisService::onNameLost, this, nullptr);
}

// Not owned at once means another program has the name; it comes to us when that
// one lets it go.
void MprisService::onNameLost(GDBusConnection *bus, const gchar *name, gpointer)
{
    if (bus && !g_dbus_connection_is_closed(bus))
        g_printerr("tovel-player: %s is taken on the session bus; MPRIS waits for it\n", name);
}

// Compares each announced property with its value last time and announces those
// that differ in one PropertiesChanged; `emit` false only records them.
void MprisService::announce(MprisInterface &interface, Announced &last, bool emit)
{
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE_VARDICT);
    bool anything = false;
    for (const char *property : interface.announced()) {
        // A property comes floating; sinking it makes the reference ours, to be released by
        // Variant or moved into the record.
        Variant value(g_variant_ref_sink(interface.property(property)));
        Variant &known = last[property];
        // An empty record, as on the first pass, counts as a change.
        if (known && g_variant_equal(known.get(), value.get()))
            continue;
        g_variant_builder_add(&changed, "{sv}", property, value.get());
        known = std::move(value);
        anything = true;
    }
    // The builder is ended even when nothing changed, since that also frees what it holds; the
    // signal's message takes over the floating result, and the other branch sinks and drops it.
    GVariant *changes = g_variant_builder_end(&changed);
    if (emit && anything) {
        const char *none[] = {nullptr};
        g_dbus_connection_emit_signal(
            connection, nullptr, ObjectPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
            g_variant_new("(s@a{sv}^as)", interface.name(), changes, none), nullptr);
    } else {
        g_variant_unref(g_variant_ref_sink(changes));
    }
}

void MprisService::playerChanged()
{
    for (size_t i = 0; i < interfaces.size(); ++i)
        announce(*interfaces[i], announcedValues[i], true);
}

void MprisService::playerJumped(int ms)
{
    // MPRIS counts in microseconds: 1500 ms becomes 1500000. The widening comes before the
    // multiplication, as a 32-bit int would overflow past 2147483 ms, about 35 minutes.
    g_dbus_connection_emit_signal(connection, nullptr, ObjectPath, "org.mpris.MediaPlayer2.Player",
                                  "Seeked", g_variant_new("(x)", gint64(ms) * 1000), nullptr);
}
