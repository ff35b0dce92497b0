// The private runtime directory of the message channels and the call status:
// $XDG_RUNTIME_DIR/tovel, else $TMPDIR/tovel-<uid>, mode 0700, owned by us.
#ifndef TOVEL_PLATFORM_RUNTIMEDIR_H
#define TOVEL_PLATFORM_RUNTIMEDIR_H

#include <QString>

// Creates the directory when needed; an empty string when it cannot be made or is
// not ours alone (the reason goes to qWarning).
QString tovelRuntimeDir();

#endif
