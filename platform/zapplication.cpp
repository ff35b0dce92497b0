#include "zapplication.h"

#include "systemfont.h"

#include <QWidget>

// The type only mattered to the phone's window server; every object here is a
// GUI client. The phone's application font was its one system font.
ZApplication::ZApplication(int &argc, char **argv, Type) : QApplication(argc, argv)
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
