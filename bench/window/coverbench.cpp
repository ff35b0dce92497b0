// The cover box's cost on the refresh cycle, with the shipped cover skin against a
// peer that answers at once. Entry changes of three kinds take turns in one run:
// a track with an embedded cover, a track without any cover (the skin's picture for
// no cover is drawn), and the same skin with its cover box taken away. For each it
// takes the main thread's CPU time of the tick that finds the change and of the tick
// after the cover arrived (its first draw); the finding, reading and scaling run on
// the cover thread and are not in either, so they are timed apart, as is the copy
// into a pixmap that the event loop makes between ticks. Prints medians and ratios
// against the tick without the box, then the memory held for covers: the pictures'
// bytes and the growth of the resident size over many changes between large covers.
#include "answeringpeer.h"
#include "baseline.h"
#include "benchfolder.h"
#include "covertrack.h"
#include "tovelplayer.h"
#include "xmmsctrl.h"

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QImage>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

double threadCpuMicroseconds(const std::function<void()> &work)
{
    timespec start{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    work();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    return double(end.tv_sec - start.tv_sec) * 1e6 + double(end.tv_nsec - start.tv_nsec) / 1e3;
}

long residentKiB()
{
    long pages = 0, resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A photograph-like picture: smooth shading with some detail, so that it compresses
// as covers do rather than to nothing.
QImage coverPicture(int side, int seed)
{
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const int detail = ((x * 7 + y * 13 + seed) * (x ^ y)) & 31;
            line[x] = qRgb((x * 255 / side + detail) & 255, (y * 255 / side + seed * 40) & 255,
                           ((x + y) * 127 / side + detail * 2) & 255);
        }
    }
    return image;
}

QByteArray jpegBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// An MP3 in `folder` whose tags hold `cover` (none when empty).
std::string track(const std::string &folder, const char *name, const QByteArray &cover)
{
    QDir().mkpath(QString::fromStdString(folder));
    const std::string path = folder + "/" + name;
    if (!writeSilentMp3(path) ||
        (!cover.isEmpty() && !tagMp3(path, cover.toStdString(), "image/jpeg"))) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    return path;
}

struct ChangeKind
{
    const char *name;
    bool box;
    std::vector<std::string> tracks; // taken in turn
    std::vector<double> changeTick, firstDrawTick, laterTick;
};

} // namespace

