// Times the playlist generator against `find | sort` writing the same paths, on
// generated two-level music folders of two sizes and on an Artist/Album folder
// scanned two levels deep, and prints the ratios. Then the peak resident size of
// each, run as a process of its own, on a folder of 100,000 tracks.
#include "playlistgenerator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const int filesPerFolder = 100;

// Folders of `filesPerFolder` entries and as many loose entries in the root; one
// entry in ten is no track, unless `onlyTracks`. With `albums`, those folders are album folders a
// level deeper, `albums` of them in each artist folder of the root.
bool makeTree(const QString &root, int files, int albums = 0, bool onlyTracks = false)
{
    static const char *const extensions[] = {".mp3", ".ogg", ".wav", ".wma", ".aac",
                                             ".MP3", ".Ogg", ".mp3", ".ogg", ".jpg"};
    const int folders = files / filesPerFolder - 1;
    for (int folder = -1; folder < folders; ++folder) {
        const int artist = albums > 0 ? folder / albums : folder;
        QString dir =
            folder < 0
                ? root
                : root + QStringLiteral("/%1 Artist %2").arg(QChar(u'A' + artist % 26)).arg(artist);
        if (albums > 0 && folder >= 0)
            dir += QStringLiteral("/%1 Album %2").arg(QChar(u'a' + folder % 26)).arg(folder);
        if (!QDir().mkpath(dir))
            return false;
        for (int i = 0; i < filesPerFolder; ++i) {
            QFile file(dir + QStringLiteral("/%1 track %2%3")
                                 .arg(QChar(i % 2 ? u'a' + i % 26 : u'A' + i % 26))
                                 .arg(i)
                                 .arg(QLatin1String(onlyTracks ? ".mp3" : extensions[i % 10])));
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

// The paths `find | sort` lists as the generator would, into `out`. `levels`:
// folder levels below the root, as the generator's scan depth.
QByteArray findCommand(const QString &root, const QString &out, int levels)
{
    return "find '" + QFile::encodeName(root) + "' -maxdepth " + QByteArray::number(levels + 1) +
           " \\( -iname '*.mp3' -o -iname '*.ogg' -o -iname '*.wav' -o -iname "
           "'*.wma' -o -iname '*.aac' \\) | LC_ALL=C sort > '" +
           QFile::encodeName(out) + "'";
}

double timeFind(const QString &root, const QString &out, int levels)
{
    const QByteArray command = findCommand(root, out, levels);
    QElapsedTimer timer;
    timer.start();
    if (std::system(command.constData()) != 0)
        std::fprintf(stderr, "find failed\n");
    return timer.nsecsElapsed() / 1e6;
}

// With `fresh`, the lists of the previous run are removed first (not timed), so that
// every list is written anew rather than found unchanged.
double timeGenerator(const QString &root, const QString &lists, bool fresh, int levels)
{
    if (fresh) {
        QDir(lists).removeRecursively();
        QDir().mkpath(lists);
    }
    PlaylistWork work;
    QElapsedTimer timer;
    timer.start();
    generatePlaylists(root, lists, work, levels);
    return timer.nsecsElapsed() / 1e6;
}

// The peak resident size a process reports counts the part before its exec, when
// it was a copy of the process that forked it: this one, grown by the timings. So
// each measured program is started by a fresh, small copy of this program
// (`--peak-of`), which prints the largest peak of the processes it waited for.
int reportPeakOf(char **argv)
{
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return 1;
    struct rusage usage = {};
    getrusage(RUSAGE_CHILDREN, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    return 0;
}

// Runs `arguments` through `--peak-of` and gives its peak resident size in KiB,
// or -1.
long peakOfProcess(const std::vector<QByteArray> &arguments)
{
    static const QByteArray self =
        QFile::encodeName(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    std::vector<char *> argv{const_cast<char *>(self.constData()), const_cast<char *>("--peak-of")};
    for (const QByteArray &argument : arguments)
        argv.push_back(const_cast<char *>(argument.constData()));
    argv.push_back(nullptr);
    int output[2];
    if (pipe(output) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        close(output[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(output[1]);
    char text[32] = {};
    size_t length = 0;
    for (ssize_t got; length < sizeof text - 1 &&
                      (got = read(output[0], text + length, sizeof text - 1 - length)) > 0;)
        length += size_t(got);
    close(output[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0 || length == 0)
        return -1;
    return std::atol(text);
}

// The generator's and `find | sort`'s peaks on a folder of 100,000 tracks, each the
// median of `repetitions` runs, every list written anew in each.
void comparePeaks(int repetitions)
{
    const int files = 100000;
    QTemporaryDir base;
    const QString root = base.filePath(QStringLiteral("music"));
    const QString lists = base.filePath(QStringLiteral("Playlist"));
    if (!base.isValid() || !makeTree(root, files, 0, true)) {
        std::fprintf(stderr, "cannot build the music folder\n");
        return;
    }
    const QString findOut = base.filePath(QStringLiteral("find.m3u"));
    std::vector<double> baseline, generator;
    for (int i = 0; i < repetitions; ++i) {
        baseline.push_back(double(peakOfProcess({"/bin/sh", "-c", findCommand(root, findOut, 1)})));
        QDir(lists).removeRecursively();
        QDir().mkpath(lists);
        generator.push_back(double(peakOfProcess(
            {"/proc/self/exe", "--generate", QFile::encodeName(root), QFile::encodeName(lists)})));
    }
    const double b = medianOf(baseline), g = medianOf(generator);
    if (b <= 0 || g <= 0) {
        std::fprintf(stderr, "a measured run failed\n");
        return;
    }
    std::printf("%6d tracks in %d folders, peak resident size: find|sort %.1f MiB; generator "
                "%.1f MiB, ratio %.2f\n",
                files, files / filesPerFolder - 1, b / 1024, g / 1024, g / b);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--peak-of") == 0)
        return reportPeakOf(argv + 2);
    // The generator alone, as comparePeaks runs it.
    if (argc == 4 && std::strcmp(argv[1], "--generate") == 0) {
        PlaylistWork work;
        generatePlaylists(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]), work, 1);
        return 0;
    }
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    double previousPerFile = 0;
    const struct
    {
        int files;
        int albums; // album folders per artist folder, whose tracks lie a level deeper
    } trees[] = {{10000, 0}, {100000, 0}, {10000, 10}};
    for (const auto &[files, albums] : trees) {
        const int levels = albums > 0 ? 2 : 1;
        QTemporaryDir base;
        const QString root = base.filePath(QStringLiteral("music"));
        const QString lists = base.filePath(QStringLiteral("Playlist"));
        if (!base.isValid() || !makeTree(root, files, albums) || !QDir().mkpath(lists)) {
            std::fprintf(stderr, "cannot build the music folder\n");
            return 1;
        }
        const QString findOut = base.filePath(QStringLiteral("find.m3u"));
        timeFind(root, findOut, levels); // warm the caches for both
        timeGenerator(root, lists, false, levels);

        std::vector<double> baseline, generator, freshGenerator;
        for (int i = 0; i < repetitions; ++i) {
            baseline.push_back(timeFind(root, findOut, levels));
            generator.push_back(timeGenerator(root, lists, false, levels));
            freshGenerator.push_back(timeGenerator(root, lists, true, levels));
        }
        const double b = medianOf(baseline), g = medianOf(generator), f = medianOf(freshGenerator);
        std::printf("%6d files in %d folders%s: find|sort %.1f ms; generator with the lists "
                    "unchanged %.1f ms, ratio %.2f; with every list new %.1f ms, ratio %.2f",
                    files, files / filesPerFolder - 1, albums > 0 ? " of albums, ScanDepth=2" : "",
                    b, g, g / b, f, f / b);
        const double perFile = g / files;
        if (previousPerFile > 0 && albums == 0)
            std::printf("; cost per file (lists unchanged) x%.2f against the smaller tree",
                        perFile / previousPerFile);
        std::printf("\n");
        previousPerFile = perFile;
    }
    comparePeaks(std::min(repetitions, 3));
    return 0;
}
