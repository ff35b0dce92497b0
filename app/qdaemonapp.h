// The application object: the platform's application class, which keeps running
// whatever the platform asks on shutdown, quick quit or raise.
#ifndef TOVEL_APP_QDAEMONAPP_H
#define TOVEL_APP_QDAEMONAPP_H

#include "zapplication.h"

class QDaemonApp : public ZApplication
{
    Q_OBJECT
public:
    // The count is copied: the caller's own is never changed.
    QDaemonApp(int argc, char **argv);
    ~QDaemonApp() override;

protected slots:
    // Each handles the pending events once and leaves the program as it was.
    void slotShutdown() override;
    void slotQuickQuit() override;
    void slotRaise() override;
};

#endif
