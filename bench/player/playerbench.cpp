// tovel-player against baselines measured in the same run:
//  - CPU seconds per minute of audio, played in real time into a clock-synchronised
//    null sink, with ReplayGain in the chain and as two entries joined without a
//    gap, against a bare playbin with the same filters, settings and sink joining
//    the same two halves (this program run with --bare-playbin, as gst-launch-1.0
//    would run playbin if it could queue the next URI, its decoders handing on as
//    much at a time as the daemon's), and against gst-launch-1.0 playing the audio
//    as one file: at neutral settings (full volume, equalizer flat) also against
//    decoding alone, as gst-launch-1.0 decodes and with the decoder handing on as
//    much at a time as the daemon's; and at the front end's volume 50 with the
//    equalizer bent. Medians of three rounds, each round running daemon and
//    baselines side by side;
//  - peak memory against the bare playbin's (MP3 through mpg123);
//  - samples inserted where two WAV files join, as recorded (0 is gapless);
//  - time from the next command to the new entry's first sample at the sink,
//    against the same switch (READY, the new URI, PLAYING) of a bare playbin with
//    the same filters and sink, as gst-launch would run it;
//  - time from a volume command to the level's change at the sink, against a bare
//    playbin's own volume into the same sink;
//  - conversations per second from several clients while it plays, against the bare
//    answering peer in a process of its own, on a quiet machine and with every core
//    kept busy, and the CPU each spends on a conversation;
//  - wakeups and CPU while paused and while stopped (both should be none);
//  - CPU seconds per minute of audio for each type of file the music lists take in,
//    against MPD (Debian's mpd, where installed) playing the same file into its null
//    output in real time, side by side, run on a private configuration that listens
//    on a socket in the benchmark's folder only; and for AAC, each decoder Debian
//    offers in the daemon, so that the one it prefers is chosen by measurement;
//  - time from exec to an answered is_running (median);
//  - peak memory with a list of 100,000 tracks, and with a list that fills the
//    cap of names, against the same daemon with a list of one track.
#include "answeringpeer.h"
#include "baseline.h"
#include "decoderchunk.h"
#include "playlist.h"
#include "soak.h"
#include "xmmsctrl.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <glib.h>
#include <gst/gst.h>
#include <mutex>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// The daemons, one at a time, share one home, emptied of what the last one saved
// so that none resumes its settings, and one plugin registry. One home, as a
// user's: GStreamer keeps plugins that look for add-ons under the home (LADSPA,
// LV2, frei0r) valid in its registry only for the home they were looked at with,
// and with a new home at every start each daemon ran the plugin scanner again and
// rewrote the registry, a cost no user's player pays.
std::vector<std::string> daemonEnv(const std::string &sink)
{
    const std::string home = directory + "/home";
    std::filesystem::remove_all(home + "/.xmms");
    std::filesystem::create_directory(home);
    return {"HOME=" + home, "TMPDIR=" + directory, "TOVEL_AUDIO_SINK=" + sink,
            "GST_REGISTRY=" + directory + "/registry.bin"};
}

pid_t startDaemon(int session, const std::vector<std::string> &files,
                  const std::string &sink = "fakesink",
                  const std::vector<std::string> &extraEnv = {})
{
    // TOVEL_BENCH_PLAYER measures another build of the daemon, for a comparison.
    const char *player = std::getenv("TOVEL_BENCH_PLAYER");
    std::vector<std::string> argv = {player && *player ? player : TOVEL_PLAYER_BIN, "--session",
                                     std::to_string(session)};
    argv.insert(argv.end(), files.begin(), files.end());
    std::vector<std::string> env = daemonEnv(sink);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    return spawn(argv, env);
}

