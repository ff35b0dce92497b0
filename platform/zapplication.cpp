#include "zapplication.h"

#include "systemfont.h"

#include <QWidget>

namespace {

// The window copies what changed to the X server every tick. Through shared memory,
// Qt first waits for the server to have read the last copy before it paints there
// again: a round trip and its thread switches for every frame. Sent over the
// connection, those few kilobytes cost no wait. Set before Qt opens its display.
int &withoutSharedMemoryCopies(int &argc)
{
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    return argc;
}

} // namespace

// The type only mattered to the phone's window server; every object here is a
// GUI client. The phone's application font was its one system font.
ZApplication::ZApplication(int &argc, char **argv, Type)
    : QApplication(withoutSharedMemoryCopies(argc), argv)
{
    useSystemFont();
}

ZApplication::~ZApplication() = default;

void ZApplication::setMainWidget(QWidget *widget)
{
    m_mainWidget = widget;
}

QWidget *ZApplication::mainWidget() const
{
    return m_mainWidget;
}

// Nothing here asks for a shutdown, quick quit or raise; a subclass that wants
// to react overrides these.
void ZApplication::slotShutdown() {}

void ZApplication::slotQuickQuit() {}

void ZApplication::slotRaise() {}
