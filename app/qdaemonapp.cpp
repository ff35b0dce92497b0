#include "qdaemonapp.h"

namespace {

// Qt keeps a reference to the argument count for the application's whole life, so
// the copy must outlive the constructor.
int argumentCount = 0;

int &keptArgumentCount(int argc)
{
    argumentCount = argc;
    return argumentCount;
}

} // namespace

QDaemonApp::QDaemonApp(int argc, char **argv)
    : ZApplication(keptArgumentCount(argc), argv, ZApplication::GuiClient)
{
}

QDaemonApp::~QDaemonApp() = default;

void QDaemonApp::slotShutdown()
{
    processEvents();
}

void QDaemonApp::slotQuickQuit()
{
    processEvents();
}

void QDaemonApp::slotRaise()
{
    processEvents();
}
