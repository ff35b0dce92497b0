// What to tell the user when GStreamer lacks an element to play an entry: the
// element's description, the format, and the Debian package that brings it.
#ifndef TOVEL_PLAYER_MISSINGDECODER_H
#define TOVEL_PLAYER_MISSINGDECODER_H

#include <gst/gst.h>
#include <string>

// For a missing-plugin message, a sentence such as "no Windows Media Audio 8
// decoder (WMA); the Debian package gstreamer1.0-libav brings it"; empty for any
// other message.
std::string missingDecoderReport(GstMessage *message);

// The Debian package with the demuxer or decoder of these caps, empty when it is
// none of the formats the playlists list; also the format's name.
struct DecoderPackage
{
    const char *format = nullptr;
    const char *package = nullptr;
};
DecoderPackage decoderPackageFor(const GstCaps *caps);

#endif
