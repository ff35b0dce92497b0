/*
 * Builds the player's file paths under a home folder, then fills the starting playlist from the
 * first source that loads, adjusting `state` where a list read afresh may have moved the saved
 * entry.
 */
#include "startlist.h"

#include <glib.h>

namespace {

std::string joined(const std::string &folder, const char *name)
{
    gchar *path = g_build_filename(folder.c_str(), name, nullptr);
    std::string result = path;
    g_free(path);
    return result;
}

bool isGeneratedList(const PlayerFiles &files, const std::string &list)
{
    if (list.empty())
        return false;
    gchar *folder = g_path_get_dirname(list.c_str());
    // Compares text, and only the direct parent counts: a list in a sub-folder of generatedLists
    // is not a generated one.
    bool generated = files.generatedLists == folder;
    g_free(folder);
    return generated;
}

} // namespace

PlayerFiles playerFilesUnder(const std::string &home)
{
    PlayerFiles files;
    gchar *folder = g_canonicalize_filename(".xmms", home.c_str());
    files.folder = folder;
    g_free(folder);
    files.playlist = joined(files.folder, "tovel-player.m3u");
    files.state = joined(files.folder, "tovel-player.state");
    files.generatedLists = joined(files.folder, "Playlist");
    files.allTracks = joined(files.generatedLists, "Все треки.m3u");
    return files;
}

bool loadStartingList(const PlayerFiles &files, SavedState &state, Playlist &playlist)
{
    // When the generated list fails to load, this block has not changed `state`, so the saved copy
    // below keeps the old position.
    if (isGeneratedList(files, state.source) && playlist.addM3u(state.source)) {
        int found = playlist.find(state.entry);
        state.position = found >= 0 ? found : 0;
        state.timeMs = found >= 0 ? state.timeMs : 0;
        return true;
    }
    if (playlist.addM3u(files.playlist) && playlist.size() > 0) {
        // Still the copy of the list it was, which may come back.
        playlist.setSource(state.source);
        return true;
    }
    // Also reached when the saved list loads but is empty; `state` keeps values that may not fit
    // this list.
    playlist.clear();
    playlist.addM3u(files.allTracks);
    return false;
}
