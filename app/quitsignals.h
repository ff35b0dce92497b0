// Leaving the event loop on SIGINT and SIGTERM, so that stopping Tovel ends the
// loop the way the quit key does and the player is told to quit too.
#ifndef TOVEL_APP_QUITSIGNALS_H
#define TOVEL_APP_QUITSIGNALS_H

class QCoreApplication;

// From now on SIGINT and SIGTERM make `app` quit its event loop once it runs.
void quitOnTerminationSignals(QCoreApplication *app);

#endif
