// The refresh tick's own work at the tick's pace: a window that is built but never
// shown runs animate() every 50 ms against the running player, so each tick draws the
// frame into the back buffer and holds the tick's conversations, and nothing is copied
// to a screen. frontend-cpu measures this process beside the real tovel, on the same
// display and against the same player, as the floor of the front end's CPU use.
//
// Run in a base directory that tovel could use (skin and .xmms/config). Prints "ready"
// once the entry is fetched and the paced ticks run; stops on SIGTERM or after the
// given seconds (default: an hour).
#include "tovelplayer.h"
#include "xmmsctrl.h"

#include <QApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

void addMilliseconds(timespec &at, int milliseconds)
{
    at.tv_nsec += long(milliseconds) * 1000000L;
    while (at.tv_nsec >= 1000000000L) {
        at.tv_nsec -= 1000000000L;
        ++at.tv_sec;
    }
}

} // namespace

int main(int argc, char **argv)
{
    const long seconds = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 3600;
    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);

    QApplication app(argc, argv);
    TovelPlayer window;
    window.refreshTimer->stop();
    window.screen = PlayerScreen;

    // The first tick fetches the entry, as the window's first tick does.
    play_position = -1;
    window.animate();
    if (play_total <= 0) {
        std::fprintf(stderr, "tickpace: the player did not answer\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    // Paced by absolute deadlines, one sleep per tick and no event loop, so that
    // nothing but the tick's own work is counted.
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (long tick = 0; tick < seconds * 1000 / refreshIntervalMs && !stopRequested; ++tick) {
        addMilliseconds(next, refreshIntervalMs);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) != 0 &&
               !stopRequested) {
        }
        if (!stopRequested)
            window.animate();
    }
    return 0;
}
