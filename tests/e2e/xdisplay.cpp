#include "xdisplay.h"
#include "processes.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

// The cookie of the first entry of an authority file: big-endian 16-bit family,
// then address, display number, protocol name and data, each a 16-bit big-endian
// length and its bytes.
bool readCookie(const QString &path, QByteArray *name, QByteArray *data)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    qsizetype at = 2;
    QByteArray fields[4];
    for (QByteArray &field : fields) {
        if (at + 2 > bytes.size())
            return false;
        const int length = (uchar(bytes[at]) << 8) | uchar(bytes[at + 1]);
        at += 2;
        if (at + length > bytes.size())
            return false;
        field = bytes.mid(at, length);
        at += length;
    }
    *name = fields[2];
    *data = fields[3];
    return true;
}

} // namespace

VirtualDisplay::~VirtualDisplay()
{
    stop();
}

bool VirtualDisplay::start(int width, int height, QString *error)
{
    int fds[2];
    if (pipe(fds) != 0) {
        *error = QStringLiteral("pipe: %1").arg(strerror(errno));
        return false;
    }
    m_folder = std::make_unique<QTemporaryDir>();
    if (!m_folder->isValid()) {
        *error =
            QStringLiteral("no folder for the display's cookie: %1").arg(m_folder->errorString());
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    const QString size = QStringLiteral("%1x%2").arg(width).arg(height);
    // The key repeat is the X server's usual one, said here so that no other
    // default can change how far a held key seeks: 660 ms, then 25 a second.
    const QStringList args = {TOVEL_PRIVATE_DISPLAY,
                              m_folder->path(),
                              size,
                              "-br",
                              "-noreset",
                              "-ardelay",
                              "660",
                              "-arinterval",
                              "40"};
    m_pid = spawnWithOutput(args, currentEnvironment(), fds[1]);
    close(fds[1]);
    if (m_pid < 0) {
        close(fds[0]);
        *error = QStringLiteral("Xvfb could not be started");
        return false;
    }

    // Xvfb writes its display number once it accepts connections.
    const QByteArray number = readLine(fds[0], 20000);
    close(fds[0]);
    if (number.isEmpty()) {
        *error = QStringLiteral("Xvfb did not report a display number");
        stop();
        return false;
    }
    m_name = QStringLiteral(":%1").arg(QString::fromLatin1(number));
    m_authority = m_folder->filePath(QStringLiteral("Xauthority"));

    QByteArray authName, authData;
    if (!readCookie(m_authority, &authName, &authData)) {
        *error = QStringLiteral("no cookie in %1").arg(m_authority);
        stop();
        return false;
    }
    xcb_auth_info_t auth = {int(authName.size()), authName.data(), int(authData.size()),
                            authData.data()};
    m_connection =
        xcb_connect_to_display_with_auth_info(m_name.toLatin1().constData(), &auth, nullptr);
    if (xcb_connection_has_error(m_connection)) {
        *error = QStringLiteral("cannot connect to %1").arg(m_name);
        stop();
        return false;
    }
    // A held key must repeat, as on the phone.
    const uint32_t repeatOn = XCB_AUTO_REPEAT_MODE_ON;
    xcb_change_keyboard_control(m_connection, XCB_KB_AUTO_REPEAT_MODE, &repeatOn);
    xcb_flush(m_connection);
    return true;
}

QImage VirtualDisplay::grab(const QRect &rect) const
{
    if (!m_connection)
        return QImage();
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    xcb_get_image_cookie_t cookie =
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, rect.x(), rect.y(),
                      rect.width(), rect.height(), ~0u);
    xcb_get_image_reply_t *reply = xcb_get_image_reply(m_connection, cookie, nullptr);
    if (!reply)
        return QImage();
    // A 24-bit TrueColor screen comes as 32 bits per pixel, 0x00RRGGBB in the
    // machine's byte order: the layout of QImage::Format_RGB32.
    QImage image;
    if (reply->depth == 24 &&
        xcb_get_image_data_length(reply) >= rect.width() * rect.height() * 4) {
        image = QImage(xcb_get_image_data(reply), rect.width(), rect.height(), rect.width() * 4,
                       QImage::Format_RGB32)
                    .copy();
    }
    free(reply);
    return image;
}

void VirtualDisplay::stop()
{
    if (m_connection) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
    }
    if (m_pid > 0) {
        endProcess(m_pid);
        m_pid = -1;
    }
    m_folder.reset();
}
