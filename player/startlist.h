// Where the daemon's playlist comes from when its command line names nothing: its
// saved list, or the front end's generated list that list was a copy of, read
// afresh so that new tracks are in it, else the front end's all-tracks list.
#ifndef TOVEL_PLAYER_STARTLIST_H
#define TOVEL_PLAYER_STARTLIST_H

#include "playlist.h"
#include "savedstate.h"

#include <string>

struct PlayerFiles
{
    std::string folder;         // $HOME/.xmms
    std::string playlist;       // the playlist saved at quit
    std::string state;          // entry, time played and settings saved at quit
    std::string generatedLists; // the folder the front end writes its lists into
    std::string allTracks;      // the list of all tracks, written at every start
};

// `home` is absolute.
PlayerFiles playerFilesUnder(const std::string &home);

// Fills the empty `playlist` and returns whether to resume at `state`'s entry and
// time. A saved list copied from a generated list is replaced by that list as it
// is now, and `state` then names the saved entry's place in it (the first entry,
// from its start, when it is gone).
bool loadStartingList(const PlayerFiles &files, SavedState &state, Playlist &playlist);

#endif
