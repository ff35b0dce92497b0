// fake-xmms: the FakePlayer's model as a process, installed as "xmms" in a folder
// that tests put first on PATH, so that the front end's "xmms &" starts it.
//
// It serves session 0 until the quit command (49), then exits 0. Environment:
//   FAKE_XMMS_LOG        file that receives "HOME=<value>", "CWD=<path>" at start,
//                        then one line per request: the code in decimal and, if the
//                        request has a payload, a space and the payload in hex
//                        ("14 3200000032000000")
//   FAKE_XMMS_LENGTH     playlist length (default: the number of titles)
//   FAKE_XMMS_TITLES     titles per position, separated by '|'
//   FAKE_XMMS_TIMES      entry times in milliseconds, separated by '|'
//   FAKE_XMMS_IDLE_EXIT  seconds without a request after which it gives up (60), so
//                        that a test that never sends quit leaves nothing behind
//   FAKE_XMMS_VOLUME     the channel volumes it starts with, "LEFT,RIGHT" (50,50)
//   FAKE_XMMS_LISTEN_DELAY_MS  milliseconds before it starts to listen, as a player
//                        that is slow to start (0)
#include "fakeplayer.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> splitBars(const char *text)
{
    std::vector<std::string> parts;
    if (!text)
        return parts;
    std::string current;
    for (const char *c = text; *c; ++c) {
        if (*c == '|') {
            parts.push_back(current);
            current.clear();
        } else {
            current += *c;
        }
    }
    parts.push_back(current);
    return parts;
}

void writeLine(int fd, const std::string &line)
{
    if (fd < 0)
        return;
    std::string text = line + "\n";
    // One write per line on an O_APPEND file, so a reader never sees half a line.
    if (write(fd, text.data(), text.size()) != ssize_t(text.size()))
        return;
}

std::string hex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

// The caller's standard streams (a test harness's pipes) must not stay open in a
// process that outlives it.
void detachFromCaller()
{
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        if (null > 2)
            close(null);
    }
    close_range(3, UINT_MAX, 0);
}

} // namespace

int main()
{
    detachFromCaller();

    int log = -1;
    if (const char *logPath = getenv("FAKE_XMMS_LOG"))
        log = open(logPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    const char *home = getenv("HOME");
    writeLine(log, std::string("HOME=") + (home ? home : ""));
    char cwd[4096];
    writeLine(log, std::string("CWD=") + (getcwd(cwd, sizeof cwd) ? cwd : ""));

    FakePlayer::State state;
    state.titles = splitBars(getenv("FAKE_XMMS_TITLES"));
    for (const std::string &time : splitBars(getenv("FAKE_XMMS_TIMES")))
        state.times.push_back(atoi(time.c_str()));
    const char *length = getenv("FAKE_XMMS_LENGTH");
    state.length = length ? atoi(length) : int(state.titles.size());
    if (const char *volume = getenv("FAKE_XMMS_VOLUME"))
        std::sscanf(volume, "%d,%d", &state.left, &state.right);
    const char *idle = getenv("FAKE_XMMS_IDLE_EXIT");
    const auto idleLimit = std::chrono::seconds(idle ? atoi(idle) : 60);

    if (const char *delay = getenv("FAKE_XMMS_LISTEN_DELAY_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(atoi(delay)));
    FakePlayer player(0);
    player.setState(state);
    std::atomic<std::chrono::steady_clock::rep> lastRequest{
        std::chrono::steady_clock::now().time_since_epoch().count()};
    player.setRequestObserver([&](const FakePlayer::Request &request) {
        lastRequest = std::chrono::steady_clock::now().time_since_epoch().count();
        std::string line = std::to_string(request.command);
        if (!request.payload.empty())
            line += " " + hex(request.payload);
        writeLine(log, line);
    });

    while (!player.waitForQuit(500)) {
        auto last = std::chrono::steady_clock::time_point(
            std::chrono::steady_clock::duration(lastRequest.load()));
        if (std::chrono::steady_clock::now() - last > idleLimit)
            return 1;
    }
    return 0;
}
