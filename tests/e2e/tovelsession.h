// One run of the real front end with the real player, as a user starts it: a base
// directory holding the player configuration, the skin and the playlists folder, a
// music folder, the build's "xmms" first on PATH, a display, a session bus of its
// own, and keys sent through the X server.
#ifndef TOVEL_TESTS_E2E_TOVELSESSION_H
#define TOVEL_TESTS_E2E_TOVELSESSION_H

#include "sessionbus.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <sys/types.h>

struct SessionPaths
{
    QString binDir;    // tovel, tovel-player, xmms, tovel-send
    QString skinDir;   // the skin folder to install as "default"
    QString musicDir;  // tracks copied into the session's music root
    QString workDir;   // empty folder of the session's own
    QString display;   // ":N"
    QString authority; // the display's cookie file; null: none
};

class TovelSession
{
public:
    TovelSession() = default;
    ~TovelSession();
    TovelSession(const TovelSession &) = delete;
    TovelSession &operator=(const TovelSession &) = delete;

    // Lays out the base directory, music root and runtime directory, and starts
    // the session's bus.
    bool prepare(const SessionPaths &paths, QString *error);

    // Starts tovel in the base directory.
    bool launch(QString *error);
    // Starts tovel again, the way a user launches it a second time, and returns its
    // exit status (-1 when it did not end by itself).
    int launchAgain();

    // Key names as xdotool knows them ("Right", "Page_Up", "F1", "Return").
    bool key(const QString &name);
    bool keyDown(const QString &name);
    bool keyUp(const QString &name);

    // tovel-send CHANNEL MESSAGE; its exit status.
    int send(const QString &channel, const QString &message);

    // Waits (bounded) for the first tovel to end; its wait status.
    bool waitForTovel(int timeoutMs, int *status);
    // Waits (bounded) for every player the session started to end; true when all
    // ended with status 0.
    bool waitForPlayers(int timeoutMs, QString *report);
    // Whether the first tovel still runs (it is reaped when it has ended).
    bool tovelRunning();
    // Players started by the session that still run.
    int playerCount() const { return int(players().size()); }
    // The names of the programs below this process other than `except`, and the
    // session's bus with the services it started.
    QStringList programsLeft(const QList<pid_t> &except = {}) const;

    // Ends whatever still runs.
    void end();

    QString baseDir() const { return m_baseDir; }
    QString logPath() const { return m_workDir + "/programs.log"; }
    QStringList environment() const { return m_environment; }
    // Sets (or, with a null value, removes) a variable of the programs' environment
    // after prepare(), for the next launch.
    void setVariable(const QString &name, const QString &value);

private:
    bool xdotool(const QStringList &args);
    QList<pid_t> players() const;

    QString m_workDir, m_baseDir, m_binDir;
    QStringList m_environment;
    pid_t m_tovel = -1;
    QList<pid_t> m_ended; // players already waited for
    SessionBus m_bus;
};

#endif
