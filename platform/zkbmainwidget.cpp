#include "zkbmainwidget.h"
#include "x11keyrepeat.h"

#include <QApplication>
#include <QKeyEvent>

namespace {
// An X server repeats a held key as a release and a press of the same moment.
bool isRepeatPress(const QKeyEvent &release, const QKeyEvent &press)
{
    return press.key() == release.key() && press.nativeScanCode() == release.nativeScanCode() &&
           press.timestamp() == release.timestamp();
}
} // namespace

ZKbMainWidget::ZKbMainWidget(ZHeader::HEADER_TYPE type, QWidget *parent, const char *name,
                             Qt::WindowFlags flags)
    : QWidget(parent, flags), m_headerType(type)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    // The keypad is the only input: the widget must be able to take focus.
    setFocusPolicy(Qt::StrongFocus);

    requestDetectableAutoRepeat();
    m_repeatCheck = X11RepeatCheck::create(this);
    // Queued: the answer comes while Qt reads the server's events, and the window's
    // key handlers are not to run inside that.
    if (m_repeatCheck)
        connect(m_repeatCheck, &X11RepeatCheck::releaseIsFinal, this,
                &ZKbMainWidget::passFinalRelease, Qt::QueuedConnection);
}

ZKbMainWidget::~ZKbMainWidget() = default;

void ZKbMainWidget::setFullScreenMode(bool fullScreen, bool)
{
    const QSize keep = size();
    Qt::WindowFlags flags = windowFlags() | Qt::Window;
    if (fullScreen)
        flags |= Qt::FramelessWindowHint;
    else
        flags &= ~Qt::FramelessWindowHint;
    setWindowFlags(flags);
    resize(keep);
}

void ZKbMainWidget::show()
{
    QWidget::show();
    // Where no window manager hands out focus (a bare X server, offscreen, VNC)
    // the window would otherwise never get the keys.
    activateWindow();
    // Shown again soon after being hidden, the window can still be the platform's
    // focus window, so no focus event follows; make it the active window at once.
    if (!isActiveWindow())
        QApplication::setActiveWindow(this);
    setFocus(Qt::ActiveWindowFocusReason);
}

bool ZKbMainWidget::event(QEvent *event)
{
    // Qt reports a held key as press/release pairs; the phone sent repeated presses
    // and one release at the end. A release kept back is dropped when its repeat
    // press comes, and passed on before anything else that came after it.
    switch (event->type()) {
    case QEvent::KeyPress:
        if (m_heldRelease && isRepeatPress(*m_heldRelease, *static_cast<QKeyEvent *>(event))) {
            m_heldRelease.reset();
            m_repeatCheck->cancel();
        }
        passHeldRelease();
        break;
    case QEvent::KeyRelease: {
        passHeldRelease();
        auto *release = static_cast<QKeyEvent *>(event);
        if (release->isAutoRepeat())
            return true;
        if (m_repeatCheck && release->timestamp() != 0) {
            m_heldRelease.reset(release->clone());
            m_repeatCheck->start(window()->winId(), quint32(release->timestamp()),
                                 release->nativeScanCode());
            return true;
        }
        break;
    }
    case QEvent::FocusOut:
    case QEvent::Hide:
        passHeldRelease();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void ZKbMainWidget::passHeldRelease()
{
    if (!m_heldRelease)
        return;
    const std::unique_ptr<QKeyEvent> release = std::move(m_heldRelease);
    m_repeatCheck->cancel();
    QWidget::event(release.get());
}

void ZKbMainWidget::passFinalRelease(quint32 time, quint32 keycode)
{
    if (m_heldRelease && quint32(m_heldRelease->timestamp()) == time &&
        m_heldRelease->nativeScanCode() == keycode)
        passHeldRelease();
}
