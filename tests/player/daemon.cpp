/*
 * Runs the player as a child process and polls for what a test waits on. start() forks and
 * executes it, running() asks it over the control client, and waitForExit() collects its status.
 * They share `child`, which is positive only from a fork until the process is reaped, so a second
 * start() has to come after waitForExit() or quit().
 */
#include "daemon.h"

#include "xmmsctrl.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <glib.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

std::string makeDirectory(const std::string &name)
{
    std::string path = testDirectory() + "/" + name;
    g_mkdir_with_parents(path.c_str(), 0700);
    return path;
}

// The condition is tested before the clock, so it runs at least once even with a bound of 0, and
// once more after the last sleep.
bool eventually(const std::function<bool()> &condition, int boundMs, int pollMs)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string &path, const std::string &contents)
{
    std::ofstream(path, std::ios::binary) << contents;
}

int Daemon::freshSession()
{
    static int next = 0;
    return next++;
}

Daemon::~Daemon()
{
    // The guard matters: kill() with -1 would signal every process the user may signal.
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
}

std::string Daemon::socketPath() const
{
    return std::string(g_get_tmp_dir()) + "/xmms_" + g_get_user_name() + "." +
           std::to_string(session);
}

bool Daemon::start(const std::vector<std::string> &arguments,
                   const std::vector<std::string> &environment)
{
    std::vector<std::string> env = {
        "HOME=" + home, "TMPDIR=" + std::string(g_get_tmp_dir()), "TOVEL_AUDIO_SINK=fakesink",
        // One plugin registry per test process rather than one per daemon.
        "GST_REGISTRY=" + testDirectory() + "/gst-registry.bin"};
    // The compared name keeps its '=', so "HOME=" does not match "HOMEPAGE=x". An entry therefore
    // has to contain one.
    for (const std::string &entry : environment) {
        std::string name = entry.substr(0, entry.find('=') + 1);
        for (auto it = env.begin(); it != env.end();)
            it = it->compare(0, name.size(), name) == 0 ? env.erase(it) : it + 1;
        env.push_back(entry);
    }
    // The test's own environment only fills in names not set above: an inherited TMPDIR is
    // dropped, PATH is kept.
    for (char **entry = environ; *entry; ++entry) {
        std::string inherited = *entry;
        std::string name = inherited.substr(0, inherited.find('=') + 1);
        bool replaced = false;
        for (const std::string &own : env)
            replaced = replaced || own.compare(0, name.size(), name) == 0;
        if (!replaced)
            env.push_back(inherited);
    }

    std::vector<std::string> args = {TOVEL_PLAYER_BIN, "--session", std::to_string(session)};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // These pointers lead into `args` and `env`, which must not change from here until execve().
    // Building them before the fork leaves the child only system calls to make.
    std::vector<char *> argv, envp;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    std::string errorsPath = home + "/stderr.txt";
    child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        int errors = open(errorsPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (errors >= 0)
            dup2(errors, STDERR_FILENO);
        if (chdir(home.c_str()) != 0)
            _exit(126);
        // Set in the child, the limit spares the test process and survives execve().
        if (fileSizeLimit >= 0) {
            rlimit limit{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(126);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // Only the fork is known to have worked: a failed execve() shows up later as exit status 127
    // from waitForExit().
    return true;
}

bool Daemon::startAndWait(const std::vector<std::string> &arguments)
{
    return start(arguments) && eventually([&] { return running(); });
}

bool Daemon::running()
{
    return xmms_remote_is_running(session) == 1;
}

int Daemon::waitForExit(int boundMs)
{
    if (child <= 0)
        return -1;
    int status = 0;
    bool ended = eventually(
        [&] {
            // WNOHANG gives 0 while the process still runs, which keeps the polling going.
            pid_t got = waitpid(child, &status, WNOHANG);
            return got == child;
        },
        boundMs);
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        child = -1;
        return -1;
    }
    // Once reaped, the pid may be reused, so the destructor must not find it here.
    child = -1;
    // A death by signal is told as a shell does: SIGKILL, 9, gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int Daemon::quit()
{
    xmms_remote_quit(session);
    return waitForExit();
}
