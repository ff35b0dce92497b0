// The soak: one or more builds of the daemon side by side, each playing a looping
// list into a clock-synchronised null sink and driven at 100 events a second by a
// mix of control-socket requests and MPRIS calls on a private session bus. Every
// 10 s it samples each daemon's resident memory (VmRSS), where that memory lies
// (the main heap, the allocator's other arenas, other anonymous memory, files),
// its threads, and the live heap as the allocator counts it (a probe loaded into
// the daemon). At the end: the slope of each after the warm-up (the first
// 5 minutes; half of a shorter run) in KB/h, and each slope against the first
// daemon's, which is the baseline.
#include "soak.h"

#include "xmmsctrl.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gio/gio.h>
#include <memory>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program. spawnWith walks the array up to its null end, so
// that children inherit the parent's settings beneath their own.
extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

// Daemon n gets session 80 + n, which keeps the control sockets and MPRIS names of daemons running
// side by side apart.
constexpr int FirstSession = 80;
// The progress line appears when the sample time is a multiple of 60, so a step that does not
// divide 60 makes it rarer: 25 would print every 300 s.
constexpr int SampleSeconds = 10;
// The rate holds per daemon, as each has its own driver thread: 1000000 / 100 gives a step of
// 10000 microseconds.
constexpr int EventsPerSecond = 100;

// What one sample holds, in KiB (threads as a count).
enum Measure { Rss, MainHeap, Arenas, OtherAnonymous, Files, LiveHeap, Threads, MeasureCount };
// Indexed by Measure, so the order must match the enum. Threads has to stay last before
// MeasureCount, because the report loops up to it to print just the KiB figures.
const char *const measureNames[MeasureCount] = {
    "resident (VmRSS)", "main heap ([heap])", "other arenas", "other anonymous",
    "file-backed",      "live heap (in use)", "threads"};

// Held through unique_ptr, since the atomic counters make it impossible to move inside a vector.
// While the soak runs, the daemon's driver thread writes the counters and the main thread writes
// the samples.
struct Daemon
{
    std::string label, player;
    std::vector<std::string> env;
    int session = 0;
    // Stays -1 when the spawn fails; test it before kill or waitpid, for which -1 means many
    // processes.
    pid_t pid = -1;
    std::string probeFile;
    // Seconds since the start, as scheduled, paired with the values indexed by Measure.
    std::vector<std::pair<double, std::array<double, MeasureCount>>> samples;
    std::atomic<long> events{0}, failures{0};
};

