// Writes the .m3u playlists of a music folder: the loose tracks, one list per
// sub-folder and all tracks. Knows nothing of the window.
#ifndef TOVEL_LIBRARY_PLAYLISTGENERATOR_H
#define TOVEL_LIBRARY_PLAYLISTGENERATOR_H

#include <QString>
#include <QStringList>

// The music root: $TOVEL_MUSIC_DIR when set and not empty, else "/mmc/mmca1/MyMusic".
QString musicRoot();

// The generator's working lists; they keep their last contents afterwards.
struct PlaylistWork
{
    QStringList allTracks;
    QStringList folderTracks;
    QStringList musicFolders;
};

// Scans `root` and its direct sub-folders and writes the lists into `playlistDir`
// (which must exist; nothing is created when it does not). Every line is
// root + "/" + the track's path below the root. Reports nothing.
void generatePlaylists(const QString &root, const QString &playlistDir, PlaylistWork &work);

#endif
