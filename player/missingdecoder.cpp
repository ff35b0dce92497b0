#include "missingdecoder.h"

#include <cstring>
#include <gst/pbutils/missing-plugins.h>

namespace {

struct Row
{
    const char *media; // the caps' structure name
    int mpegVersion;   // for audio/mpeg only, else 0
    DecoderPackage found;
};

// The formats of the playlists' patterns (mp3 ogg wav wma aac), by their
// containers and codecs. WMA takes two packages: the ASF demuxer and the decoder.
const Row Rows[] = {
    {"audio/mpeg", 1, {"MP3", "gstreamer1.0-plugins-good"}},
    {"audio/mpeg", 2, {"AAC", "gstreamer1.0-libav"}},
    {"audio/mpeg", 4, {"AAC", "gstreamer1.0-libav"}},
    {"application/ogg", 0, {"Ogg", "gstreamer1.0-plugins-base"}},
    {"audio/x-vorbis", 0, {"Ogg Vorbis", "gstreamer1.0-plugins-base"}},
    {"audio/x-wav", 0, {"WAV", "gstreamer1.0-plugins-good"}},
    {"video/x-ms-asf", 0, {"WMA", "gstreamer1.0-plugins-ugly"}},
    {"audio/x-wma", 0, {"WMA", "gstreamer1.0-libav"}},
};

} // namespace

DecoderPackage decoderPackageFor(const GstCaps *caps)
{
    if (!caps || gst_caps_is_empty(caps) || gst_caps_is_any(caps))
        return {};
    const GstStructure *format = gst_caps_get_structure(caps, 0);
    int version = 0;
    gst_structure_get_int(format, "mpegversion", &version);
    for (const Row &row : Rows)
        if (gst_structure_has_name(format, row.media) &&
            (row.mpegVersion == 0 || row.mpegVersion == version))
            return row.found;
    return {};
}

std::string missingDecoderReport(GstMessage *message)
{
    if (!gst_is_missing_plugin_message(message))
        return {};
    gchar *description = gst_missing_plugin_message_get_description(message);
    std::string report = std::string("no ") + (description ? description : "element");
    g_free(description);
    // A missing decoder's or demuxer's message carries the caps it was wanted for.
    const GstStructure *details = gst_message_get_structure(message);
    const GstCaps *caps = nullptr;
    if (details && gst_structure_has_field_typed(details, "detail", GST_TYPE_CAPS))
        caps = gst_value_get_caps(gst_structure_get_value(details, "detail"));
    DecoderPackage package = decoderPackageFor(caps);
    if (package.package)
        report += std::string(" (") + package.format + "); the Debian package " + package.package +
                  " brings it";
    return report;
}
