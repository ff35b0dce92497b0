/*
 * Runs one dbus-daemon as a child and learns its address through a pipe whose write end the daemon
 * inherits. start() succeeds only once an address has arrived, and stop() may be called
 * repeatedly.
 */
#include "sessionbus.h"
#include "processes.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

SessionBus::~SessionBus()
{
    stop();
}

bool SessionBus::start(const QString &directory, const QString &logPath, QString *error)
{
    int fds[2];
    // A plain pipe, without close-on-exec: its write end must survive exec under the number given
    // to --print-address.
    if (pipe(fds) != 0) {
        *error = QStringLiteral("pipe: %1").arg(strerror(errno));
        return false;
    }
    const QStringList args = {"dbus-daemon",
                              "--session",
                              "--nofork",
                              "--nopidfile",
                              "--nosyslog",
                              "--address=unix:dir=" + directory,
                              "--print-address=" + QString::number(fds[1])};
    m_pid = spawnProcess(args, currentEnvironment(), QString(), fds[1], logPath);
    // With this copy closed, a daemon that dies early ends the read at once instead of after 20
    // seconds.
    close(fds[1]);
    if (m_pid < 0) {
        close(fds[0]);
        *error = QStringLiteral("dbus-daemon could not be started");
        return false;
    }
    // The address comes once the bus accepts connections.
    m_address = QString::fromLocal8Bit(readLine(fds[0], 20000));
    close(fds[0]);
    if (m_address.isEmpty()) {
        *error = QStringLiteral("dbus-daemon did not report an address");
        stop();
        return false;
    }
    return true;
}

void SessionBus::stop()
{
    if (m_pid > 0) {
        endProcess(m_pid);
        // Keeps a second stop() from signalling a reaped pid.
        m_pid = -1;
    }
    m_address.clear();
}
