// One interface of the MPRIS object: its methods and properties, in terms of the
// player's intents and state. The service puts it on the bus and announces the
// changes of its properties.
#ifndef TOVEL_PLAYER_MPRIS_MPRISINTERFACE_H
#define TOVEL_PLAYER_MPRIS_MPRISINTERFACE_H

#include <gio/gio.h>
#include <vector>

class MprisInterface
{
public:
    virtual ~MprisInterface() = default;

    virtual const char *name() const = 0;
    // Answers `invocation` with the method's value or an error. GDBus has already
    // checked the method's name and argument types against the introspection.
    virtual void call(const gchar *method, GVariant *arguments,
                      GDBusMethodInvocation *invocation) = 0;
    // A new floating value of a readable property.
    virtual GVariant *property(const gchar *property) = 0;
    // Sets a writable property, or returns false with `error` set.
    virtual bool setProperty(const gchar *property, GVariant *, GError **error)
    {
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY, "%s is read-only",
                    property);
        return false;
    }
    // The properties whose changes PropertiesChanged announces.
    virtual std::vector<const char *> announced() const = 0;
};

#endif
