// Starting and stopping the real tovel-player for a test: its own HOME (also its
// working directory), the test process's TMPDIR, a session of its own and a null
// audio sink, with stderr kept in a file.
#ifndef TOVEL_TESTS_PLAYER_DAEMON_H
#define TOVEL_TESTS_PLAYER_DAEMON_H

#include "testmain.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// The test process's own directory; TMPDIR points at it.
inline std::string testDirectory()
{
    return testFolders().tmp();
}

// A fresh directory below testDirectory().
std::string makeDirectory(const std::string &name);

// Polls `condition` every `pollMs` until it holds or `boundMs` has passed.
bool eventually(const std::function<bool()> &condition, int boundMs = 10000, int pollMs = 20);

std::string readFile(const std::string &path);
void writeFile(const std::string &path, const std::string &contents);

class Daemon
{
public:
    // A session number no other daemon of this process uses.
    static int freshSession();

    Daemon(std::string home, int session) : home(std::move(home)), session(session) {}
    ~Daemon(); // kills a daemon still running

    // Starts tovel-player with `arguments`; `environment` entries ("NAME=value")
    // replace the defaults. Returns false when it could not be started.
    bool start(const std::vector<std::string> &arguments = {},
               const std::vector<std::string> &environment = {});
    // Starts and waits until the daemon answers.
    bool startAndWait(const std::vector<std::string> &arguments = {});
    // Waits for the process to end; its exit status, or -1 when it did not end
    // within the bound (it is then killed).
    int waitForExit(int boundMs = 10000);
    // Sends quit and waits for the exit status.
    int quit();

    bool running();
    pid_t pid() const { return child; }
    std::string socketPath() const;
    std::string errors() const { return readFile(home + "/stderr.txt"); }

    const std::string home;
    const int session;
    long fileSizeLimit = -1; // bytes, the started daemon's RLIMIT_FSIZE when not -1

private:
    pid_t child = -1;
};

#endif
