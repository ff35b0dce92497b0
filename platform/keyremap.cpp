#include "keyremap.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {
// X keycodes and the native codes of Qt's evdev and libinput input.
constexpr quint32 evdevOffset = 8;
} // namespace

KeyRemap::KeyRemap(QWidget *widget, const QHash<int, int> &keysByCode)
    : QObject(widget), m_keysByCode(keysByCode)
{
}

void KeyRemap::install(QWidget *widget, const QHash<int, int> &keysByCode)
{
    if (keysByCode.isEmpty())
        return;
    widget->installEventFilter(new KeyRemap(widget, keysByCode));
}

bool KeyRemap::eventFilter(QObject *watched, QEvent *event)
{
    if (m_sending || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->nativeScanCode() <= evdevOffset)
        return false;
    const auto found = m_keysByCode.constFind(int(key->nativeScanCode() - evdevOffset));
    if (found == m_keysByCode.constEnd() || *found == key->key())
        return false;

    // The text would name the old key; the keypad's keys are read by code alone.
    QKeyEvent mapped(key->type(), *found, key->modifiers(), key->nativeScanCode(),
                     key->nativeVirtualKey(), key->nativeModifiers(), QString(),
                     key->isAutoRepeat(), key->count(), key->device());
    mapped.setTimestamp(key->timestamp());
    m_sending = true;
    QCoreApplication::sendEvent(watched, &mapped);
    m_sending = false;
    event->setAccepted(mapped.isAccepted());
    return true;
}
