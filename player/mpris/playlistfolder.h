// The playlists the desktop sees: the .m3u files in the folder the front end writes
// its lists into, each known on the bus by an object path made from its file name,
// so that a path stays good for as long as the file is there.
#ifndef TOVEL_PLAYER_MPRIS_PLAYLISTFOLDER_H
#define TOVEL_PLAYER_MPRIS_PLAYLISTFOLDER_H

#include <glib.h>
#include <string>
#include <vector>

struct FolderPlaylist
{
    std::string path;    // the file, absolute
    std::string id;      // its object path
    std::string name;    // the file name without .m3u, in UTF-8
    gint64 modified = 0; // seconds since the epoch
};

// The .m3u files (regular files, any letter case in the suffix) in `folder` that are
// not empty, in no particular order; none when it cannot be read.
std::vector<FolderPlaylist> listPlaylists(const std::string &folder);

// The object path of the list in the file `fileName`.
std::string playlistIdOf(const std::string &fileName);

#endif
