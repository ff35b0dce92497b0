// A private X server (Xvfb, started by scripts/private-display as the run script's
// is) for one test process, and screenshots of it.
#ifndef TOVEL_TESTS_E2E_XDISPLAY_H
#define TOVEL_TESTS_E2E_XDISPLAY_H

#include <QImage>
#include <QRect>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <sys/types.h>

struct xcb_connection_t;

class VirtualDisplay
{
public:
    VirtualDisplay() = default;
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // Starts Xvfb on a free display number of its own choice (-displayfd), with a
    // black root and a screen the size of the phone's, and turns key repeat on.
    // False, with `error` set, when that fails.
    bool start(int width, int height, QString *error);

    // ":N", for DISPLAY, and the cookie file its clients need, for XAUTHORITY.
    QString name() const { return m_name; }
    QString authority() const { return m_authority; }
    pid_t pid() const { return m_pid; }

    // What the screen shows in `rect`, as the user would see it.
    QImage grab(const QRect &rect) const;

private:
    void stop();

    pid_t m_pid = -1;
    std::unique_ptr<QTemporaryDir> m_folder; // holds the cookie
    QString m_name;
    QString m_authority;
    xcb_connection_t *m_connection = nullptr;
};

#endif
