/*
 * Lays out a private folder tree and environment for one run of tovel, starts it there beside its
 * own bus, drives it with keys and messages, and ends what is left. Preparation comes first,
 * because later calls use the paths and environment it stores. The session keeps tovel's pid while
 * it is unreaped and a list of the players already reaped, so that neither is waited for or
 * signalled twice. Waiting for players relies on this process being a subreaper, as their own
 * parent may be gone.
 */
#include "tovelsession.h"
#include "processes.h"

#include <QDir>
#include <QFile>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Copies only the files directly in `from`, not its subfolders. QFile::copy refuses to overwrite,
// so a file already in `to` makes it fail; a missing `from` counts as empty and succeeds.
bool copyFolder(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    const QStringList files = QDir(from).entryList(QDir::Files);
    for (const QString &file : files) {
        if (!QFile::copy(from + "/" + file, to + "/" + file))
            return false;
    }
    return true;
}

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

} // namespace

TovelSession::~TovelSession()
{
    end();
}

bool TovelSession::prepare(const SessionPaths &paths, QString *error)
{
    m_workDir = paths.workDir;
    m_binDir = paths.binDir;
    m_baseDir = m_workDir + "/base";
    const QString music = m_workDir + "/music";
    const QString runtime = m_workDir + "/runtime";
    const QString home = m_workDir + "/home";

    // The chain stops at the first failure, and its order matters: creating Playlist also creates
    // .xmms, which the two files written into it need. The runtime folder is restricted to its
    // owner, as XDG_RUNTIME_DIR requires.
    if (!QDir().mkpath(m_baseDir + "/.xmms/Playlist") || !QDir().mkpath(home) ||
        !QDir().mkpath(runtime) ||
        !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
        !writeFile(m_baseDir + "/.xmms/config", "[Winskin]\nCurrentSkin=default\n") ||
        !writeFile(m_baseDir + "/.xmms/tovel-base", "") ||
        !copyFolder(paths.skinDir, m_baseDir + "/.xmms/Skins/default") ||
        !copyFolder(paths.musicDir, music)) {
        *error = "cannot lay out " + m_workDir;
        return false;
    }
    // The bus has to run before the environment is built, since its address goes in there. On
    // failure it has set `error` itself.
    if (!m_bus.start(m_workDir, logPath(), error))
        return false;

    QStringList env = currentEnvironment();
    // Putting m_binDir first makes its programs win when tovel or its shell looks up a bare name.
    env = withVariable(env, "PATH", m_binDir + ":" + qEnvironmentVariable("PATH"));
    env = withVariable(env, "DISPLAY", paths.display);
    env = withVariable(env, "QT_QPA_PLATFORM", "xcb");
    // A null value removes the variable instead of leaving it empty.
    env = withVariable(env, "WAYLAND_DISPLAY", QString());
    env = withVariable(env, "XAUTHORITY", paths.authority);
    env = withVariable(env, "HOME", home);
    env = withVariable(env, "XDG_RUNTIME_DIR", runtime);
    env = withVariable(env, "TOVEL_MUSIC_DIR", music);
    env = withVariable(env, "TOVEL_AUDIO_SINK", "fakesink");
    env = withVariable(env, "DBUS_SESSION_BUS_ADDRESS", m_bus.address());
    // TMPDIR stays that of the test process: the player's control socket lies
    // there, where this process's own control client looks for it.
    m_environment = env;
    return true;
}

void TovelSession::setVariable(const QString &name, const QString &value)
{
    // Reaches only programs started after this call; running ones keep the environment they were
    // given.
    m_environment = withVariable(m_environment, name, value);
}

bool TovelSession::launch(QString *error)
{
    // Overwrites the stored pid, so an earlier tovel must have been waited for first, or end() no
    // longer knows of it. Success means only that the fork worked; a missing binary shows later as
    // exit status 127.
    m_tovel = spawnProcess({m_binDir + "/tovel"}, m_environment, m_baseDir, -1, logPath());
    if (m_tovel < 0) {
        *error = "cannot start " + m_binDir + "/tovel";
        return false;
    }
    return true;
}

