// Tovel's start and quit against the least programs that do the same, side by side
// on the X display in $DISPLAY, in one run (bench/startup/startup sets it up):
//  - exec until the first frame is on the display (the root window's pixels polled
//    until most of the screen shows the skin's background), against
//    bench_window_picture showing that background;
//  - exec until the first audio sample reaches the sink (a filesink writing into a
//    FIFO, whose first write is read here), against gst-launch-1.0 playing a track
//    of the same music folder into the same sink;
//  - F2 until tovel and its player have both ended, and whether the player saved
//    its state.
// Each build's tovel is measured in every round; a warm-up round is not counted;
// the figures are medians of the rounds.
//
//     bench_startup SOURCE_DIR WORK_DIR MUSIC_DIR TRACK [LABEL=]BUILD_DIR...
#include <QImage>
#include <QString>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int Rounds = 5;
constexpr int ScreenWidth = 240, ScreenHeight = 320;
// The share of the screen's pixels that must show the background: tovel's player
// screen draws its buttons, texts and bars over some of it, and the server's
// own root pattern matches almost none of it.
constexpr double FrameShare = 0.5;
constexpr int BoundMs = 10000;

double msSince(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

bool waitUntil(const std::function<bool()> &condition, int boundMs)
{
    const auto until = Clock::now() + std::chrono::milliseconds(boundMs);
    while (!condition()) {
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

// The median of the runs that got there (a failed one counts -1).
double median(std::vector<double> values)
{
    values.erase(std::remove(values.begin(), values.end(), -1.0), values.end());
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

long failures(const std::vector<double> &values)
{
    return std::count(values.begin(), values.end(), -1.0);
}

// Starts `argv` in folder `cwd` with extra environment entries, its output into `log`.
pid_t spawn(const std::vector<std::string> &argv, const std::vector<std::string> &env,
            const std::string &cwd, const std::string &log)
{
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        for (const std::string &e : env)
            putenv(const_cast<char *>(e.c_str()));
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            close(out);
        }
        if (chdir(cwd.c_str()) != 0)
            _exit(126);
        execvp(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Whether process `pid` has ended: reaped here when it is our child, else gone or
// a zombie left for its new parent.
bool ended(pid_t pid)
{
    int status = 0;
    const pid_t reaped = waitpid(pid, &status, WNOHANG);
    if (reaped == pid || (reaped < 0 && errno != ECHILD))
        return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const size_t close = line.rfind(')');
    return close == std::string::npos || line.compare(close + 2, 1, "Z") == 0;
}

void stop(pid_t pid)
{
    if (pid <= 0 || ended(pid))
        return;
    kill(pid, SIGTERM);
    if (!waitUntil([pid] { return ended(pid); }, 3000)) {
        kill(pid, SIGKILL);
        waitUntil([pid] { return ended(pid); }, 3000);
    }
}

// The root window's pixels against the skin's background.
class Screen
{
public:
    explicit Screen(const std::string &background)
    {
        const QImage image = QImage(QString::fromStdString(background))
                                 .convertToFormat(QImage::Format_RGB32)
                                 .copy(0, 0, ScreenWidth, ScreenHeight);
        for (int y = 0; y < ScreenHeight; ++y)
            for (int x = 0; x < ScreenWidth; ++x)
                expected.push_back(image.pixel(x, y) & 0xffffff);
        connection = xcb_connect(nullptr, nullptr);
        if (!xcb_connection_has_error(connection))
            root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    }
    ~Screen() { xcb_disconnect(connection); }
    bool usable() const { return root != 0 && expected.size() == ScreenWidth * ScreenHeight; }
    // The share of the screen that shows the background now.
    double backgroundShare()
    {
        xcb_get_image_cookie_t cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root,
                                                      0, 0, ScreenWidth, ScreenHeight, ~0u);
        xcb_get_image_reply_t *reply = xcb_get_image_reply(connection, cookie, nullptr);
        if (!reply)
            return 0;
        size_t same = 0;
        // A 24-bit screen hands out 32 bits a pixel, blue first.
        if (reply->depth == 24 && xcb_get_image_data_length(reply) >= int(expected.size() * 4)) {
            const uint8_t *data = xcb_get_image_data(reply);
            for (size_t i = 0; i < expected.size(); ++i) {
                uint32_t pixel;
                std::memcpy(&pixel, data + i * 4, 4);
                same += (pixel & 0xffffff) == expected[i];
            }
        }
        std::free(reply);
        return double(same) / expected.size();
    }
    bool shown() { return backgroundShare() >= FrameShare; }

private:
    std::vector<uint32_t> expected;
    xcb_connection_t *connection = nullptr;
    xcb_window_t root = 0;
};

// Reads what a sink writes into a FIFO and notes when the first write since
// arm() arrives; drains the rest so that the writer never blocks.
class SoundWatch
{
public:
    explicit SoundWatch(std::string fifo) : path(std::move(fifo))
    {
        unlink(path.c_str());
        mkfifo(path.c_str(), 0600);
        reader = std::thread([this] { read(); });
    }
    ~SoundWatch()
    {
        // A writer's open and close end a reader that waits in open or read.
        stopping = true;
        const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            close(fd);
        reader.join();
        unlink(path.c_str());
    }
    void arm()
    {
        std::lock_guard<std::mutex> guard(lock);
        heardAt.reset();
        armed = true;
    }
    // The time from `since` to the first write, or -1 when none came in the bound.
    double msUntilSound(Clock::time_point since)
    {
        auto heard = [this] {
            std::lock_guard<std::mutex> guard(lock);
            return heardAt.has_value();
        };
        if (!waitUntil(heard, BoundMs))
            return -1;
        std::lock_guard<std::mutex> guard(lock);
        return std::chrono::duration<double, std::milli>(*heardAt - since).count();
    }
    const std::string path;

private:
    void read()
    {
        std::vector<char> buffer(65536);
        while (!stopping) {
            const int fd = open(path.c_str(), O_RDONLY); // waits for a writer
            while (fd >= 0 && ::read(fd, buffer.data(), buffer.size()) > 0) {
                std::lock_guard<std::mutex> guard(lock);
                if (armed && !heardAt) {
                    heardAt = Clock::now();
                    armed = false;
                }
            }
            if (fd >= 0)
                close(fd);
        }
    }
    std::thread reader;
    std::atomic<bool> stopping{false};
    std::mutex lock;
    bool armed = false;
    std::optional<Clock::time_point> heardAt;
};

std::string fifoSink(const std::string &fifo)
{
    return "audioconvert ! audio/x-raw,format=S16LE ! filesink sync=true buffer-mode=unbuffered "
           "location=" +
           fifo;
}

struct Build
{
    std::string label, bin;
    std::vector<double> frameMs, soundMs, quitMs;
    int saved = 0, quits = 0;
};

struct Bench
{
    std::string source, work, music, track;
    Screen *screen = nullptr;
    SoundWatch *sound = nullptr;
    int runs = 0;

    std::string log() const { return work + "/programs.log"; }

    // The screen back to the server's own pattern, as no program shows anything.
    bool cleared()
    {
        return waitUntil([this] { return !screen->shown(); }, BoundMs);
    }

    double pictureFrame()
    {
        if (!cleared())
            return -1;
        const auto start = Clock::now();
        const pid_t pid = spawn({TOVEL_PICTURE_BIN, background()}, {}, work, log());
        const bool shown = waitUntil([this] { return screen->shown(); }, BoundMs);
        const double ms = shown ? msSince(start) : -1;
        stop(pid);
        return ms;
    }

    double launchSound()
    {
        sound->arm();
        const auto start = Clock::now();
        const pid_t pid = spawn({"gst-launch-1.0", "-q", "playbin", "uri=file://" + track,
                                 "audio-sink=" + fifoSink(sound->path)},
                                {}, work, log());
        const double ms = sound->msUntilSound(start);
        stop(pid);
        return ms;
    }

    // A base folder as a launcher prepares it, fresh for each run, so that no run
    // resumes what an earlier one saved.
    std::string baseFolder()
    {
        const std::string base = work + "/base-" + std::to_string(runs++);
        fs::create_directories(base + "/.xmms/Skins");
        fs::create_directories(base + "/.xmms/Playlist");
        std::ofstream(base + "/.xmms/tovel-base");
        fs::copy(source + "/skins/default", base + "/.xmms/Skins/default",
                 fs::copy_options::recursive);
        std::ofstream(base + "/.xmms/config") << "[Winskin]\nCurrentSkin=default\n";
        return base;
    }

    // The player tovel started: the one running in this run's base folder.
    pid_t playerOf(const std::string &base)
    {
        for (const auto &entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::string comm;
            std::getline(std::ifstream(entry.path() / "comm"), comm);
            if (comm != "tovel-player" && comm != "xmms")
                continue;
            std::error_code error;
            if (fs::read_symlink(entry.path() / "cwd", error) == base)
                return std::stoi(name);
        }
        return -1;
    }

    void tovel(Build &build)
    {
        if (!cleared())
            return;
        const std::string base = baseFolder();
        const std::string state = base + "/.xmms/tovel-player.state";
        const char *path = std::getenv("PATH");
        sound->arm();
        const auto start = Clock::now();
        const pid_t pid =
            spawn({build.bin + "/tovel"},
                  {"PATH=" + build.bin + ":" + (path ? path : "/usr/bin:/bin"),
                   "TOVEL_MUSIC_DIR=" + music, "TOVEL_AUDIO_SINK=" + fifoSink(sound->path)},
                  base, log());
        const bool shown = waitUntil([this] { return screen->shown(); }, BoundMs);
        build.frameMs.push_back(shown ? msSince(start) : -1);
        build.soundMs.push_back(sound->msUntilSound(start));

        // Settled on the player screen, then F2.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        const pid_t player = playerOf(base);
        std::error_code ignored;
        fs::remove(state, ignored);
        if (player > 0 && !ended(pid)) {
            const auto quit = Clock::now();
            const pid_t key = spawn({"xdotool", "key", "F2"}, {}, work, log());
            const bool gone = waitUntil([&] { return ended(pid) && ended(player); }, BoundMs);
            build.quitMs.push_back(gone ? msSince(quit) : -1);
            build.quits++;
            build.saved += fs::exists(state);
            waitpid(key, nullptr, 0);
        }
        stop(pid);
        stop(player);
    }

    std::string background() const { return source + "/skins/default/bg_play.png"; }
};

// A median with the runs that failed, if any.
std::string figure(const std::vector<double> &values)
{
    const double ms = median(values);
    char text[64];
    if (ms < 0)
        return "none in time";
    std::snprintf(text, sizeof text, "%.1f ms", ms);
    if (const long failed = failures(values))
        std::snprintf(text + std::strlen(text), sizeof text - std::strlen(text),
                      " (%ld of %zu failed)", failed, values.size());
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: bench_startup SOURCE_DIR WORK_DIR MUSIC_DIR TRACK "
                             "[LABEL=]BUILD_DIR...\n");
        return 2;
    }
    Bench bench;
    bench.source = argv[1];
    bench.work = argv[2];
    bench.music = argv[3];
    bench.track = argv[4];
    std::vector<Build> builds;
    for (int i = 5; i < argc; ++i) {
        std::string arg = argv[i];
        const size_t equals = arg.find('=');
        Build build;
        build.label = equals == std::string::npos ? arg : arg.substr(0, equals);
        build.bin = (equals == std::string::npos ? arg : arg.substr(equals + 1)) + "/bin";
        builds.push_back(build);
    }
    signal(SIGPIPE, SIG_IGN);
    Screen screen(bench.background());
    if (!screen.usable()) {
        std::fprintf(stderr, "bench_startup: no display, or no background to look for\n");
        return 1;
    }
    SoundWatch sound(bench.work + "/sound.fifo");
    bench.screen = &screen;
    bench.sound = &sound;

    std::vector<double> pictureMs, launchMs;
    for (int round = 0; round <= Rounds; ++round) {
        const double picture = bench.pictureFrame();
        const double launch = bench.launchSound();
        if (round == 0) {
            // The warm-up: caches filled, then nothing counted.
            for (Build &build : builds) {
                Build warm = build;
                bench.tovel(warm);
            }
            continue;
        }
        pictureMs.push_back(picture);
        launchMs.push_back(launch);
        for (Build &build : builds)
            bench.tovel(build);
    }

    const double picture = median(pictureMs), launch = median(launchMs);
    std::printf("exec until the first frame on the display, medians of %d: a one-picture Qt "
                "program %s\n",
                Rounds, figure(pictureMs).c_str());
    for (const Build &build : builds)
        std::printf("  tovel (%s) %s: ratio %.2f (target <= 5)\n", build.label.c_str(),
                    figure(build.frameMs).c_str(), median(build.frameMs) / picture);
    std::printf("exec until the first audio sample, medians of %d: gst-launch-1.0 %s\n", Rounds,
                figure(launchMs).c_str());
    for (const Build &build : builds)
        std::printf("  tovel (%s) %s: ratio %.2f (target <= 3)\n", build.label.c_str(),
                    figure(build.soundMs).c_str(), median(build.soundMs) / launch);
    std::printf("F2 until tovel and its player are gone, medians of %d:\n", Rounds);
    for (const Build &build : builds)
        std::printf("  tovel (%s) %s (target <= 300 ms); the player's state saved in %d of %d\n",
                    build.label.c_str(), figure(build.quitMs).c_str(), build.saved, build.quits);
    return 0;
}
