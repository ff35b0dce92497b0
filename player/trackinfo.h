// What the tags and headers of one playlist entry say, read with TagLib.
#ifndef TOVEL_PLAYER_TRACKINFO_H
#define TOVEL_PLAYER_TRACKINFO_H

#include <string>

struct TrackInfo
{
    std::string title;  // UTF-8: "artist - title", else the file name without extension
    int lengthMs = -1;  // -1: not known (a stream, no regular file, or one TagLib cannot read)
    int bitrate = 0;    // bits per second, 0 when not known
    int sampleRate = 0; // Hz
    int channels = 0;
    // The tags on their own (UTF-8, empty when missing), for the desktop's players.
    std::string artistTag;
    std::string titleTag;
    std::string albumTag;
    unsigned trackNumber = 0; // 0 when the tags give none
};

// `location` is an absolute file name or a URI. Only a regular file is opened.
TrackInfo readTrackInfo(const std::string &location);

// The title shown when the tags give none: the last path element without extension.
std::string titleFromName(const std::string &location);

#endif
