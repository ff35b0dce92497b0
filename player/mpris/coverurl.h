// The cover of an entry as the desktop is given it: a file:// URI of the picture
// file in the entry's folder, or of the embedded picture written once into the
// user's cache, named by a hash of its bytes.
#ifndef TOVEL_PLAYER_MPRIS_COVERURL_H
#define TOVEL_PLAYER_MPRIS_COVERURL_H

#include <string>

// The folder of embedded covers: $XDG_CACHE_HOME/tovel/covers.
std::string coverCacheFolder();

// The URI of the cover of the local file `track`; empty when it has none, or the
// embedded one cannot be written to the cache.
std::string coverUrl(const std::string &track);

#endif
