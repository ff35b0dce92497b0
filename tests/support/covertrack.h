// MP3 files with a cover in their tags, made at test time.
#ifndef TOVEL_TESTS_COVERTRACK_H
#define TOVEL_TESTS_COVERTRACK_H

#include <string>

// A short MP3 of silent frames (MPEG-1 layer III, 128 kb/s, 44.1 kHz) and no tags.
bool writeSilentMp3(const std::string &path);

// Adds an ID3v2 tag holding `picture` as the front cover (of MIME type `mime`) and,
// when not 0, the track number to the MP3 at `path`.
bool tagMp3(const std::string &path, const std::string &picture, const char *mime,
            unsigned trackNumber = 0);

#endif
