#include "musicscan.h"

#include "playerconfig.h"
#include "playlistgenerator.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// The ScanDepth a track needs: its folder levels below the root's sub-folders and
// that sub-folder itself; a loose track (in the root) is reached at any depth.
int depthNeeded(QByteArrayView pathBelowRoot)
{
    return std::max<int>(1, int(pathBelowRoot.count('/')));
}

} // namespace

int scanMusic(int argc, char **argv, const char *configPath, const char *folder)
{
    QCoreApplication app(argc, argv);
    const QString config = QString::fromLocal8Bit(configPath);
    const QString root = QString::fromLocal8Bit(folder);
    const int scanDepth = readScanDepth(config);

    // The generator itself, at the deepest scan, into lists nobody keeps: what it
    // takes in is what tovel takes in, and the deepest track tells which setting
    // would reach it.
    QTemporaryDir lists;
    if (!lists.isValid()) {
        std::fprintf(stderr, "tovel-skin: cannot make a temporary folder: %s\n",
                     qPrintable(lists.errorString()));
        return 2;
    }
    PlaylistWork work;
    LibraryScan scan;
    scan.depth = maxScanDepth;
    scan.trackTypes = readTrackTypes(config);
    generatePlaylists(root, lists.path(), work, scan);

    // Every line of the list of all tracks is the root, "/" and the path below it.
    QFile allTracks(lists.filePath(allTracksListName()));
    if (!allTracks.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "tovel-skin: cannot read the list of all tracks: %s\n",
                     qPrintable(allTracks.errorString()));
        return 2;
    }
    const qsizetype prefixLength = QFile::encodeName(root + QLatin1Char('/')).size();
    int reached = 0;
    int deepest = 0;
    while (!allTracks.atEnd()) {
        const QByteArray line = allTracks.readLine();
        const int needed = depthNeeded(QByteArrayView(line).sliced(prefixLength));
        if (needed <= scanDepth)
            ++reached;
        deepest = std::max(deepest, needed);
    }
    if (reached > 0) {
        std::printf("%d tracks within ScanDepth=%d\n", reached, scanDepth);
        return 0;
    }
    if (deepest > 0)
        std::fprintf(stderr,
                     "Note: the tracks in %s lie deeper than ScanDepth=%d reaches; set [Tovel] "
                     "ScanDepth=%d in %s\n",
                     folder, scanDepth, deepest, configPath);
    else
        std::fprintf(stderr, "Note: no tracks in %s or the %d folder levels below it.\n", folder,
                     maxScanDepth);
    return 1;
}
