/*
 * Asks the X server for press-only key repeat and, for servers that refuse, works out whether a
 * key release was final. A check remembers the release and sends a client message through the
 * server to the application's own window. Meanwhile the native event filter records raw releases
 * and the presses that match them. When the message returns, the release is reported as final
 * unless its press has been seen. The object's id and a serial number tie each returning message
 * to the check that sent it.
 */
#include "x11keyrepeat.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
// xcb/xkb.h names a structure member "explicit".
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace {
Q_LOGGING_CATEGORY(lcKeys, "tovel.platform.keys")

// Name of the message that X11RepeatCheck sends itself.
constexpr char checkMessageName[] = "_TOVEL_REPEAT_CHECK";

xcb_connection_t *applicationConnection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

bool askForDetectableAutoRepeat(xcb_connection_t *connection)
{
    // This reply belongs to xcb's own cache and must not be freed, unlike the replies below.
    const xcb_query_extension_reply_t *xkb = xcb_get_extension_data(connection, &xcb_xkb_id);
    if (!xkb || !xkb->present)
        return false;
    // The server takes XKB requests on a connection only after this handshake.
    xcb_generic_error_t *error = nullptr;
    xcb_xkb_use_extension_reply_t *use = xcb_xkb_use_extension_reply(
        connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
        &error);
    const bool usable = use && use->supported;
    free(use);
    free(error);
    if (!usable)
        return false;

    // The flag is passed twice, as the mask of bits to change and as their new value. The reply
    // must show it both as supported and as set, since a server may answer without granting it.
    const uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    error = nullptr;
    xcb_xkb_per_client_flags_reply_t *reply = xcb_xkb_per_client_flags_reply(
        connection,
        xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD, flag, flag, 0, 0, 0), &error);
    const bool granted = reply && (reply->supported & flag) && (reply->value & flag);
    free(reply);
    free(error);
    return granted;
}
} // namespace

bool requestDetectableAutoRepeat()
{
    // The flag stays with the connection, so asking once is enough.
    static const bool granted = [] {
        xcb_connection_t *connection = applicationConnection();
        if (!connection)
            return false;
        const bool set = askForDetectableAutoRepeat(connection);
        if (!set)
            qCDebug(lcKeys, "the X server keeps sending held keys as release/press pairs");
        return set;
    }();
    return granted;
}

// Asks the server for the message type's number and waits for the reply, then builds the object,
// which the parent owns.
X11RepeatCheck *X11RepeatCheck::create(QObject *parent)
{
    xcb_connection_t *connection = applicationConnection();
    if (!connection)
        return nullptr;
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection,
        xcb_intern_atom(connection, false, std::strlen(checkMessageName), checkMessageName),
        nullptr);
    if (!atom)
        return nullptr;
    const quint32 messageType = atom->atom;
    free(atom);
    return new X11RepeatCheck(connection, messageType, parent);
}

X11RepeatCheck::X11RepeatCheck(xcb_connection_t *connection, quint32 messageType, QObject *parent)
    : QObject(parent), m_connection(connection), m_messageType(messageType)
{
    // Objects share one message type, because they intern the same name, so each takes its own id
    // to recognise its messages.
    static quint32 lastId = 0;
    m_id = ++lastId;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

// The application object may already be gone, and the filter registration with it.
X11RepeatCheck::~X11RepeatCheck()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void X11RepeatCheck::start(WId window, quint32 time, quint32 keycode)
{
    // A new serial makes the answer to an earlier check stale: after two quick starts, serial 1
    // returns and is ignored, and serial 2 decides. m_pairedRelease is kept, because the press may
    // have been read before this call.
    m_checked = KeyMoment{time, keycode};
    ++m_serial;
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window);
    message.type = m_messageType;
    message.data.data32[0] = m_id;
    message.data.data32[1] = m_serial;
    // With no event mask the server hands the message to the window's creator,
    // this client, behind everything it has already sent it.
    xcb_send_event(m_connection, false, xcb_window_t(window), XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&message));
    // Without the flush the message could sit in xcb's output buffer and the answer would be
    // delayed.
    xcb_flush(m_connection);
}

void X11RepeatCheck::cancel()
{
    // The message already sent still comes back; the filter finds no check pending and swallows
    // it.
    m_checked.reset();
}

bool X11RepeatCheck::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    // The top bit marks events made by a send request. The check's own message arrives as 161 (33
    // + 128), and clearing the bit gives XCB_CLIENT_MESSAGE, 33.
    switch (event->response_type & ~0x80) {
    case XCB_KEY_RELEASE: {
        auto *release = reinterpret_cast<xcb_key_release_event_t *>(event);
        m_lastRelease = KeyMoment{release->time, release->detail};
        return false;
    }
    case XCB_KEY_PRESS: {
        auto *press = reinterpret_cast<xcb_key_press_event_t *>(event);
        // Release and press of key 38 both at time 5000 form a pair; a press at 5030 does not. An
        // empty m_lastRelease equals no press.
        if (m_lastRelease == KeyMoment{press->time, press->detail})
            m_pairedRelease = m_lastRelease;
        return false;
    }
    case XCB_CLIENT_MESSAGE: {
        auto *answer = reinterpret_cast<xcb_client_message_event_t *>(event);
        if (answer->type != m_messageType || answer->data.data32[0] != m_id)
            return false;
        if (m_checked && answer->data.data32[1] == m_serial) {
            const KeyMoment checked = *m_checked;
            // Cleared before the signal, so a slot that calls start() does not lose its new check.
            m_checked.reset();
            const bool paired = m_pairedRelease == checked;
            if (!paired)
                emit releaseIsFinal(checked.time, checked.keycode);
        }
        // Stale answers are swallowed too, so Qt handles none of this object's messages.
        return true;
    }
    default:
        return false;
    }
}
