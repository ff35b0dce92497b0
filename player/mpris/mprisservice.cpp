/*
 * Connects the player to the session bus in both directions. The constructor starts an
 * asynchronous join, and publish then registers one object path for the three interfaces before
 * asking for the bus name. Incoming calls, property access included, pass from onCall through the
 * call queue and are answered in their turn by answerProperties or by the interface itself.
 * Outgoing news starts at the player's observer callbacks, where announce compares property values
 * with those last recorded. The observer is added once the connection is set, which the
 * signal-emitting methods rely on.
 */
#include "mprisservice.h"

#include "introspection.h"
#include "playerinterface.h"
#include "playlistsinterface.h"
#include "rootinterface.h"

#include <memory>
#include <utility>

namespace {

const char *const ObjectPath = "/org/mpris/MediaPlayer2";

// Session 3, for example, gives org.mpris.MediaPlayer2.tovel.session3, so players of different
// sessions do not compete for one name.
std::string busNameOf(int session)
{
    std::string name = "org.mpris.MediaPlayer2.tovel";
    return session == 0 ? name : name + ".session" + std::to_string(session);
}

const char *const PropertiesInterface = "org.freedesktop.DBus.Properties";

// A call held until its turn. GDBus gives the handler the invocation to keep;
// answering it gives it back, and a call still held when the service goes is
// given back unanswered.
struct HeldCall
{
    // Takes over the caller's reference to `invocation` but adds one to `arguments`, which GDBus
    // only lends for the length of the handler.
    HeldCall(GDBusMethodInvocation *invocation, GVariant *arguments)
        : invocation(invocation), arguments(g_variant_ref(arguments))
    {
    }
    ~HeldCall()
    {
        // Null once take() has run: the reference then belongs to the function that answers.
        if (invocation)
            g_object_unref(invocation);
        g_variant_unref(arguments);
    }
    // A copy would release both references a second time; onCall shares one object through a
    // shared_ptr instead.
    HeldCall(const HeldCall &) = delete;
    HeldCall &operator=(const HeldCall &) = delete;
    // Leaves null behind so that the destructor does not release the invocation again. A second
    // take() returns null, so a call is answered once.
    GDBusMethodInvocation *take() { return std::exchange(invocation, nullptr); }

    GDBusMethodInvocation *invocation;
    GVariant *arguments;
};

} // namespace

// GDBus asks the interface an object was registered with. Properties come as
// calls too (the table has no getter or setter), so that they wait their turn.
void MprisService::onCall(GDBusConnection *, const gchar *, const gchar *, const gchar *interface,
                          const gchar *method, GVariant *arguments,
                          GDBusMethodInvocation *invocation, gpointer registered)
{
    auto *target = static_cast<Registered *>(registered);
    // Owned by this function and the queued closure together: a refused call can still be answered
    // below, and a closure dropped unrun gives the invocation back.
    auto held = std::make_shared<HeldCall>(invocation, arguments);
    const bool properties = g_str_equal(interface, PropertiesInterface);
    // Copied, because `method` is GDBus's string and may be gone when the queued call runs.
    std::string name = method;
    MprisService *service = target->service;
    // The raw `service` and `target` pointers stay good because the queue is a member declared
    // after `interfaces` and `targets`, so it is destroyed before them.
    bool queued = service->calls.push([service, target, held, properties, name] {
        if (properties)
            service->answerProperties(*target, name.c_str(), held->arguments, held->take());
        else
            target->interface->call(name.c_str(), held->arguments, held->take());
    });
    if (!queued)
        g_dbus_method_invocation_return_dbus_error(
            held->take(), "org.freedesktop.DBus.Error.LimitsExceeded",
            "too many calls are waiting for the player; try again later");
}

// Get, GetAll and Set of one interface. GDBus has already checked that the
// property exists, may be read or written, and that a value set has its type.
void MprisService::answerProperties(Registered &target, const gchar *method, GVariant *arguments,
                                    GDBusMethodInvocation *invocation)
{
    MprisInterface &interface = *target.interface;
    if (g_str_equal(method, "Get")) {
        const gchar *property = nullptr;
        // "&s" borrows the string from `arguments`, so `property` is not freed and lasts as long
        // as the held call. The interface name is skipped, since `target` already settles it.
        g_variant_get(arguments, "(&s&s)", nullptr, &property);
        if (GVariant *value = interface.property(property))
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
        else
            g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR,
                                                  G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s",
                                                  property);
    } else if (g_str_equal(method, "GetAll")) {
        GVariantBuilder all;
        g_variant_builder_init(&all, G_VARIANT_TYPE_VARDICT);
        // The array ends in null, and is itself null for an interface without properties. A
        // property that yields no value is left out rather than failing the whole answer.
        for (GDBusPropertyInfo **info = target.info->properties; info && *info; ++info)
            if ((*info)->flags & G_DBUS_PROPERTY_INFO_FLAGS_READABLE)
                if (GVariant *value = interface.property((*info)->name))
                    g_variant_builder_add(&all, "{sv}", (*info)->name, value);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(a{sv})", &all));
    } else if (g_str_equal(method, "Set")) {
        const gchar *property = nullptr;
        GVariant *value = nullptr;
        // Unlike the borrowed name, `value` comes with its own reference, released below after the
        // answer.
        g_variant_get(arguments, "(&s&sv)", nullptr, &property, &value);
        GError *error = nullptr;
        // An implementation that returns false must have set `error`, because the answer takes
        // ownership of it.
        if (interface.setProperty(property, value, &error))
            g_dbus_method_invocation_return_value(invocation, nullptr);
        else
            g_dbus_method_invocation_take_error(invocation, error);
        g_variant_unref(value);
    } else {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                              "no method %s", method);
    }
}

