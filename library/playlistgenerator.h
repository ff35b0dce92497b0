// Writes the .m3u playlists of a music folder: the loose tracks, one list per
// sub-folder and all tracks. Knows nothing of the window.
#ifndef TOVEL_LIBRARY_PLAYLISTGENERATOR_H
#define TOVEL_LIBRARY_PLAYLISTGENERATOR_H

#include "playerconfig.h"

#include <QString>
#include <QStringList>

// The music root: $TOVEL_MUSIC_DIR when set and not empty, else "/mmc/mmca1/MyMusic".
QString musicRoot();

// The file names, in the playlist folder, of the list of the tracks directly in the
// root and of the list of all tracks; a sub-folder's list is named after it.
inline QString looseTracksListName()
{
    return QStringLiteral("Неназначенные треки.m3u");
}
inline QString allTracksListName()
{
    return QStringLiteral("Все треки.m3u");
}

// The generator's working lists; they keep their last contents afterwards.
struct PlaylistWork
{
    QStringList allTracks;    // paths below the root
    QStringList folderTracks; // paths below the last sub-folder of the root
    QStringList musicFolders; // names of the root's sub-folders
};

// Scans `root` and `scanDepth` levels of folders below it (1, the root's direct
// sub-folders, up to maxScanDepth; a value beyond that range is taken as its nearer
// end) and writes the lists into `playlistDir` (which must exist; nothing is created
// when it does not). The list of a sub-folder of the root holds the folder's own
// tracks, then those of each of its sub-folders in listing order, each followed by
// its own sub-folders' tracks, and so on. Every line is root + "/" + the track's
// path below the root. Reports nothing.
void generatePlaylists(const QString &root, const QString &playlistDir, PlaylistWork &work,
                       int scanDepth = defaultScanDepth);

#endif
