// Short tracks made with gst-launch-1.0 the first time a test of this process asks
// for them.
#ifndef TOVEL_TESTS_PLAYER_TRACKS_H
#define TOVEL_TESTS_PLAYER_TRACKS_H

#include <string>
#include <vector>

struct Tracks
{
    std::string mp3;     // 1 s, 44.1 kHz stereo, CBR 128 kb/s, ID3 tags "Alpha" / "First"
    std::string ogg;     // 1 s, 44.1 kHz stereo, Vorbis tags "Бета" / "Вторая"
    std::string wav;     // 1 s, 44.1 kHz stereo, no tags, named "plain tone.wav"
    std::string longOgg; // 4 s, tags "Gamma" / "Long"
    std::string wma;     // 1 s, WMA 2 in ASF, no tags
    std::string aac;     // 1 s, AAC in ADTS, no tags
    std::string broken;  // "broken.mp3": text, no audio
};

// Fails the calling test (and returns empty paths) when gst-launch-1.0 fails.
const Tracks &tracks();

// Runs gst-launch-1.0 -q with the words of `pipeline`; true when it succeeded.
bool gstLaunch(std::vector<std::string> pipeline);

#endif