MprisService::MprisService(Player &player, int session, const std::string &playlistFolder,
                           std::function<void()> quit)
    : player(player), busName(busNameOf(session))
{
    interfaces.push_back(std::make_unique<RootInterface>(std::move(quit)));
    interfaces.push_back(std::make_unique<PlayerInterface>(player));
    interfaces.push_back(std::make_unique<PlaylistsInterface>(player, playlistFolder));
    // Index i means the same interface in all three vectors. They get their final size before
    // publish hands out &targets[i]; a later resize could move the elements under GDBus.
    announcedValues.resize(interfaces.size());
    targets.resize(interfaces.size());

    // GLib would otherwise look for a bus elsewhere, or start one for the display.
    const char *address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    // Returning here leaves `joining`, `connection` and `nameOwner` empty, which the destructor
    // checks before undoing a step.
    if (!address || !*address || !g_dbus_is_name(busName.c_str()))
        return;
    joining = g_cancellable_new();
    // Returns at once; onBus gets the result later from the main loop.
    g_bus_get(G_BUS_TYPE_SESSION, joining, &MprisService::onBus, this);
}

MprisService::~MprisService()
{
    player.removeObserver(this);
    // `joining` is kept after the bus is reached; cancelling a finished join has no effect.
    if (joining) {
        g_cancellable_cancel(joining);
        g_object_unref(joining);
    }
    if (nameOwner)
        g_bus_unown_name(nameOwner);
    if (connection) {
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
    // `self` is touched only when a bus came back, because after a cancelled join it points to a
    // destroyed service.
    static_cast<MprisService *>(self)->publish(bus);
}

void MprisService::publish(GDBusConnection *bus)
{
    // Keeps the reference that g_bus_get_finish returned; the destructor releases it.
    connection = bus;
    // The player plays on when the desktop's bus goes.
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    description = g_dbus_node_info_new_for_xml(MprisIntrospection, nullptr);
    for (size_t i = 0; i < interfaces.size(); ++i) {
        MprisInterface &interface = *interfaces[i];
        GDBusInterfaceInfo *info = g_dbus_node_info_lookup_interface(description, interface.name());
        targets[i] = {this, &interface, info};
        GError *error = nullptr;
        static const GDBusInterfaceVTable dispatch = {&MprisService::onCall, nullptr, nullptr, {}};
        guint registration = g_dbus_connection_register_object(
            connection, ObjectPath, info, &dispatch, &targets[i], nullptr, &error);
        if (!registration) {
            g_printerr("tovel-player: no MPRIS %s: %s\n", interface.name(), error->message);
            g_error_free(error);
            // One interface that cannot be registered does not keep the others off the bus.
            continue;
        }
        registrations.push_back(registration);
        // Records the starting values silently, so the first playerChanged sends only what differs
        // from them.
        announce(interface, announcedValues[i], false);
    }
    // Comes after the connection and the recorded values, since playerChanged and playerJumped use
    // them without a check.
    player.addObserver(this);
    // Comes last, so a client that sees the name appear finds the objects already registered.
    nameOwner =
        g_bus_own_name_on_connection(connection, busName.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                     nullptr, &MprisService::onNameLost, this, nullptr);
}

// Not owned at once means another program has the name; it comes to us when that
// one lets it go.
void MprisService::onNameLost(GDBusConnection *bus, const gchar *name, gpointer)
{
    // A null or closed bus means the connection was lost, not that the name is taken.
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
        // Sinking turns the floating value into a reference that Variant can own. Names in
        // announced() must be ones that property() answers.
        Variant value(g_variant_ref_sink(interface.property(property)));
        // The first lookup creates an empty entry, so a property not seen before counts as
        // changed.
        Variant &known = last[property];
        if (known && g_variant_equal(known.get(), value.get()))
            continue;
        g_variant_builder_add(&changed, "{sv}", property, value.get());
        known = std::move(value);
        anything = true;
    }
    // Ended even when nothing changed, as this releases the builder. The floating result is then
    // consumed by the signal or freed below.
    GVariant *changes = g_variant_builder_end(&changed);
    if (emit && anything) {
        // The list of invalidated properties is empty because changed values are sent in full.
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
    // Widened before multiplying: 3000000 ms is 3000000000 microseconds, more than a 32-bit int
    // holds.
    g_dbus_connection_emit_signal(connection, nullptr, ObjectPath, "org.mpris.MediaPlayer2.Player",
                                  "Seeked", g_variant_new("(x)", gint64(ms) * 1000), nullptr);
}