// Starts `argv` with extra environment entries, its stderr to /dev/null and
// `closeFd` closed in it; returns the pid.
pid_t spawnWith(const std::vector<std::string> &argv, const std::vector<std::string> &extraEnv,
                int closeFd = -1)
{
    std::vector<std::string> env = extraEnv;
    for (char **e = environ; *e; ++e)
        env.push_back(*e); // later duplicates lose: getenv finds the first
    std::vector<char *> args, envp;
    for (const auto &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    // The pointers are taken only once env is complete: a later push_back could move the strings
    // and leave them dangling.
    for (auto &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (closeFd >= 0)
        posix_spawn_file_actions_addclose(&actions, closeFd);
    pid_t pid = -1;
    // posix_spawnp searches PATH and returns an error number instead of setting errno. The pid is
    // unspecified after a failure, hence the reset to -1.
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// A private dbus-daemon on a unix socket in `directory`; its address, or "".
std::string startBus(const std::string &directory, pid_t *pid)
{
    // The write end goes to dbus-daemon: pipe() leaves it open across exec.
    int fds[2];
    if (pipe(fds) != 0)
        return "";
    *pid =
        spawnWith({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--nosyslog",
                   "--address=unix:dir=" + directory, "--print-address=" + std::to_string(fds[1])},
                  {}, fds[0]);
    // The parent must drop its copy of the write end, or the read below would never see the end of
    // the pipe if dbus-daemon exits without printing an address.
    close(fds[1]);
    std::string address;
    char c;
    // Reads byte by byte up to the newline. A failed spawn skips the loop, and an early end of the
    // pipe stops it, so the address is then empty or cut short.
    while (*pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
        address += c;
    close(fds[0]);
    return address;
}

// Resident KiB of `pid` by where it lies. The allocator's arenas other than the
// main one are heaps mapped at 64 MiB boundaries.
void sampleMemory(pid_t pid, std::array<double, MeasureCount> *sample)
{
    // If the process has gone, neither /proc file yields lines and the sample keeps the zeros it
    // came with.
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    std::string line;
    // Carries the kind of a mapping from its header line to the Rss line among the details that
    // follow it.
    Measure current = OtherAnonymous;
    while (std::getline(smaps, line)) {
        unsigned long start = 0, end = 0;
        char perms[8] = {}, path[512] = {};
        unsigned long offset = 0, inode = 0;
        char dev[16] = {};
        // A header gives 6 fields, or 7 with a path, while a detail line such as "Rss: 132 kB"
        // fails at once. The widths 7, 15 and 511 leave room for the terminating null in each
        // buffer.
        int fields = std::sscanf(line.c_str(), "%lx-%lx %7s %lx %15s %lu %511s", &start, &end,
                                 perms, &offset, dev, &inode, path);
        if (fields >= 6 && line.find(" kB") == std::string::npos) {
            // The order of the tests matters: [heap] first, then other paths without a bracket as
            // files, then nameless or bracketed mappings by address. 64ul << 20 is 0x4000000, so a
            // nameless mapping at 0x7f10a4000000 counts as an arena, and one at 0x7f10a4021000 as
            // other anonymous memory.
            if (fields == 7 && std::strcmp(path, "[heap]") == 0)
                current = MainHeap;
            else if (fields == 7 && path[0] != '[')
                current = Files;
            else if (inode == 0 && start % (64ul << 20) == 0)
                current = Arenas;
            else
                current = OtherAnonymous;
        } else if (line.rfind("Rss:", 0) == 0) {
            (*sample)[current] += std::atof(line.c_str() + 4);
        }
    }
    // Read after smaps while the daemon keeps running, so the four parts need not add up exactly
    // to VmRSS.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            (*sample)[Rss] = std::atof(line.c_str() + 6);
        else if (line.rfind("Threads:", 0) == 0)
            (*sample)[Threads] = std::atof(line.c_str() + 8);
    }
}

// The probe's latest line: bytes in use plus those mapped for large blocks.
double liveHeapKiB(const std::string &probeFile)
{
    std::ifstream in(probeFile);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty())
            last = line;
    // A missing or empty file leaves both numbers at 0. A last line of "1048576 524288" gives 1536
    // KiB.
    std::istringstream fields(last);
    double used = 0, mapped = 0;
    fields >> used >> mapped;
    return (used + mapped) / 1024;
}

// Blocks the calling driver for up to 2000 ms. Errors are dropped and show as a null return;
// otherwise the caller owns the reply and must unref it. Floating parameters are consumed by the
// call.
GVariant *mprisCall(GDBusConnection *bus, const std::string &name, const char *interface,
                    const char *method, GVariant *parameters)
{
    return g_dbus_connection_call_sync(bus, name.c_str(), "/org/mpris/MediaPlayer2", interface,
                                       method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 2000,
                                       nullptr, nullptr);
}

// Event `i` of the mix: a track change every 4/3 s (by both ways), a seek each
// second, the rest the questions and settings a front end and a desktop panel ask
// and make.
bool event(Daemon &d, GDBusConnection *bus, long i)
{
    const int s = d.session;
    const std::string name = "org.mpris.MediaPlayer2.tovel.session" + std::to_string(s);
    const char *player = "org.mpris.MediaPlayer2.Player";
    auto property = [&](const char *which) {
        return mprisCall(bus, name, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", player, which));
    };
    GVariant *reply = nullptr;
    bool answered = true;
    // These three cases displace the entry of the 20-step mix that would fall on them. The cycle
    // of 400 events lasts 4 s at the set rate, with gaps of 133, 133 and 134 events.
    switch (i % 400) {
    case 0:
        return xmms_remote_playlist_next(s) >= 0;
    case 133:
        reply = mprisCall(bus, name, player, "Next", nullptr);
        break;
    case 266:
        return xmms_remote_playlist_prev(s) >= 0;
    default:
        switch (i % 20) {
        case 0:
            answered = xmms_remote_is_playing(s) >= 0;
            break;
        case 1:
            answered = xmms_remote_get_output_time(s) >= 0;
            break;
        case 2:
            answered = xmms_remote_get_playlist_pos(s) >= 0;
            break;
        case 3: {
            gchar *title = xmms_remote_get_playlist_title(s, xmms_remote_get_playlist_pos(s));
            answered = title != nullptr;
            g_free(title);
            break;
        }
        case 4: {
            int rate = 0, frequency = 0, channels = 0;
            xmms_remote_get_info(s, &rate, &frequency, &channels);
            break;
        }
        case 5:
            answered = xmms_remote_get_main_volume(s) >= 0;
            break;
        case 6:
            // Here i % 60 is 6, 26 or 46, so the volume moves between 46, 66 and 86. Nothing is
            // returned to check, so the event counts as answered.
            xmms_remote_set_main_volume(s, 40 + int(i % 60));
            break;
        case 7: {
            // Starts as null so that a call which delivers no bands is recognised; the array is
            // freed here.
            float preamp = 0, *bands = nullptr;
            xmms_remote_get_eq(s, &preamp, &bands);
            answered = bands != nullptr;
            g_free(bands);
            break;
        }
        case 8:
            // i = 8 sets band 0 to +6 and i = 28 sets band 1 to -6; all ten bands are covered in
            // 200 events.
            xmms_remote_set_eq_band(s, int(i / 20 % 10), i % 40 < 20 ? 6.0f : -6.0f);
            break;
        case 9:
            if (i % 100 == 9)
                xmms_remote_jump_to_time(s, 1000);
            else
                answered = xmms_remote_get_playlist_length(s) >= 0;
            break;
        case 10:
            reply = property("PlaybackStatus");
            break;
        case 11:
            reply = property("Metadata");
            break;
        case 12:
            reply = property("Position");
            break;
        case 13:
            // i % 60 is 13, 33 or 53 here, which gives volumes of 0.53, 0.73 and 0.93, within the
            // 0 to 1 range.
            reply = mprisCall(bus, name, "org.freedesktop.DBus.Properties", "Set",
                              g_variant_new("(ssv)", player, "Volume",
                                            g_variant_new_double(0.4 + (i % 60) / 100.0)));
            break;
        case 14:
            reply = mprisCall(bus, name, "org.freedesktop.DBus.Properties", "GetAll",
                              g_variant_new("(s)", player));
            break;
        case 15:
            // MPRIS counts in microseconds, so this moves half a second forward, once in 100
            // events.
            if (i % 100 == 15)
                reply = mprisCall(bus, name, player, "Seek", g_variant_new("(x)", gint64(500000)));
            else
                reply = property("Volume");
            break;
        case 16: {
            gchar *file = xmms_remote_get_playlist_file(s, int(i % 5));
            answered = file != nullptr;
            g_free(file);
            break;
        }
        case 17: {
            int left = -1, right = -1;
            xmms_remote_get_volume(s, &left, &right);
            answered = left >= 0;
            break;
        }
        case 18:
            // Balance runs from -100 to 100, so a negative value is a valid answer and the limit
            // cannot be 0.
            answered = xmms_remote_get_balance(s) >= -100;
            break;
        default:
            answered = xmms_remote_is_repeat(s) >= 0;
            break;
        }
        // Remainders 10 to 15 went over the bus and are judged by their reply below; the others
        // are settled by the answered flag.
        if (i % 20 < 10 || i % 20 > 15)
            return answered;
    }
    // Null covers both an error and a timeout.
    if (!reply)
        return false;
    g_variant_unref(reply);
    return true;
}

// Least-squares slope of `measure` over the samples after `warmup` s, per hour.
double slopePerHour(const Daemon &d, Measure measure, double warmup)
{
    // Running sums for the closed formula. Samples (300 s, 1000) and (310 s, 1010) give 2 * 613100
    // - 610 * 2010 = 100 over 2 * 186100 - 610 * 610 = 100, so 1 per second or 3600 per hour.
    double n = 0, st = 0, sv = 0, stt = 0, stv = 0;
    for (const auto &[t, values] : d.samples) {
        if (t < warmup)
            continue;
        n += 1;
        st += t;
        sv += values[measure];
        stt += t * t;
        stv += t * values[measure];
    }
    const double denominator = n * stt - st * st;
    // Fewer than two samples, or samples at one single time, define no line and give 0.
    return n < 2 || denominator == 0 ? 0 : (n * stv - st * sv) / denominator * 3600;
}

} // namespace

// Brings up the bus first, since its address goes into each daemon's environment, then spawns the
// daemons and waits until they all answer. One driver thread per daemon then sends events while
// this thread samples. Teardown runs in reverse: drivers, daemons, connection, bus. Returns 1 if
// the bus or a daemon does not come up, otherwise 0 whatever the slopes are.
int soakFigures(int seconds, const std::vector<std::string> &arguments,
                const std::vector<std::string> &tracks, const std::string &directory)
{
    std::vector<std::unique_ptr<Daemon>> daemons;
    std::vector<std::string> pendingEnv;
    for (const std::string &argument : arguments) {
        // An argument with '=' is an environment entry for the next player only: "A=1 p q" runs p
        // with A=1 and q without it.
        if (argument.find('=') != std::string::npos) {
            pendingEnv.push_back(argument);
            continue;
        }
        auto d = std::make_unique<Daemon>();
        d->player = argument;
        d->env = pendingEnv;
        for (const std::string &e : pendingEnv)
            d->label += e + " ";
        d->label += argument;
        pendingEnv.clear();
        daemons.push_back(std::move(d));
    }
    if (daemons.empty()) {
        daemons.push_back(std::make_unique<Daemon>());
        daemons.back()->player = daemons.back()->label = TOVEL_PLAYER_BIN;
    }

    const std::string busFolder = directory + "/bus";
    std::filesystem::create_directory(busFolder);
    pid_t busPid = -1;
    const std::string address = startBus(busFolder, &busPid);
    // The message bus flag makes GDBus register with the daemon, which calls to named services
    // need. All driver threads share this connection, which GDBus allows.
    GDBusConnection *bus =
        address.empty() ? nullptr
                        : g_dbus_connection_new_for_address_sync(
                              address.c_str(),
                              GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                   G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                              nullptr, nullptr, nullptr);
    if (!bus) {
        std::fprintf(stderr, "soak: no private session bus (is dbus-daemon installed?)\n");
        // kill with pid -1 would signal every process the user may signal.
        if (busPid > 0)
            kill(busPid, SIGTERM);
        return 1;
    }

    for (size_t n = 0; n < daemons.size(); ++n) {
        Daemon &d = *daemons[n];
        d.session = FirstSession + int(n);
        // A home for each daemon keeps them from sharing saved settings.
        const std::string home = directory + "/soak-home-" + std::to_string(n);
        std::filesystem::create_directory(home);
        d.probeFile = directory + "/soak-heap-" + std::to_string(n);
        // Entries from the command line stay in front, and the first of a name wins, so they
        // override the soak's own values below.
        std::vector<std::string> env = d.env;
        env.insert(env.end(),
                   {"HOME=" + home, "TMPDIR=" + directory, "TOVEL_AUDIO_SINK=fakesink sync=true",
                    "GST_REGISTRY=" + directory + "/registry.bin",
                    "DBUS_SESSION_BUS_ADDRESS=" + address, "LD_PRELOAD=" TOVEL_HEAP_PROBE,
                    "TOVEL_HEAP_PROBE_FILE=" + d.probeFile});
        std::vector<std::string> argv = {d.player, "--session", std::to_string(d.session)};
        argv.insert(argv.end(), tracks.begin(), tracks.end());
        d.pid = spawnWith(argv, env);
    }
    bool started = true;
    for (auto &d : daemons) {
        const int s = d->session;
        // The daemons were all spawned before this, so a later one has also had the time spent
        // waiting for those before it. Only a failed spawn skips the wait.
        auto until = Clock::now() + std::chrono::seconds(20);
        while (d->pid > 0 && xmms_remote_is_running(s) != 1 && Clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (d->pid <= 0 || xmms_remote_is_running(s) != 1) {
            std::fprintf(stderr, "soak: %s did not start\n", d->label.c_str());
            started = false;
        }
    }
    // One missing daemon ends the run; the others are stopped and reaped first.
    if (!started) {
        for (auto &d : daemons)
            if (d->pid > 0) {
                kill(d->pid, SIGTERM);
                waitpid(d->pid, nullptr, 0);
            }
        g_object_unref(bus);
        kill(busPid, SIGTERM);
        waitpid(busPid, nullptr, 0);
        return 1;
    }
    for (auto &d : daemons) {
        const int s = d->session;
        // Only a toggle is used here, so the state is asked first: a blind toggle would turn
        // repeat off where it is already on, and the list would end.
        if (!xmms_remote_is_repeat(s))
            xmms_remote_toggle_repeat(s);
        xmms_remote_play(s);
    }

    const auto start = Clock::now(), end = start + std::chrono::seconds(seconds);
    std::vector<std::thread> drivers;
    // The lambda refers to the vector's own element, so daemons must not change until the threads
    // are joined.
    for (auto &d : daemons)
        drivers.emplace_back([&d, bus, start, end] {
            const auto step = std::chrono::microseconds(1000000 / EventsPerSecond);
            auto next = start;
            // The loop follows the schedule, not the clock: a 600 s run sends 60000 events to each
            // daemon. After a slow call sleep_until returns at once until the driver has caught
            // up, so it can finish later than end.
            for (long i = 0; next < end; ++i) {
                d->failures += !event(*d, bus, i);
                ++d->events;
                next += step;
                std::this_thread::sleep_until(next);
            }
        });
    // Both ends count: 600 s gives 61 samples. Waiting for absolute times keeps sampling delays
    // from adding up.
    for (int t = 0; t <= seconds; t += SampleSeconds) {
        std::this_thread::sleep_until(start + std::chrono::seconds(t));
        for (auto &d : daemons) {
            std::array<double, MeasureCount> sample{};
            sampleMemory(d->pid, &sample);
            sample[LiveHeap] = liveHeapKiB(d->probeFile);
            d->samples.emplace_back(double(t), sample);
        }
        if (t % 60 == 0) {
            std::fprintf(stderr, "soak %4d s:", t);
            for (auto &d : daemons)
                std::fprintf(stderr, " %.0f KiB (%.0f live)", d->samples.back().second[Rss],
                             d->samples.back().second[LiveHeap]);
            std::fprintf(stderr, "\n");
        }
    }
    // Joined before the daemons quit and the bus is released, as the drivers use both.
    for (auto &thread : drivers)
        thread.join();
    for (auto &d : daemons) {
        xmms_remote_quit(d->session);
        int status = 0;
        waitpid(d->pid, &status, 0);
    }
    g_object_unref(bus);
    kill(busPid, SIGTERM);
    waitpid(busPid, nullptr, 0);

    const double warmup = seconds >= 600 ? 300 : seconds / 2.0;
    std::printf("soak of %d s at %d events/s, slopes after the first %.0f s:\n", seconds,
                EventsPerSecond, warmup);
    const Daemon &baseline = *daemons.front();
    for (auto &d : daemons) {
        // The first sample is from time 0 and includes the warm-up, so the printed change need not
        // match the slope.
        const auto &first = d->samples.front().second, &last = d->samples.back().second;
        std::printf("  %s: %ld events (%ld unanswered), %.0f threads at the end\n",
                    d->label.c_str(), d->events.load(), d->failures.load(), last[Threads]);
        for (int m = 0; m < Threads; ++m) {
            // 1 KiB is 1.024 KB, so 100 KiB/h prints as 102 KB/h.
            const double slope = slopePerHour(*d, Measure(m), warmup) * 1.024; // KiB to KB
            const double base = slopePerHour(baseline, Measure(m), warmup) * 1.024;
            std::printf("    %-20s %8.0f -> %8.0f KiB, slope %+8.0f KB/h", measureNames[m],
                        first[m], last[m], slope);
            // A base of 0 would divide by zero. Slopes of 300 against 200 print as 1.50 x.
            if (d.get() != &baseline && base != 0)
                std::printf(" (%.2f x the first's %+.0f)", slope / base, base);
            std::printf("\n");
        }
    }
    return 0;
}
