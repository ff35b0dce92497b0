// Times the playlist generator against `find | sort` writing the same paths, on
// generated two-level music folders of two sizes, and prints the ratios.
#include "playlistgenerator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const int filesPerFolder = 100;

// Folders of `filesPerFolder` entries and as many loose entries in the root; one
// entry in ten is no track.
bool makeTree(const QString &root, int files)
{
    static const char *const extensions[] = {".mp3", ".ogg", ".wav", ".wma", ".aac",
                                             ".MP3", ".Ogg", ".mp3", ".ogg", ".jpg"};
    const int folders = files / filesPerFolder - 1;
    for (int folder = -1; folder < folders; ++folder) {
        const QString dir =
            folder < 0
                ? root
                : root + QStringLiteral("/%1 Artist %2").arg(QChar(u'A' + folder % 26)).arg(folder);
        if (!QDir().mkpath(dir))
            return false;
        for (int i = 0; i < filesPerFolder; ++i) {
            QFile file(dir + QStringLiteral("/%1 track %2%3")
                                 .arg(QChar(i % 2 ? u'a' + i % 26 : u'A' + i % 26))
                                 .arg(i)
                                 .arg(QLatin1String(extensions[i % 10])));
            if (!file.open(QIODevice::WriteOnly))
                return false;
        }
    }
    return true;
}

double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double timeFind(const QString &root, const QString &out)
{
    const QByteArray command =
        "find '" + QFile::encodeName(root) +
        "' -maxdepth 2 \\( -iname '*.mp3' -o -iname '*.ogg' -o -iname '*.wav' -o -iname "
        "'*.wma' -o -iname '*.aac' \\) | LC_ALL=C sort > '" +
        QFile::encodeName(out) + "'";
    QElapsedTimer timer;
    timer.start();
    if (std::system(command.constData()) != 0)
        std::fprintf(stderr, "find failed\n");
    return timer.nsecsElapsed() / 1e6;
}

// With `fresh`, the lists of the previous run are removed first (not timed), so that
// every list is written anew rather than found unchanged.
double timeGenerator(const QString &root, const QString &lists, bool fresh)
{
    if (fresh) {
        QDir(lists).removeRecursively();
        QDir().mkpath(lists);
    }
    PlaylistWork work;
    QElapsedTimer timer;
    timer.start();
    generatePlaylists(root, lists, work);
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    double previousPerFile = 0;
    for (const int files : {10000, 100000}) {
        QTemporaryDir base;
        const QString root = base.filePath(QStringLiteral("music"));
        const QString lists = base.filePath(QStringLiteral("Playlist"));
        if (!base.isValid() || !makeTree(root, files) || !QDir().mkpath(lists)) {
            std::fprintf(stderr, "cannot build the music folder\n");
            return 1;
        }
        const QString findOut = base.filePath(QStringLiteral("find.m3u"));
        timeFind(root, findOut); // warm the caches for both
        timeGenerator(root, lists, false);

        std::vector<double> baseline, generator, freshGenerator;
        for (int i = 0; i < repetitions; ++i) {
            baseline.push_back(timeFind(root, findOut));
            generator.push_back(timeGenerator(root, lists, false));
            freshGenerator.push_back(timeGenerator(root, lists, true));
        }
        const double b = medianOf(baseline), g = medianOf(generator), f = medianOf(freshGenerator);
        std::printf("%6d files in %d folders: find|sort %.1f ms; generator with the lists "
                    "unchanged %.1f ms, ratio %.2f; with every list new %.1f ms, ratio %.2f",
                    files, files / filesPerFolder - 1, b, g, g / b, f, f / b);
        const double perFile = g / files;
        if (previousPerFile > 0)
            std::printf("; cost per file (lists unchanged) x%.2f against the smaller tree",
                        perFile / previousPerFile);
        std::printf("\n");
        previousPerFile = perFile;
    }
    return 0;
}
