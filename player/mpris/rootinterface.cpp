#include "rootinterface.h"

#include <gst/gst.h>

namespace {

// The formats the front end's playlists take in, and the .m3u lists themselves.
const char *const MimeTypes[] = {
    "audio/mpeg",  "audio/ogg",      "audio/x-vorbis+ogg", "audio/vorbis",    "audio/wav",
    "audio/x-wav", "audio/x-ms-wma", "audio/aac",          "audio/x-mpegurl",
};

// Streams the player can be given besides files, as far as GStreamer reads them.
const char *const StreamSchemes[] = {"http", "https"};

GVariant *strings(const std::vector<const char *> &values)
{
    return g_variant_new_strv(values.data(), gssize(values.size()));
}

} // namespace

std::vector<const char *> supportedUriSchemes()
{
    gst_init(nullptr, nullptr);
    std::vector<const char *> schemes = {"file"};
    for (const char *scheme : StreamSchemes)
        if (gst_uri_protocol_is_supported(GST_URI_SRC, scheme))
            schemes.push_back(scheme);
    return schemes;
}

void RootInterface::call(const gchar *method, GVariant *, GDBusMethodInvocation *invocation)
{
    g_dbus_method_invocation_return_value(invocation, nullptr);
    // With no window, Raise has nothing to do (CanRaise says so).
    if (g_str_equal(method, "Quit"))
        quit();
}

GVariant *RootInterface::property(const gchar *property)
{
    if (g_str_equal(property, "CanQuit"))
        return g_variant_new_boolean(TRUE);
    if (g_str_equal(property, "CanRaise") || g_str_equal(property, "HasTrackList"))
        return g_variant_new_boolean(FALSE);
    if (g_str_equal(property, "Identity"))
        return g_variant_new_string("Tovel");
    if (g_str_equal(property, "DesktopEntry"))
        return g_variant_new_string("tovel");
    if (g_str_equal(property, "SupportedUriSchemes"))
        return strings(supportedUriSchemes());
    if (g_str_equal(property, "SupportedMimeTypes"))
        return strings({std::begin(MimeTypes), std::end(MimeTypes)});
    return nullptr;
}
