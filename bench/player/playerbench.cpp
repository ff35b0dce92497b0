// tovel-player against baselines measured in the same run:
//  - CPU seconds per minute of audio, played in real time into a clock-synchronised
//    null sink, against gst-launch-1.0 running the same playbin, filters, settings and
//    sink: at neutral settings (full volume, equalizer flat) also against decoding
//    alone; and at the front end's volume 50 with the equalizer on. Medians of three
//    rounds, each round running daemon and baselines side by side;
//  - peak memory against gst-launch's (MP3 through mpg123);
//  - conversations per second from several clients while it plays, against the bare
//    answering peer;
//  - time from exec to an answered is_running (median).
#include "answeringpeer.h"
#include "baseline.h"
#include "xmmsctrl.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <glib.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

std::string directory;
constexpr int AudioSeconds = 15;
constexpr int Rounds = 3;

struct Usage
{
    double cpuSeconds = 0;
    long peakKiB = 0;
};

// Starts `argv` with extra environment entries; returns the pid.
pid_t spawn(std::vector<std::string> argv, std::vector<std::string> extraEnv)
{
    std::vector<std::string> env = std::move(extraEnv);
    for (char **e = environ; *e; ++e)
        env.push_back(*e); // later duplicates lose: getenv finds the first
    std::vector<char *> args, envp;
    for (auto &a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    for (auto &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

Usage reap(pid_t pid)
{
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return {usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                usage.ru_stime.tv_usec / 1e6,
            usage.ru_maxrss};
}

bool run(std::vector<std::string> argv)
{
    pid_t pid = spawn(std::move(argv), {});
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

bool waitUntil(const std::function<bool()> &condition, int boundMs)
{
    auto until = Clock::now() + std::chrono::milliseconds(boundMs);
    while (!condition()) {
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Every daemon gets a fresh home, so that none resumes the settings an earlier one
// saved; they share one plugin registry.
std::vector<std::string> daemonEnv()
{
    static int homes = 0;
    std::string home = directory + "/home-" + std::to_string(homes++);
    std::filesystem::create_directory(home);
    return {"HOME=" + home, "TMPDIR=" + directory, "TOVEL_AUDIO_SINK=fakesink",
            "GST_REGISTRY=" + directory + "/registry.bin"};
}

pid_t startDaemon(int session, const std::vector<std::string> &files)
{
    std::vector<std::string> argv = {TOVEL_PLAYER_BIN, "--session", std::to_string(session)};
    argv.insert(argv.end(), files.begin(), files.end());
    return spawn(argv, daemonEnv());
}

// The daemon plays `file` to its end: at neutral settings, or at volume 50 with the
// equalizer on.
Usage daemonPlays(int session, const std::string &file, bool equalizer)
{
    pid_t pid = startDaemon(session, {file});
    waitUntil([&] { return xmms_remote_is_running(session) == 1; }, 5000);
    if (equalizer) {
        xmms_remote_set_volume(session, 50, 50);
        xmms_remote_toggle_eq_active(session);
        for (int band = 0; band < 10; ++band)
            xmms_remote_set_eq_band(session, band, band % 2 ? 6.0f : -6.0f);
    }
    xmms_remote_play(session);
    // Asked as seldom as a person would look, so that the figure is playback's.
    waitUntil(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
            return xmms_remote_is_playing(session) == 0;
        },
        (AudioSeconds + 30) * 1000);
    xmms_remote_quit(session);
    return reap(pid);
}

pid_t launchPlaybin(const std::string &file, bool equalizer)
{
    std::string filters = "audioconvert ! capsfilter caps=audio/x-raw,channels=2 ! "
                          "equalizer-10bands";
    for (int band = 0; equalizer && band < 10; ++band)
        filters += " band" + std::to_string(band) + "=" + (band % 2 ? "6.0" : "-6.0");
    filters += " ! audiopanorama method=simple ! volume volume=";
    filters += equalizer ? "0.5" : "1.0";
    return spawn({"gst-launch-1.0", "-q", "playbin", "uri=file://" + file, "flags=audio",
                  "audio-filter=" + filters, "audio-sink=fakesink sync=true"},
                 {"GST_PLUGIN_FEATURE_RANK=mpg123audiodec:MAX"});
}

pid_t launchDecodeOnly(const std::string &file)
{
    return spawn({"gst-launch-1.0", "-q", "filesrc", "location=" + file, "!", "decodebin", "!",
                  "fakesink", "sync=true"},
                 {"GST_PLUGIN_FEATURE_RANK=mpg123audiodec:MAX"});
}

double perMinute(double cpuSeconds)
{
    return cpuSeconds * 60.0 / AudioSeconds;
}

void playbackFigures(const std::string &file, const char *kind)
{
    for (bool equalizer : {false, true}) {
        std::vector<double> daemonCpu, launchCpu, decodeCpu, cpuRatio, decodeRatio, memoryRatio;
        for (int round = 0; round < Rounds; ++round) {
            pid_t launched = launchPlaybin(file, equalizer);
            pid_t decodeOnly = equalizer ? -1 : launchDecodeOnly(file);
            Usage daemon = daemonPlays(10, file, equalizer);
            Usage baseline = reap(launched);
            daemonCpu.push_back(daemon.cpuSeconds);
            launchCpu.push_back(baseline.cpuSeconds);
            cpuRatio.push_back(daemon.cpuSeconds / baseline.cpuSeconds);
            memoryRatio.push_back(double(daemon.peakKiB) / baseline.peakKiB);
            if (!equalizer) {
                Usage decoding = reap(decodeOnly);
                decodeCpu.push_back(decoding.cpuSeconds);
                decodeRatio.push_back(daemon.cpuSeconds / decoding.cpuSeconds);
            }
        }
        std::printf("%s, %s: daemon %.3f CPU s per minute of audio, gst-launch %.3f: ratio %.2f "
                    "(target <= 1.10); peak memory ratio %.2f (target <= 1.20)\n",
                    kind, equalizer ? "volume 50, equalizer on" : "neutral settings",
                    perMinute(median(daemonCpu)), perMinute(median(launchCpu)), median(cpuRatio),
                    median(memoryRatio));
        if (!equalizer)
            std::printf("%s, neutral settings against decoding alone (%.3f CPU s per minute): "
                        "ratio %.2f\n",
                        kind, perMinute(median(decodeCpu)), median(decodeRatio));
    }
}

// Conversations per second of `clients` threads asking the playlist position.
double conversationsPerSecond(int session, int clients, int each)
{
    std::vector<std::thread> threads;
    std::atomic<int> answered{0};
    auto start = Clock::now();
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&] {
            for (int i = 0; i < each; ++i)
                answered += xmms_remote_get_playlist_length(session) >= 0;
        });
    for (auto &t : threads)
        t.join();
    std::chrono::duration<double> spent = Clock::now() - start;
    return answered / spent.count();
}

void conversationFigures(const std::string &file)
{
    const int clients = 4, each = 2000;
    pid_t pid = startDaemon(20, {file});
    waitUntil([&] { return xmms_remote_is_running(20) == 1; }, 5000);
    xmms_remote_play(20);
    AnsweringPeer peer(21);
    conversationsPerSecond(20, clients, 200); // warm both
    conversationsPerSecond(21, clients, 200);
    double daemon = conversationsPerSecond(20, clients, each);
    double bare = conversationsPerSecond(21, clients, each);
    std::printf("conversations/s, %d clients: daemon while playing %.0f, answering peer %.0f: "
                "ratio %.2f (target <= 2)\n",
                clients, daemon, bare, bare / daemon);
    xmms_remote_quit(20);
    reap(pid);
}

void startupFigures()
{
    std::vector<double> ms;
    for (int i = 0; i < 15; ++i) {
        auto start = Clock::now();
        pid_t pid = startDaemon(30, {});
        waitUntil([] { return xmms_remote_is_running(30) == 1; }, 5000);
        std::chrono::duration<double, std::milli> spent = Clock::now() - start;
        ms.push_back(spent.count());
        xmms_remote_quit(30);
        reap(pid);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("exec to answered is_running: median %.1f ms (target < 200), slowest %.1f ms\n",
                ms[ms.size() / 2], ms.back());
}

} // namespace

int main()
{
    std::string pattern = std::filesystem::temp_directory_path().string() + "/tovel-bench-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return 1;
    directory = pattern;
    setenv("TMPDIR", directory.c_str(), 1); // before GLib first reads it
    signal(SIGPIPE, SIG_IGN);

    std::string mp3 = directory + "/tone.mp3", ogg = directory + "/tone.ogg";
    std::string tone = "num-buffers=" + std::to_string(AudioSeconds * 10);
    bool made = run({"gst-launch-1.0", "-q", "audiotestsrc", tone, "samplesperbuffer=4410", "!",
                     "audio/x-raw,rate=44100,channels=2", "!", "lamemp3enc", "!", "filesink",
                     "location=" + mp3}) &&
                run({"gst-launch-1.0", "-q", "audiotestsrc", tone, "samplesperbuffer=4410", "!",
                     "audio/x-raw,rate=44100,channels=2", "!", "audioconvert", "!", "vorbisenc",
                     "!", "oggmux", "!", "filesink", "location=" + ogg});
    if (!made) {
        std::fprintf(stderr, "gst-launch-1.0 could not make the test tracks\n");
        return 1;
    }
    startupFigures(); // also warms the plugin registry in our HOME
    conversationFigures(ogg);
    playbackFigures(mp3, "MP3");
    playbackFigures(ogg, "Ogg Vorbis");

    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return 0;
}
