// A private D-Bus session bus for one end-to-end session, so that its programs
// neither reach the desktop's bus nor make libdbus start one for the display
// (dbus-launch's autolaunch), which would outlive the session.
#ifndef TOVEL_TESTS_E2E_SESSIONBUS_H
#define TOVEL_TESTS_E2E_SESSIONBUS_H

#include <QString>
#include <sys/types.h>

class SessionBus
{
public:
    SessionBus() = default;
    ~SessionBus();
    SessionBus(const SessionBus &) = delete;
    SessionBus &operator=(const SessionBus &) = delete;

    // Starts dbus-daemon with its socket in `directory` and its messages in
    // `logPath`. False, with `error` set, when it does not report an address.
    bool start(const QString &directory, const QString &logPath, QString *error);
    void stop();

    // For DBUS_SESSION_BUS_ADDRESS.
    QString address() const { return m_address; }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    QString m_address;
};

#endif
