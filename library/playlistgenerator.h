// Writes the .m3u playlists of a music folder: the loose tracks, one list per
// sub-folder and all tracks. Knows nothing of the window.
#ifndef TOVEL_LIBRARY_PLAYLISTGENERATOR_H
#define TOVEL_LIBRARY_PLAYLISTGENERATOR_H

#include "playerconfig.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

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

// What the generator found. The tracks themselves are in the lists it wrote.
struct PlaylistWork
{
    qsizetype trackCount = 0; // the lines of the list of all tracks
    QStringList folderTracks; // paths below the last sub-folder of the root
    QStringList musicFolders; // names of the root's sub-folders
};

// Which file names are tracks: wildcard patterns ("*.mp3"), matched regardless of
// letter case like QDir's name filters.
class TrackPatterns
{
public:
    explicit TrackPatterns(const QStringList &patterns);
    bool matches(const char *name, size_t length) const;

private:
    std::vector<std::string> m_suffixes;  // of the patterns "*" + suffix
    std::vector<std::string> m_wildcards; // every other pattern
};

// The phone's five track patterns.
inline QStringList phoneTrackTypes()
{
    return {QStringLiteral("*.mp3"), QStringLiteral("*.ogg"), QStringLiteral("*.wav"),
            QStringLiteral("*.wma"), QStringLiteral("*.aac")};
}

// What a scan takes in and what it writes besides the specified lists.
struct LibraryScan
{
    // Folder levels below the root: 1, the root's direct sub-folders, up to
    // maxScanDepth; a value beyond that range is taken as its nearer end.
    int depth = defaultScanDepth;
    QStringList trackTypes = phoneTrackTypes();
    // Where the album lists go; empty, none are written. See albumListsFolder().
    QString albumListDir;
};

// Scans `root` and `scan.depth` levels of folders below it and writes the lists into
// `playlistDir` (which must exist; nothing is created when it does not). The list
// of a sub-folder of the root holds the folder's own tracks, then those of each of
// its sub-folders in listing order, each followed by its own sub-folders' tracks,
// and so on. Every line is root + "/" + the track's path below the root. At depth 1
// a link counts as what it leads to, as a one-level listing takes it; deeper, a link
// back to a folder on the way from the root, or one above those, is not followed.
//
// With `scan.albumListDir`, every folder below a sub-folder of the root that
// directly holds tracks (an album) also gets a list of those tracks in track order
// (numbers in names by their value), in albumListDir/<sub-folder>/ and named after
// the album's path below the sub-folder, its folders joined by " - ". The folder
// and the sub-folders' folders are made when missing, and album lists that were not
// written by this run (of albums gone since) are removed from them. Reports
// nothing.
void generatePlaylists(const QString &root, const QString &playlistDir, PlaylistWork &work,
                       const LibraryScan &scan);
void generatePlaylists(const QString &root, const QString &playlistDir, PlaylistWork &work,
                       int scanDepth = defaultScanDepth);

// The folder of the album lists beside the playlist folder `playlistDir`: the
// specified lists' folder never holds one, so no name can clash with theirs.
QString albumListsFolder(const QString &playlistDir);

// What a scan of `root` with `scan`'s track types would reach at any depth: the
// shallowest and the deepest folder level that holds a track (0 the root itself,
// 1 its sub-folders, ...), up to maxScanDepth; both -1 when none does. A scan
// reaches every track with depth max(1, deepest) and some with max(1, shallowest).
struct ScanReach
{
    int shallowest = -1;
    int deepest = -1;
};
ScanReach scanReach(const QString &root, const QStringList &trackTypes);

// When `scan` takes in no track of `root`: one line that names the folder, the depth
// scanned and the key of the config at `configPath` that would reach further
// ("ScanDepth" when tracks lie deeper, "TrackTypes" when files of another audio type
// are there), for stderr.
QString noTracksAdvice(const QString &root, const LibraryScan &scan, const QString &configPath);

#endif
