#include "util.h"

#include "runtimedir.h"

#include <QFile>

#include <unistd.h>

int UTIL_GetIncomingCallStatus()
{
    // Asked every 50 ms: the path is worked out once per process, each query is
    // one access() call.
    static const QByteArray flagPath = [] {
        const QString dir = tovelRuntimeDir();
        return dir.isEmpty() ? QByteArray()
                             : QFile::encodeName(dir + QStringLiteral("/incoming-call"));
    }();
    if (flagPath.isEmpty())
        return 0;
    return access(flagPath.constData(), F_OK) == 0 ? 1 : 0;
}
