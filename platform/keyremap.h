// Turns the keys of a widget into others by their evdev code before the widget
// sees them: Qt's evdev and libinput input, and X servers with the evdev rules,
// give a key the native scan code of its evdev code plus 8. Everything else of the
// event (native codes, modifiers, auto-repeat, time) is kept.
#ifndef TOVEL_PLATFORM_KEYREMAP_H
#define TOVEL_PLATFORM_KEYREMAP_H

#include <QHash>
#include <QObject>

class QWidget;

class KeyRemap : public QObject
{
    Q_OBJECT
public:
    // evdev key code -> Qt key code; lives as long as `widget`.
    static void install(QWidget *widget, const QHash<int, int> &keysByCode);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeyRemap(QWidget *widget, const QHash<int, int> &keysByCode);

    QHash<int, int> m_keysByCode;
    // The event sent in place of one is not turned again.
    bool m_sending = false;
};

#endif