int main(int argc, char **argv)
{
    const std::string directory = enterBenchFolder();
    if (directory.empty())
        return 1;

    int failures = 0;
    {
        QApplication app(argc, argv);
        if (!prepareBaseDir("cover", TOVEL_COVER_SKIN_DIR)) {
            std::fprintf(stderr, "cannot prepare the base directory\n");
            return 1;
        }
        // Covers of the size shops and taggers embed, two so that each change is
        // another picture; large ones, at the largest size read, for the memory.
        const std::string music = directory + "/music";
        const std::string small1 = track(music + "/a", "1.mp3", jpegBytes(coverPicture(600, 1)));
        const std::string small2 = track(music + "/b", "2.mp3", jpegBytes(coverPicture(600, 2)));
        const std::string bare = track(music + "/c", "3.mp3", {});
        const std::string large1 = track(music + "/d", "4.mp3", jpegBytes(coverPicture(3000, 3)));
        const std::string large2 = track(music + "/e", "5.mp3", {});
        if (!coverPicture(3000, 4).save(QString::fromStdString(music + "/e/cover.jpg"), "JPEG",
                                        90)) {
            std::fprintf(stderr, "cannot write the folder cover\n");
            return 1;
        }

        TovelPlayer window;
        window.show();
        window.refreshTimer->stop();
        window.screen = PlayerScreen;
        volume = 50;
        const CoverBox skinBox = window.coverBox;
        if (!skinBox.shown() || window.noCoverPixmap.isNull()) {
            std::fprintf(stderr, "the cover skin has no cover box or no picture for none\n");
            return 1;
        }

        AnsweringPeer peer;
        peer.setValue(XMMS_CMD_GET_PLAYLIST_LENGTH, 12);
        peer.setValue(XMMS_CMD_GET_PLAYLIST_TIME, 245000);
        peer.setValue(XMMS_CMD_GET_OUTPUT_TIME, 61000);

        // An entry change as the tick meets it: the player answers with another file
        // and title, so that every kind of change draws a new title. With the box, the
        // cover is waited for as the event loop would between ticks; the wait is not
        // counted.
        int titles = 0, coversDelivered = 0;
        QMetaObject::Connection delivery;
        auto changeTo = [&](bool box, const std::string &file) {
            window.coverBox = box ? skinBox : CoverBox{};
            peer.setData(XMMS_CMD_GET_PLAYLIST_FILE, file + '\0');
            peer.setData(XMMS_CMD_GET_PLAYLIST_TITLE,
                         "Artist - Title number " + std::to_string(++titles) + '\0');
            play_position = -1;
            const int before = coversDelivered;
            const double change = threadCpuMicroseconds([&] { window.animate(); });
            if (box) {
                // Queued, so that it is counted after the window has taken the cover.
                if (window.coverWatcher && !delivery)
                    delivery = QObject::connect(
                        window.coverWatcher, &QFutureWatcherBase::finished, &app,
                        [&] { ++coversDelivered; }, Qt::QueuedConnection);
                const QDeadlineTimer deadline(60000);
                while (coversDelivered == before && !deadline.hasExpired())
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                if (window.coverTrack != QFile::decodeName(file.c_str()) ||
                    coversDelivered == before) {
                    std::fprintf(stderr, "the cover of %s never came\n", file.c_str());
                    std::exit(1);
                }
            }
            return change;
        };

        std::vector<ChangeKind> kinds = {
            {"embedded cover", true, {small1, small2}, {}, {}, {}},
            {"no cover", true, {bare}, {}, {}, {}},
            {"no cover box", false, {small1, small2}, {}, {}, {}},
        };
        const int changes = 300;
        for (int round = -5; round < changes; ++round) {
            for (ChangeKind &kind : kinds) {
                const std::string &file = kind.tracks[size_t(std::abs(round)) % kind.tracks.size()];
                const double change = changeTo(kind.box, file);
                const double firstDraw = threadCpuMicroseconds([&] { window.animate(); });
                const double later = threadCpuMicroseconds([&] { window.animate(); });
                if (round < 0)
                    continue; // warming up: plugins, fonts, the cover thread
                kind.changeTick.push_back(change);
                kind.firstDrawTick.push_back(firstDraw);
                kind.laterTick.push_back(later);
            }
        }
        changeTo(true, small1);
        if (window.coverPixmap.isNull()) {
            std::fprintf(stderr, "an embedded cover was not shown\n");
            failures = 1;
        }

        const ChangeKind &base = kinds[2];
        const double baseChange = median(base.changeTick);
        const double baseDraw = median(base.firstDrawTick);
        const double baseLater = median(base.laterTick);
        std::printf("cover: main-thread CPU per tick, median of %d entry changes each; in () "
                    "against the skin without its cover box\n",
                    changes);
        for (const ChangeKind &kind : kinds)
            std::printf("cover:   %-15s change tick %6.1f us (%.2f), first draw %6.1f us (%.2f), "
                        "the tick after %6.1f us (%.2f)\n",
                        kind.name, median(kind.changeTick), median(kind.changeTick) / baseChange,
                        median(kind.firstDrawTick), median(kind.firstDrawTick) / baseDraw,
                        median(kind.laterTick), median(kind.laterTick) / baseLater);
        std::printf("cover: embedded cover / no cover box: change tick %.2f, first draw %.2f "
                    "(target <= 1.2)\n",
                    median(kinds[0].changeTick) / baseChange,
                    median(kinds[0].firstDrawTick) / baseDraw);

        // Off the tick: the cover thread's work for one entry, timed here on this
        // thread, and the event loop's copy of its result into a pixmap.
        const QSize fit = coverFitBox(skinBox);
        std::vector<double> smallWork, largeWork, folderWork, toPixmap;
        CoverPicture picture;
        for (int i = 0; i < 15; ++i) {
            smallWork.push_back(threadCpuMicroseconds(
                [&] { picture = loadCoverPicture(QString::fromStdString(small1), fit); }));
            toPixmap.push_back(threadCpuMicroseconds(
                [&] { window.coverPixmap = QPixmap::fromImage(picture.image); }));
            if (i < 3) {
                largeWork.push_back(threadCpuMicroseconds(
                    [&] { loadCoverPicture(QString::fromStdString(large1), fit); }));
                folderWork.push_back(threadCpuMicroseconds(
                    [&] { loadCoverPicture(QString::fromStdString(large2), fit); }));
            }
        }
        std::printf("cover: off the tick: find, read and scale a 600x600 embedded cover %.1f ms, "
                    "a 3000x3000 embedded one %.1f ms, a 3000x3000 folder one %.1f ms; "
                    "to a pixmap %.1f us (%.2f of the no-box change tick)\n",
                    median(smallWork) / 1e3, median(largeWork) / 1e3, median(folderWork) / 1e3,
                    median(toPixmap), median(toPixmap) / baseChange);

        // What stays once the covers are shown: the scaled pictures and the resident
        // size after many changes between the largest covers read.
        const int largeChanges = 200;
        changeTo(true, large1);
        changeTo(true, large2);
        const long before = residentKiB();
        for (int i = 0; i < largeChanges; ++i) {
            changeTo(true, i % 2 ? large2 : large1);
            window.animate();
        }
        const long after = residentKiB();
        auto pixmapBytes = [](const QPixmap &p) {
            return qint64(p.width()) * p.height() * p.depth() / 8;
        };
        const qint64 held = pixmapBytes(window.coverPixmap) + pixmapBytes(window.noCoverPixmap) +
                            window.coverWatcher->result().image.sizeInBytes();
        std::printf("cover: held for covers: %lld bytes (the %dx%d cover as pixmap and as the "
                    "thread's result, the picture for none); %.2f of 2 MiB\n",
                    (long long)held, window.coverPixmap.width(), window.coverPixmap.height(),
                    double(held) / (2 << 20));
        std::printf("cover: resident size over %d changes between 3000x3000 covers: %+.2f MiB "
                    "(%.2f of the 2 MiB bound)\n",
                    largeChanges, double(after - before) / 1024, double(after - before) / 2048);
        if (window.coverPixmap.isNull()) {
            std::fprintf(stderr, "a large cover was not shown\n");
            failures = 1;
        }
    }
    QDir(QString::fromStdString(directory)).removeRecursively();
    return failures;
}