// Runs a second tovel that is expected to end by itself within 20 seconds. Its pid stays local, so
// the first one remains the session's. The result is -1 if it could not be forked, overran or died
// by a signal.
int TovelSession::launchAgain()
{
    const pid_t second =
        spawnProcess({m_binDir + "/tovel"}, m_environment, m_baseDir, -1, logPath());
    int status = 0;
    if (second < 0)
        return -1;
    if (!waitForExit(second, 20000, &status)) {
        endProcess(second);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool TovelSession::xdotool(const QStringList &args)
{
    return runProcess(QStringList{"xdotool"} + args, m_environment) == 0;
}

bool TovelSession::key(const QString &name)
{
    return xdotool({"key", name});
}

bool TovelSession::keyDown(const QString &name)
{
    return xdotool({"keydown", name});
}

bool TovelSession::keyUp(const QString &name)
{
    return xdotool({"keyup", name});
}

int TovelSession::send(const QString &channel, const QString &message)
{
    return runProcess({m_binDir + "/tovel-send", channel, message}, m_environment);
}

bool TovelSession::waitForTovel(int timeoutMs, int *status)
{
    // Without this check, a pid of -1 would make waitpid accept any child, for instance a player.
    if (m_tovel <= 0)
        return false;
    if (!waitForExit(m_tovel, timeoutMs, status))
        return false;
    // The pid is reaped and may be reused, so end() must not signal it.
    m_tovel = -1;
    return true;
}

bool TovelSession::tovelRunning()
{
    if (m_tovel <= 0)
        return false;
    int status = 0;
    // Zero means still running. Otherwise this call has reaped tovel and its status is gone, so a
    // later waitForTovel() returns false.
    if (waitpid(m_tovel, &status, WNOHANG) == 0)
        return true;
    m_tovel = -1;
    return false;
}

QList<pid_t> TovelSession::players() const
{
    // Tovel starts its player through a shell ("xmms &"), so the player is found
    // in the tree below this process, under its own name, not among tovel's
    // children.
    QList<pid_t> found;
    for (pid_t pid : descendants(getpid())) {
        const QString name = commandName(pid);
        // Zombies keep their name and are listed, so a player that ended unwatched can still be
        // waited for. Those already reaped through this session are skipped.
        if ((name == "xmms" || name == "tovel-player") && !m_ended.contains(pid))
            found << pid;
    }
    return found;
}

QStringList TovelSession::programsLeft(const QList<pid_t> &except) const
{
    // The bus and everything below it belong to the session and do not count as left over. Tovel
    // itself does count while it is unreaped.
    const QList<pid_t> busTree = descendants(m_bus.pid()) << m_bus.pid();
    QStringList names;
    for (pid_t pid : descendants(getpid())) {
        if (!busTree.contains(pid) && !except.contains(pid))
            names << commandName(pid);
    }
    return names;
}

bool TovelSession::waitForPlayers(int timeoutMs, QString *report)
{
    const QList<pid_t> running = players();
    if (running.isEmpty()) {
        *report = "no player was running";
        return false;
    }
    bool allClean = true;
    for (pid_t pid : running) {
        int status = 0;
        // The timeout applies to each player in turn: two that hang with 5000 take about 10
        // seconds. A player that is not yet this process's own child fails at once.
        if (!waitForExit(pid, timeoutMs, &status)) {
            *report += QStringLiteral("player %1 still runs; ").arg(pid);
            allClean = false;
            continue;
        }
        m_ended << pid;
        // The report shows the raw wait status: exit code 3 appears as 768, death by SIGTERM as
        // 15.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            *report += QStringLiteral("player %1 ended with wait status %2; ").arg(pid).arg(status);
            allClean = false;
        }
    }
    return allClean;
}

void TovelSession::end()
{
    // Tovel goes first so that it cannot start another player once the list is taken, and so that
    // its orphans can pass to this process and be reaped. The bus stops last, after the programs
    // that were given its address.
    if (m_tovel > 0) {
        endProcess(m_tovel);
        m_tovel = -1;
    }
    for (pid_t pid : players()) {
        endProcess(pid);
        m_ended << pid;
    }
    m_bus.stop();
}
