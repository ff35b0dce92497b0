#include "zkbmainwidget.h"

#include <QApplication>
#include <QKeyEvent>

ZKbMainWidget::ZKbMainWidget(ZHeader::HEADER_TYPE type, QWidget *parent, const char *name,
                             Qt::WindowFlags flags)
    : QWidget(parent, flags), m_headerType(type)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    // The keypad is the only input: the widget must be able to take focus.
    setFocusPolicy(Qt::StrongFocus);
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
    // Qt reports a held key as press/release pairs marked auto-repeat; the phone
    // sent repeated presses and one release at the end.
    if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent *>(event)->isAutoRepeat())
        return true;
    return QWidget::event(event);
}
