// Held keys on an X server. The server repeats a held key as a release and a
// press with the same timestamp; Qt marks such a release as auto-repeated only
// when the press is already queued behind it, so a pair that is read apart comes
// as a plain release. Two remedies: the server is asked to send repeated presses
// only (XKB detectable auto-repeat), and a release can be checked through a round
// trip to the server, which answers after everything it sent before.
#ifndef TOVEL_PLATFORM_X11KEYREPEAT_H
#define TOVEL_PLATFORM_X11KEYREPEAT_H

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <qwindowdefs.h>

#include <optional>

struct xcb_connection_t;

// Asks the X server, once per process, to repeat a held key with presses only and
// to send one release when it is let go. True when the server has set that for
// the application's connection; false on other platforms or where the server
// lacks it (then the pairs come, and X11RepeatCheck tells them apart).
bool requestDetectableAutoRepeat();

// Tells whether a key release that Qt delivered was the first half of an
// auto-repeat pair: watches the raw key events and sends itself a message
// through the server, which arrives after any press the server sent with the
// release.
class X11RepeatCheck : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // Null unless the application runs on an X server.
    static X11RepeatCheck *create(QObject *parent);
    ~X11RepeatCheck() override;

    // Starts checking the release of X key code `keycode` at X time `time`;
    // `window` is one of the application's own windows. Ends any earlier check.
    void start(WId window, quint32 time, quint32 keycode);
    // The caller has seen the repeat press itself.
    void cancel();

signals:
    // The server has sent all it had up to the release, and no press of the same
    // key at the same time followed it: the key was let go.
    void releaseIsFinal(quint32 time, quint32 keycode);

protected:
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct KeyMoment
    {
        quint32 time;
        quint32 keycode;
        bool operator==(const KeyMoment &other) const
        {
            return time == other.time && keycode == other.keycode;
        }
    };

    X11RepeatCheck(xcb_connection_t *connection, quint32 messageType, QObject *parent);

    xcb_connection_t *m_connection;
    quint32 m_messageType;
    // Which check a message belongs to: this object's, and its latest start().
    quint32 m_id;
    // The latest raw release, and the latest one a press of the same moment followed.
    std::optional<KeyMoment> m_lastRelease;
    std::optional<KeyMoment> m_pairedRelease;
    std::optional<KeyMoment> m_checked;
    quint32 m_serial = 0;
};

#endif
