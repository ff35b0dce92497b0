// Where the cover picture of a track comes from: a picture embedded in its tags,
// else a cover file in its folder. Plain C++ on TagLib, shared by the front end and
// the player daemon, so that both show the same cover for an entry.
#ifndef TOVEL_LIBRARY_COVERART_H
#define TOVEL_LIBRARY_COVERART_H

#include <cstddef>
#include <string>

// The largest cover, in bytes of its file or of its tag, that is read at all.
inline constexpr std::size_t coverMaxBytes = 20u << 20;

struct CoverArt
{
    enum Source { None, Embedded, FolderFile };
    Source source = None;
    std::string bytes; // Embedded: the picture's bytes as the tag holds them
    std::string file;  // FolderFile: the picture file in the track's folder
    // A source that was found but not taken, being larger than coverMaxBytes: where
    // it is and its size in bytes, for one warning.
    std::string skipped;
    std::size_t skippedBytes = 0;
};

// The first base names and extensions of a folder's cover file, in the order they
// are preferred; letters in either case match.
inline constexpr const char *coverFileNames[] = {"cover", "folder", "front"};
inline constexpr const char *coverFileExtensions[] = {"jpg", "jpeg", "png"};

// The picture embedded in the tags of the regular file `track` (the front cover if
// several are), else empty. `size` gets its length in bytes even when it is larger
// than `limit` and so not returned.
std::string embeddedCover(const std::string &track, std::size_t limit, std::size_t *size = nullptr);

// The cover file in `folder` by coverFileNames and coverFileExtensions, a regular
// file; empty when there is none.
std::string folderCover(const std::string &folder);

// The cover of `track`: embedded, else the folder's; one larger than coverMaxBytes
// is passed over for the next.
CoverArt findCover(const std::string &track);

#endif