// The daemon plays `files` to the end: at neutral settings, or at volume 50 with the
// equalizer (on from the start) bent.
Usage daemonPlays(int session, const std::vector<std::string> &files, bool equalizer)
{
    pid_t pid = startDaemon(session, files);
    waitUntil([&] { return xmms_remote_is_running(session) == 1; }, 5000);
    if (equalizer) {
        xmms_remote_set_volume(session, 50, 50);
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

// The daemon's filter chain as a description: the ReplayGain stage (a volume at 1
// for the untagged test tones), the equalizer, the balance and the volume.
std::string filterChain(bool equalizer)
{
    std::string filters = "capsfilter caps=audio/x-raw,channels=2 ! "
                          "volume volume=1.0 ! equalizer-10bands";
    for (int band = 0; equalizer && band < 10; ++band)
        filters += " band" + std::to_string(band) + "=" + (band % 2 ? "6.0" : "-6.0");
    filters += " ! audiopanorama method=simple ! volume volume=";
    filters += equalizer ? "0.5" : "1.0";
    return filters;
}

pid_t launchPlaybin(const std::string &file, bool equalizer)
{
    std::string filters = filterChain(equalizer);
    return spawn({"gst-launch-1.0", "-q", "playbin", "uri=file://" + file, "flags=audio",
                  "audio-filter=" + filters, "audio-sink=fakesink sync=true"},
                 {"GST_PLUGIN_FEATURE_RANK=mpg123audiodec:MAX"});
}

// The baseline that joins as the daemon does: this program, run as
// `bench_player --bare-playbin 0|1 FILE...` (1: the equalizer bent).
pid_t launchBarePlaybin(const std::vector<std::string> &files, bool equalizer)
{
    std::vector<std::string> argv = {"/proc/self/exe", "--bare-playbin", equalizer ? "1" : "0"};
    argv.insert(argv.end(), files.begin(), files.end());
    return spawn(argv, {"GST_PLUGIN_FEATURE_RANK=mpg123audiodec:MAX"});
}

void queueNext(GstElement *playbin, gpointer queue)
{
    auto *uris = static_cast<std::vector<std::string> *>(queue);
    if (!uris->empty()) {
        g_object_set(playbin, "uri", uris->front().c_str(), nullptr);
        uris->erase(uris->begin());
    }
}

int barePlaybin(bool equalizer, const std::vector<std::string> &files)
{
    gst_init(nullptr, nullptr);
    std::vector<std::string> uris;
    for (const std::string &file : files)
        uris.push_back("file://" + file);
    GstElement *playbin = gst_element_factory_make("playbin", nullptr);
    GstElement *filters =
        gst_parse_bin_from_description(filterChain(equalizer).c_str(), TRUE, nullptr);
    GstElement *sink = gst_parse_bin_from_description("fakesink sync=true", TRUE, nullptr);
    if (!playbin || !filters || !sink || uris.empty())
        return 1;
    g_object_set(playbin, "flags", 1 << 1, "audio-filter", filters, "audio-sink", sink, nullptr);
    g_signal_connect(playbin, "about-to-finish", G_CALLBACK(queueNext), &uris);
    chunkAudioDecoders(playbin);
    queueNext(playbin, &uris);
    gst_element_set_state(playbin, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(playbin);
    GstMessage *end = gst_bus_timed_pop_filtered(
        bus, GST_CLOCK_TIME_NONE, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    bool ended = GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS;
    gst_message_unref(end);
    gst_object_unref(bus);
    gst_element_set_state(playbin, GST_STATE_NULL);
    gst_object_unref(playbin);
    return ended ? 0 : 1;
}

pid_t launchDecodeOnly(const std::string &file)
{
    return spawn({"gst-launch-1.0", "-q", "filesrc", "location=" + file, "!", "decodebin", "!",
                  "fakesink", "sync=true"},
                 {"GST_PLUGIN_FEATURE_RANK=mpg123audiodec:MAX"});
}

// Decoding alone with the decoder handing on as much at a time as the daemon's:
// `decoding` names the parser or demuxer and the decoder decodebin would pick,
// since gst-launch-1.0 cannot reach into decodebin.
pid_t launchChunkedDecodeOnly(const std::string &file, const std::vector<std::string> &decoding)
{
    std::vector<std::string> argv = {"gst-launch-1.0", "-q", "filesrc", "location=" + file, "!"};
    argv.insert(argv.end(), decoding.begin(), decoding.end());
    argv.insert(argv.end(),
                {"min-latency=" + std::to_string(DecoderChunk), "!", "fakesink", "sync=true"});
    return spawn(argv, {});
}

double perMinute(double cpuSeconds)
{
    return cpuSeconds * 60.0 / AudioSeconds;
}

// `file` whole for the baselines, `halves` (of the same length together) for the
// daemon, which joins them without a gap; `decoding` as launchChunkedDecodeOnly
// takes it.
void playbackFigures(const std::string &file, const std::vector<std::string> &halves,
                     const std::vector<std::string> &decoding, const char *kind)
{
    for (bool equalizer : {false, true}) {
        std::vector<double> daemonCpu, bareCpu, launchCpu, decodeCpu, cpuRatio, launchRatio,
            decodeRatio, memoryRatio, chunkedCpu, chunkedRatio;
        for (int round = 0; round < Rounds; ++round) {
            pid_t bare = launchBarePlaybin(halves, equalizer);
            pid_t launched = launchPlaybin(file, equalizer);
            pid_t decodeOnly = equalizer ? -1 : launchDecodeOnly(file);
            pid_t chunkedOnly = equalizer ? -1 : launchChunkedDecodeOnly(file, decoding);
            Usage daemon = daemonPlays(10, halves, equalizer);
            Usage joining = reap(bare);
            Usage oneFile = reap(launched);
            daemonCpu.push_back(daemon.cpuSeconds);
            bareCpu.push_back(joining.cpuSeconds);
            launchCpu.push_back(oneFile.cpuSeconds);
            cpuRatio.push_back(daemon.cpuSeconds / joining.cpuSeconds);
            launchRatio.push_back(daemon.cpuSeconds / oneFile.cpuSeconds);
            memoryRatio.push_back(double(daemon.peakKiB) / joining.peakKiB);
            if (!equalizer) {
                Usage decoding = reap(decodeOnly);
                decodeCpu.push_back(decoding.cpuSeconds);
                decodeRatio.push_back(daemon.cpuSeconds / decoding.cpuSeconds);
                Usage chunked = reap(chunkedOnly);
                chunkedCpu.push_back(chunked.cpuSeconds);
                chunkedRatio.push_back(daemon.cpuSeconds / chunked.cpuSeconds);
            }
        }
        std::printf("%s, %s: daemon %.3f CPU s per minute of audio, bare playbin joining the "
                    "same halves %.3f: ratio %.2f (target <= 1.10); peak memory ratio %.2f "
                    "(target <= 1.20); gst-launch playing one file %.3f: ratio %.2f\n",
                    kind, equalizer ? "volume 50, equalizer bent" : "neutral settings",
                    perMinute(median(daemonCpu)), perMinute(median(bareCpu)), median(cpuRatio),
                    median(memoryRatio), perMinute(median(launchCpu)), median(launchRatio));
        if (!equalizer)
            std::printf("%s, neutral settings against decoding alone (%.3f CPU s per minute): "
                        "ratio %.2f (target <= 1.3); against decoding alone in the daemon's "
                        "buffer length (%.3f): ratio %.2f\n",
                        kind, perMinute(median(decodeCpu)), median(decodeRatio),
                        perMinute(median(chunkedCpu)), median(chunkedRatio));
    }
}

// Frames in a WAV file of 16-bit stereo: its data chunk's size over 4.
long wavFrames(const std::string &path)
{
    FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return -1;
    char header[12];
    long frames = -1;
    if (std::fread(header, 1, 12, file) == 12 && std::memcmp(header, "RIFF", 4) == 0) {
        char chunk[8];
        while (std::fread(chunk, 1, 8, file) == 8) {
            uint32_t size = 0;
            std::memcpy(&size, chunk + 4, 4);
            if (std::memcmp(chunk, "data", 4) == 0) {
                frames = long(size / 4);
                break;
            }
            std::fseek(file, long(size + (size & 1)), SEEK_CUR);
        }
    }
    std::fclose(file);
    return frames;
}

// The daemon records two WAV files played one after the other as fast as it can.
void joinFigures(const std::string &first, const std::string &second)
{
    std::string recorded = directory + "/joined.wav";
    pid_t pid = startDaemon(40, {first, second},
                            "audioconvert ! audio/x-raw,format=S16LE ! wavenc ! filesink "
                            "location=" +
                                recorded);
    waitUntil([] { return xmms_remote_is_running(40) == 1; }, 5000);
    xmms_remote_play(40);
    waitUntil([] { return xmms_remote_is_playing(40) == 0; }, 30000);
    xmms_remote_quit(40);
    reap(pid);
    std::printf("samples inserted where two WAV files join: %ld (target 0)\n",
                wavFrames(recorded) - wavFrames(first) - wavFrames(second));
}

// Reads what a sink writes into a FIFO as it plays, and notes when the first sample
// louder than the armed level arrives (by default the first that is not silence).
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
        int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            close(fd);
        reader.join();
        unlink(path.c_str());
    }
    // From now on, the next sample beyond `level` is what counts.
    void arm(int level = 0)
    {
        std::lock_guard<std::mutex> guard(lock);
        heard = false;
        armed = true;
        above = level;
    }
    // The time from `since` to the sound, or -1 when none came within 5 s.
    double millisecondsUntilSound(Clock::time_point since)
    {
        waitUntil(
            [&] {
                std::lock_guard<std::mutex> guard(lock);
                return heard;
            },
            5000);
        std::lock_guard<std::mutex> guard(lock);
        return heard ? std::chrono::duration<double, std::milli>(heardAt - since).count() : -1;
    }
    const std::string path;

private:
    // The sink closes and opens the FIFO again when its pipeline goes through NULL.
    void read()
    {
        std::vector<int16_t> samples(4096);
        while (!stopping) {
            int fd = open(path.c_str(), O_RDONLY); // waits for a writer
            ssize_t got;
            while (fd >= 0 && (got = ::read(fd, samples.data(), samples.size() * 2)) > 0) {
                std::lock_guard<std::mutex> guard(lock);
                bool sound = std::any_of(samples.begin(), samples.begin() + got / 2,
                                         [this](int16_t v) { return std::abs(v) > above; });
                if (sound && armed && !heard) {
                    heard = true;
                    armed = false;
                    heardAt = Clock::now();
                }
            }
            if (fd >= 0)
                close(fd);
        }
    }
    std::thread reader;
    std::atomic<bool> stopping{false};
    std::mutex lock;
    bool armed = false, heard = false;
    int above = 0;
    Clock::time_point heardAt;
};

std::string fifoSink(const std::string &fifo)
{
    // Unbuffered: filesink otherwise holds back 64 KiB, over a third of a second of
    // audio, before its first write.
    return "audioconvert ! audio/x-raw,format=S16LE ! filesink sync=true buffer-mode=unbuffered "
           "location=" +
           fifo;
}

// From silence to a tone by the next command, against a bare playbin making the
// same switch into the same sink.
void switchFigures(const std::string &silence, const std::string &tone)
{
    const int switches = 5;
    std::vector<double> daemonMs, bareMs;
    {
        SoundWatch watch(directory + "/daemon.fifo");
        pid_t pid = startDaemon(50, {silence, tone}, fifoSink(watch.path));
        waitUntil([] { return xmms_remote_is_running(50) == 1; }, 5000);
        for (int i = 0; i < switches; ++i) {
            xmms_remote_set_playlist_pos(50, 0);
            xmms_remote_play(50);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            watch.arm();
            auto since = Clock::now();
            xmms_remote_playlist_next(50);
            daemonMs.push_back(watch.millisecondsUntilSound(since));
        }
        xmms_remote_quit(50);
        reap(pid);
    }
    {
        SoundWatch watch(directory + "/bare.fifo");
        GstElement *playbin = gst_element_factory_make("playbin", nullptr);
        GError *error = nullptr;
        GstElement *filters =
            gst_parse_bin_from_description(filterChain(false).c_str(), TRUE, &error);
        GstElement *sink =
            gst_parse_bin_from_description(fifoSink(watch.path).c_str(), TRUE, &error);
        g_object_set(playbin, "flags", 1 << 1, "audio-filter", filters, "audio-sink", sink,
                     nullptr);
        std::string silenceUri = "file://" + silence, toneUri = "file://" + tone;
        for (int i = 0; i < switches; ++i) {
            gst_element_set_state(playbin, GST_STATE_READY);
            g_object_set(playbin, "uri", silenceUri.c_str(), nullptr);
            gst_element_set_state(playbin, GST_STATE_PLAYING);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            watch.arm();
            auto since = Clock::now();
            gst_element_set_state(playbin, GST_STATE_READY);
            g_object_set(playbin, "uri", toneUri.c_str(), nullptr);
            gst_element_set_state(playbin, GST_STATE_PLAYING);
            bareMs.push_back(watch.millisecondsUntilSound(since));
        }
        gst_element_set_state(playbin, GST_STATE_NULL);
        gst_object_unref(playbin);
    }
    std::printf("next command to the new entry's first sample: daemon %.1f ms, bare playbin "
                "%.1f ms (medians of %d): ratio %.2f\n",
                median(daemonMs), median(bareMs), switches, median(daemonMs) / median(bareMs));
}

// From silence to a tone by a volume change (0 to full) while playing, and from a
// quiet tone to a loud one by an equalizer band change, against a bare playbin's own
// volume making the first change into the same sink.
void volumeFigures(const std::string &tone)
{
    const int changes = 5;
    // The 440 Hz tone at 0.8 of full scale, all bands at -20 dB, peaks near 800;
    // the band around it raised to +12 dB brings it to full scale.
    const int toneBand = 4, loud = 10000;
    std::vector<double> daemonMs, bandMs, bareMs;
    {
        SoundWatch watch(directory + "/daemon-volume.fifo");
        pid_t pid = startDaemon(60, {tone}, fifoSink(watch.path));
        waitUntil([] { return xmms_remote_is_running(60) == 1; }, 5000);
        for (int i = 0; i < changes; ++i) {
            xmms_remote_set_volume(60, 0, 0);
            xmms_remote_set_playlist_pos(60, 0);
            xmms_remote_play(60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            watch.arm();
            auto since = Clock::now();
            xmms_remote_set_volume(60, 100, 100);
            daemonMs.push_back(watch.millisecondsUntilSound(since));
            xmms_remote_stop(60);
        }
        for (int i = 0; i < changes; ++i) {
            const float quiet[XMMS_EQ_BAND_COUNT] = {-20, -20, -20, -20, -20,
                                                     -20, -20, -20, -20, -20};
            xmms_remote_set_eq(60, 0, quiet);
            xmms_remote_set_playlist_pos(60, 0);
            xmms_remote_play(60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            watch.arm(loud);
            auto since = Clock::now();
            xmms_remote_set_eq_band(60, toneBand, 12);
            bandMs.push_back(watch.millisecondsUntilSound(since));
            xmms_remote_stop(60);
        }
        xmms_remote_quit(60);
        reap(pid);
    }
    {
        SoundWatch watch(directory + "/bare-volume.fifo");
        GstElement *playbin = gst_element_factory_make("playbin", nullptr);
        GstElement *sink =
            gst_parse_bin_from_description(fifoSink(watch.path).c_str(), TRUE, nullptr);
        // Audio with playbin's own software volume.
        g_object_set(playbin, "flags", (1 << 1) | (1 << 4), "audio-sink", sink, nullptr);
        chunkAudioDecoders(playbin);
        std::string uri = "file://" + tone;
        for (int i = 0; i < changes; ++i) {
            gst_element_set_state(playbin, GST_STATE_NULL);
            g_object_set(playbin, "uri", uri.c_str(), "volume", 0.0, nullptr);
            gst_element_set_state(playbin, GST_STATE_PLAYING);
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            watch.arm();
            auto since = Clock::now();
            g_object_set(playbin, "volume", 1.0, nullptr);
            bareMs.push_back(watch.millisecondsUntilSound(since));
        }
        gst_element_set_state(playbin, GST_STATE_NULL);
        gst_object_unref(playbin);
    }
    std::printf("volume command until the level changes: daemon %.1f ms, bare playbin's own "
                "volume %.1f ms (medians of %d): ratio %.2f (target at most 2)\n",
                median(daemonMs), median(bareMs), changes, median(daemonMs) / median(bareMs));
    std::printf("equalizer band change until heard: daemon %.1f ms, bare playbin's own volume "
                "%.1f ms (medians of %d): ratio %.2f (target at most 2)\n",
                median(bandMs), median(bareMs), changes, median(bandMs) / median(bareMs));
}

// Conversations per second of `clients` threads asking the playlist length.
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

// What the threads of process `pid` have used so far: CPU time and the times they
// were switched out (each wakeup of a sleeping thread ends in one).
struct ThreadsUse
{
    double cpuSeconds = 0;
    long switches = 0;
};

ThreadsUse threadsUse(pid_t pid)
{
    ThreadsUse use;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *folder = opendir(tasks.c_str());
    while (dirent *entry = folder ? readdir(folder) : nullptr) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string task = tasks + "/" + entry->d_name;
        std::ifstream schedstat(task + "/schedstat");
        double nanoseconds = 0;
        if (schedstat >> nanoseconds)
            use.cpuSeconds += nanoseconds / 1e9;
        std::ifstream status(task + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                use.switches += std::atol(line.c_str() + line.find(':') + 1);
    }
    if (folder)
        closedir(folder);
    return use;
}

// The bare answering peer in a process of its own, as the daemon is:
// `bench_player --answering-peer SESSION` answers until it is killed.
int answeringPeer(int session)
{
    AnsweringPeer peer(session);
    for (;;)
        pause();
}

// One round: the daemon's and the peer's conversations per second and CPU seconds
// per conversation, measured one after the other, the one first that `daemonFirst`
// says.
struct ConversationRound
{
    double daemonRate = 0, peerRate = 0, daemonCpu = 0, peerCpu = 0;
};

ConversationRound conversationRound(pid_t daemon, pid_t peer, bool daemonFirst)
{
    const int clients = 4, each = 1000;
    ConversationRound round;
    auto measure = [&](int session, pid_t pid, double *rate, double *cpu) {
        ThreadsUse before = threadsUse(pid);
        *rate = conversationsPerSecond(session, clients, each);
        *cpu = (threadsUse(pid).cpuSeconds - before.cpuSeconds) / (clients * each);
    };
    for (bool daemonTurn : {daemonFirst, !daemonFirst}) {
        if (daemonTurn)
            measure(20, daemon, &round.daemonRate, &round.daemonCpu);
        else
            measure(21, peer, &round.peerRate, &round.peerCpu);
    }
    return round;
}

void printConversations(const char *machine, const std::vector<ConversationRound> &rounds)
{
    std::vector<double> daemonRate, peerRate, ratio, daemonCpu, peerCpu, cpuRatio;
    for (const ConversationRound &r : rounds) {
        daemonRate.push_back(r.daemonRate);
        peerRate.push_back(r.peerRate);
        ratio.push_back(r.peerRate / r.daemonRate);
        daemonCpu.push_back(r.daemonCpu * 1e6);
        peerCpu.push_back(r.peerCpu * 1e6);
        cpuRatio.push_back(r.daemonCpu / r.peerCpu);
    }
    std::printf("conversations/s, 4 clients, %s: daemon while playing %.0f, answering peer %.0f: "
                "ratio %.2f (target <= 2); CPU per conversation: daemon %.1f us, peer %.1f us: "
                "ratio %.2f (medians of %zu rounds)\n",
                machine, median(daemonRate), median(peerRate), median(ratio), median(daemonCpu),
                median(peerCpu), median(cpuRatio), rounds.size());
}

void conversationFigures(const std::string &file)
{
    const int rounds = 7;
    pid_t daemon = startDaemon(20, {file});
    waitUntil([&] { return xmms_remote_is_running(20) == 1; }, 5000);
    xmms_remote_toggle_repeat(20); // playing however long the rounds take
    xmms_remote_play(20);
    pid_t peer = spawn({"/proc/self/exe", "--answering-peer", "21"}, {});
    waitUntil([&] { return xmms_remote_is_running(21) == 1; }, 5000);
    conversationsPerSecond(20, 4, 200); // warm both
    conversationsPerSecond(21, 4, 200);

    std::vector<ConversationRound> quiet;
    for (int round = 0; round < rounds; ++round)
        quiet.push_back(conversationRound(daemon, peer, round % 2 == 0));
    printConversations("quiet machine", quiet);

    // A busy machine: a spinning process on every core we may run on, beside both.
    cpu_set_t cores;
    CPU_ZERO(&cores);
    sched_getaffinity(0, sizeof cores, &cores);
    std::vector<pid_t> spinners;
    for (int core = 0; core < CPU_COUNT(&cores); ++core)
        spinners.push_back(spawn({"/proc/self/exe", "--spin"}, {}));
    std::vector<ConversationRound> busy;
    for (int round = 0; round < rounds; ++round)
        busy.push_back(conversationRound(daemon, peer, round % 2 == 0));
    for (pid_t spinner : spinners) {
        kill(spinner, SIGKILL);
        reap(spinner);
    }
    printConversations("every core busy", busy);

    kill(peer, SIGTERM);
    reap(peer);
    xmms_remote_quit(20);
    reap(daemon);
}

// Wakeups and CPU of the daemon's threads over five seconds while paused, then
// while stopped.
void idleFigures(const std::string &file)
{
    pid_t daemon = startDaemon(60, {file});
    waitUntil([] { return xmms_remote_is_running(60) == 1; }, 5000);
    xmms_remote_toggle_repeat(60);
    xmms_remote_play(60);
    waitUntil([] { return xmms_remote_get_output_time(60) > 500; }, 5000);
    const struct
    {
        const char *state;
        int (*enter)(int session);
    } states[] = {{"paused", xmms_remote_pause}, {"stopped", xmms_remote_stop}};
    for (const auto &[state, enter] : states) {
        enter(60);
        std::this_thread::sleep_for(std::chrono::seconds(1)); // settled
        const int seconds = 5;
        ThreadsUse before = threadsUse(daemon);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        ThreadsUse after = threadsUse(daemon);
        std::printf("%s: %.1f wakeups/s, %.3f ms CPU/s (target 0)\n", state,
                    double(after.switches - before.switches) / seconds,
                    (after.cpuSeconds - before.cpuSeconds) * 1000 / seconds);
    }
    xmms_remote_quit(60);
    reap(daemon);
}

// The daemon's peak memory over a life with `list`: started with it, playing its
// first entry, asked for the titles a screen shows, told to quit (and so saving
// the list).
long peakWithList(int session, const std::string &list)
{
    pid_t pid = startDaemon(session, {list});
    waitUntil([&] { return xmms_remote_is_running(session) == 1; }, 20000);
    xmms_remote_play(session);
    waitUntil([&] { return xmms_remote_get_output_time(session) > 500; }, 20000);
    for (int i = 0; i < 40; ++i)
        g_free(xmms_remote_get_playlist_title(session, i));
    xmms_remote_quit(session);
    return reap(pid).peakKiB;
}

void writeList(const std::string &path, const std::vector<std::string> &head, int count,
               const std::function<std::string(int)> &entry)
{
    std::ofstream out(path);
    for (const std::string &line : head)
        out << line << '\n';
    for (int i = 0; i < count; ++i)
        out << entry(i) << '\n';
}

void memoryFigures(const std::string &track)
{
    const std::string lists = directory + "/lists";
    std::filesystem::create_directory(lists);
    const std::string one = lists + "/one.m3u", library = lists + "/library.m3u",
                      cap = lists + "/cap.m3u";
    writeList(one, {track}, 0, nullptr);
    // A collection laid out Artist/Album/NN Title: 500 artists of 20 albums of 10.
    const int tracks = Playlist::MaxEntries;
    writeList(library, {track}, tracks - 1, [](int i) {
        const int album = i / 10, artist = album / 20;
        return directory + "/Music/Artist " + std::to_string(artist) + "/Album " +
               std::to_string(album % 20) + " of Artist " + std::to_string(artist) + "/" +
               std::to_string(i % 10 + 1) + " A Title of Some Length.ogg";
    });
    // Names of the longest length, twice as many as the cap takes (the list is read
    // no further than that).
    const size_t longest = Playlist::MaxLocationLength;
    const int names = int(2 * Playlist::MaxTotalLocationBytes / (longest + 1));
    writeList(cap, {track}, names - 1, [longest](int i) {
        std::string name = directory + "/long/" + std::to_string(i) + "-";
        return name + std::string(longest - name.size(), 'n');
    });

    std::vector<long> peakOne, peakLibrary, peakCap;
    for (int round = 0; round < Rounds; ++round) {
        peakOne.push_back(peakWithList(70, one));
        peakLibrary.push_back(peakWithList(71, library));
        peakCap.push_back(peakWithList(72, cap));
    }
    auto median = [](std::vector<long> values) {
        std::sort(values.begin(), values.end());
        return double(values[values.size() / 2]);
    };
    const double base = median(peakOne);
    std::printf("peak memory with one track: %.1f MiB\n", base / 1024);
    std::printf("peak memory with %d tracks: %.1f MiB, %.2f x one track's (target <= 1.3)\n",
                tracks, median(peakLibrary) / 1024, median(peakLibrary) / base);
    std::printf("peak memory with the cap of names filled (%zu MiB of names): %.1f MB, "
                "%.2f x one track's (target <= 64 MB)\n",
                Playlist::MaxTotalLocationBytes >> 20, median(peakCap) * 1024 / 1e6,
                median(peakCap) / base);
    std::filesystem::remove_all(lists);
}

// One request to MPD over its socket: the answer up to its "OK" line, or "" after
// an "ACK" (an error) or a closed connection.
std::string mpdRequest(int fd, const std::string &request)
{
    std::string sent = request + "\n";
    if (write(fd, sent.data(), sent.size()) != ssize_t(sent.size()))
        return "";
    std::string answer;
    char chunk[4096];
    for (;;) {
        if (answer == "OK\n" || answer.find("\nOK\n") != std::string::npos)
            return answer;
        if (answer.rfind("ACK", 0) == 0 || answer.find("\nACK") != std::string::npos)
            return "";
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got <= 0)
            return "";
        answer.append(chunk, size_t(got));
    }
}

int mpdConnect(const std::string &socketPath)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    char greeting[256];
    ssize_t got = read(fd, greeting, sizeof greeting);
    if (got < 3 || std::strncmp(greeting, "OK ", 3) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// MPD plays `name` (in `music`) to its end into its null output, in real time; its
// CPU from start to exit, as the daemon's is counted. -1 when it could not play it.
double mpdPlays(const std::string &music, const std::string &name)
{
    static int runs = 0;
    const std::string home = directory + "/mpd-" + std::to_string(runs++);
    std::filesystem::create_directory(home);
    const std::string socketPath = home + "/socket", config = home + "/mpd.conf";
    std::ofstream(config) << "music_directory \"" << music << "\"\n"
                          << "db_file \"" << home << "/database\"\n"
                          << "bind_to_address \"" << socketPath << "\"\n"
                          << "audio_output {\n    type \"null\"\n    name \"null\"\n"
                          << "    mixer_type \"none\"\n    sync \"yes\"\n}\n";
    pid_t pid = spawn({"mpd", "--no-daemon", config}, {"HOME=" + home});
    int fd = -1;
    waitUntil([&] { return (fd = mpdConnect(socketPath)) >= 0; }, 10000);
    bool played = false;
    if (fd >= 0) {
        mpdRequest(fd, "update");
        waitUntil([&] { return mpdRequest(fd, "status").find("updating_db") == std::string::npos; },
                  10000);
        if (!mpdRequest(fd, "add \"" + name + "\"").empty() && !mpdRequest(fd, "play").empty()) {
            // Asked as seldom as the daemon is.
            waitUntil(
                [&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(250));
                    std::string status = mpdRequest(fd, "status");
                    if (status.find("state: play") != std::string::npos)
                        played = true;
                    return status.find("state: stop") != std::string::npos || status.empty();
                },
                (AudioSeconds + 30) * 1000);
        }
        mpdRequest(fd, "kill");
        close(fd);
    } else if (pid > 0) {
        kill(pid, SIGTERM);
    }
    Usage usage = pid > 0 ? reap(pid) : Usage{};
    return played ? usage.cpuSeconds : -1;
}

// A file of each type the desktop's music lists take in, the test tone encoded by
// `encoder`; `decoders` lists, for a type decoded by more than one of Debian's
// decoders, each one the daemon is measured with.
struct PeerFormat
{
    const char *name;
    std::vector<std::string> encoder;
    std::vector<std::string> decoders;
};

// `only`, when not empty, names the types measured (mp3, wav...).
void peerFigures(const std::vector<std::string> &only)
{
    gchar *mpd = g_find_program_in_path("mpd");
    g_free(mpd);
    if (!mpd) {
        std::printf("against MPD: not measured, mpd is not installed (Debian's mpd)\n");
        return;
    }
    const std::vector<PeerFormat> formats = {
        {"mp3", {"!", "lamemp3enc"}, {}},
        {"mp2", {"!", "twolamemp2enc", "!", "mpegaudioparse"}, {}},
        {"ogg", {"!", "vorbisenc", "!", "oggmux"}, {}},
        {"oga", {"!", "flacenc", "!", "oggmux"}, {}},
        {"opus",
         {"!", "audioresample", "!", "audio/x-raw,rate=48000", "!", "opusenc", "!", "oggmux"},
         {}},
        {"spx", {"!", "speexenc", "!", "oggmux"}, {}},
        {"flac", {"!", "flacenc"}, {}},
        {"wav", {"!", "wavenc"}, {}},
        {"wv", {"!", "wavpackenc"}, {}},
        {"m4a", {"!", "avenc_aac", "!", "mp4mux"}, {"avdec_aac", "avdec_aac_fixed", "faad"}},
        {"aac",
         {"!", "avenc_aac", "!", "aacparse", "!", "audio/mpeg,stream-format=adts"},
         {"avdec_aac", "avdec_aac_fixed", "faad"}},
        {"wma", {"!", "avenc_wmav2", "!", "asfmux"}, {}},
        {"ac3", {"!", "avenc_ac3"}, {"avdec_ac3", "a52dec"}},
        {"mka", {"!", "vorbisenc", "!", "matroskamux"}, {}},
    };
    for (const PeerFormat &format : formats) {
        if (!only.empty() && std::find(only.begin(), only.end(), format.name) == only.end())
            continue;
        // A music folder of its own: MPD reads the tags of every file in it at start,
        // as the daemon does of its one entry.
        const std::string music = directory + "/peer-music-" + format.name;
        std::filesystem::create_directory(music);
        const std::string name = std::string("tone.") + format.name, file = music + "/" + name;
        std::vector<std::string> argv = {"gst-launch-1.0",
                                         "-q",
                                         "audiotestsrc",
                                         "wave=sine",
                                         "num-buffers=" + std::to_string(AudioSeconds * 10),
                                         "samplesperbuffer=4410",
                                         "!",
                                         "audio/x-raw,rate=44100,channels=2",
                                         "!",
                                         "audioconvert"};
        argv.insert(argv.end(), format.encoder.begin(), format.encoder.end());
        argv.insert(argv.end(), {"!", "filesink", "location=" + file});
        if (!run(argv)) {
            std::printf("%s against MPD: not measured, gst-launch-1.0 could not make the file\n",
                        format.name);
            continue;
        }
        // The decoder the daemon picks by itself first, then each one in its place.
        std::vector<std::string> choices = {""};
        for (const std::string &decoder : format.decoders)
            if (GstElementFactory *factory = gst_element_factory_find(decoder.c_str())) {
                choices.push_back(decoder);
                gst_object_unref(factory);
            }
        for (const std::string &decoder : choices) {
            std::vector<double> daemonCpu, peerCpu, ratio;
            for (int round = 0; round < Rounds; ++round) {
                double peer = -1;
                std::thread mpd([&] { peer = mpdPlays(music, name); });
                std::vector<std::string> ranks;
                if (!decoder.empty())
                    ranks.push_back("GST_PLUGIN_FEATURE_RANK=" + decoder + ":MAX");
                pid_t pid = startDaemon(70, {file}, "fakesink", ranks);
                waitUntil([] { return xmms_remote_is_running(70) == 1; }, 5000);
                xmms_remote_play(70);
                waitUntil(
                    [] {
                        std::this_thread::sleep_for(std::chrono::milliseconds(250));
                        return xmms_remote_is_playing(70) == 0;
                    },
                    (AudioSeconds + 30) * 1000);
                xmms_remote_quit(70);
                Usage daemon = reap(pid);
                mpd.join();
                if (peer <= 0)
                    break;
                daemonCpu.push_back(daemon.cpuSeconds);
                peerCpu.push_back(peer);
                ratio.push_back(daemon.cpuSeconds / peer);
            }
            const std::string which = decoder.empty() ? "its own choice" : decoder;
            if (ratio.empty()) {
                std::printf("%s, daemon with %s: MPD could not play the file\n", format.name,
                            which.c_str());
                continue;
            }
            std::printf("%s, daemon with %s: %.3f CPU s per minute of audio, MPD %.3f: ratio "
                        "%.2f (target <= 1.0)\n",
                        format.name, which.c_str(), perMinute(median(daemonCpu)),
                        perMinute(median(peerCpu)), median(ratio));
        }
    }
}

void startupFigures(bool report)
{
    std::vector<double> ms;
    for (int i = 0; i < (report ? 15 : 1); ++i) {
        auto start = Clock::now();
        pid_t pid = startDaemon(30, {});
        waitUntil([] { return xmms_remote_is_running(30) == 1; }, 5000);
        std::chrono::duration<double, std::milli> spent = Clock::now() - start;
        ms.push_back(spent.count());
        xmms_remote_quit(30);
        reap(pid);
    }
    std::sort(ms.begin(), ms.end());
    if (report)
        std::printf("exec to answered is_running: median %.1f ms (target < 200), slowest %.1f ms\n",
                    ms[ms.size() / 2], ms.back());
}

} // namespace

// With a figure's name (startup, conversations, idle, join, switch, volume, playback,
// memory, peer), only that one; `peer TYPE...` only those types. `soak SECONDS [[NAME=VALUE...]
// PLAYER...]` runs only the soak (see soak.h), never part of the others.
int main(int argc, char **argv)
{
    std::string only = argc > 1 ? argv[1] : "";
    if (only == "--bare-playbin" && argc > 3)
        return barePlaybin(std::string(argv[2]) == "1",
                           std::vector<std::string>(argv + 3, argv + argc));
    if (only == "--answering-peer" && argc > 2)
        return answeringPeer(std::atoi(argv[2]));
    if (only == "--spin")
        for (volatile unsigned long turns = 0;; turns = turns + 1) {
        }
    setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as soon as it is measured
    auto wanted = [&only](const char *figure) { return only.empty() || only == figure; };
    std::string pattern = std::filesystem::temp_directory_path().string() + "/tovel-bench-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return 1;
    directory = pattern;
    setenv("TMPDIR", directory.c_str(), 1); // before GLib first reads it
    signal(SIGPIPE, SIG_IGN);

    gst_init(nullptr, nullptr);
    // `tenths` of a second of the test tone (or silence) encoded by `encoder` into `path`.
    auto make = [](const std::string &path, int tenths, const std::vector<std::string> &encoder,
                   bool silent = false) {
        std::vector<std::string> argv = {"gst-launch-1.0",
                                         "-q",
                                         "audiotestsrc",
                                         silent ? "wave=silence" : "wave=sine",
                                         "num-buffers=" + std::to_string(tenths),
                                         "samplesperbuffer=4410",
                                         "!",
                                         "audio/x-raw,rate=44100,channels=2,format=S16LE",
                                         "!",
                                         "audioconvert"};
        argv.insert(argv.end(), encoder.begin(), encoder.end());
        argv.insert(argv.end(), {"!", "filesink", "location=" + path});
        return run(argv);
    };
    const std::vector<std::string> mp3 = {"!", "lamemp3enc"},
                                   vorbis = {"!", "vorbisenc", "!", "oggmux"},
                                   wav = {"!", "wavenc"};
    const int tenths = AudioSeconds * 10;
    std::string d = directory;
    bool made = make(d + "/tone.mp3", tenths, mp3) && make(d + "/half1.mp3", tenths / 2, mp3) &&
                make(d + "/half2.mp3", tenths / 2, mp3) && make(d + "/tone.ogg", tenths, vorbis) &&
                make(d + "/half1.ogg", tenths / 2, vorbis) &&
                make(d + "/half2.ogg", tenths / 2, vorbis) && make(d + "/a.wav", 10, wav) &&
                make(d + "/b.wav", 17, wav) && make(d + "/silence.wav", 600, wav, true) &&
                make(d + "/sine.wav", 50, wav);
    if (!made) {
        std::fprintf(stderr, "gst-launch-1.0 could not make the test tracks\n");
        return 1;
    }
    if (only == "soak") {
        const int seconds = argc > 2 ? std::atoi(argv[2]) : 1500;
        const int status =
            soakFigures(seconds, std::vector<std::string>(argv + std::min(argc, 3), argv + argc),
                        {d + "/half1.mp3", d + "/half1.ogg", d + "/sine.wav", d + "/half2.mp3",
                         d + "/half2.ogg"},
                        directory);
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
        return status;
    }
    startupFigures(wanted("startup")); // also warms the plugin registry in our HOME
    if (wanted("conversations"))
        conversationFigures(d + "/tone.ogg");
    if (wanted("idle"))
        idleFigures(d + "/tone.ogg");
    if (wanted("join"))
        joinFigures(d + "/a.wav", d + "/b.wav");
    if (wanted("switch"))
        switchFigures(d + "/silence.wav", d + "/sine.wav");
    if (wanted("volume"))
        volumeFigures(d + "/sine.wav");
    if (wanted("memory"))
        memoryFigures(d + "/tone.ogg");
    if (wanted("playback")) {
        playbackFigures(d + "/tone.mp3", {d + "/half1.mp3", d + "/half2.mp3"},
                        {"mpegaudioparse", "!", "mpg123audiodec"}, "MP3");
        playbackFigures(d + "/tone.ogg", {d + "/half1.ogg", d + "/half2.ogg"},
                        {"oggdemux", "!", "vorbisdec"}, "Ogg Vorbis");
    }

    if (wanted("peer"))
        peerFigures(only == "peer" ? std::vector<std::string>(argv + 2, argv + argc)
                                   : std::vector<std::string>());

    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return 0;
}
