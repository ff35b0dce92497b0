/*
 * Builds one path from XDG_RUNTIME_DIR, or else from the temporary directory and the effective
 * user id, tries to create it, and returns it only once the entry found there passes the checks.
 * Creation comes first so that a new directory and an existing one go through the same checks.
 * Each refusal logs its reason and returns an empty string.
 */
#include "runtimedir.h"

#include <QFile>
#include <QtDebug>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

QString tovelRuntimeDir()
{
    QByteArray path;
    const char *xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && *xdg) {
        path = QByteArray(xdg) + "/tovel";
    } else {
        const char *tmp = std::getenv("TMPDIR");
        path = QByteArray(tmp && *tmp ? tmp : "/tmp") + "/tovel-" + QByteArray::number(geteuid());
    }

    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        qWarning("tovel: cannot create the runtime directory %s: %s", path.constData(),
                 std::strerror(errno));
        return QString();
    }
    // Whatever is there must be our own private directory, not a link to one.
    struct stat st;
    // lstat() describes a link itself; stat() would follow it, and the link test below could never
    // match.
    if (lstat(path.constData(), &st) != 0) {
        qWarning("tovel: cannot examine the runtime directory %s: %s", path.constData(),
                 std::strerror(errno));
        return QString();
    }
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) {
        qWarning("tovel: refusing the runtime directory %s: it is not a directory",
                 path.constData());
        return QString();
    }
    if (st.st_uid != geteuid()) {
        qWarning("tovel: refusing the runtime directory %s: it belongs to user %u",
                 path.constData(), unsigned(st.st_uid));
        return QString();
    }
    // Mode 0750 leaves 050 here and is refused; 0700 leaves 0.
    if (st.st_mode & 077) {
        qWarning("tovel: refusing the runtime directory %s: others may access it (mode %03o)",
                 path.constData(), unsigned(st.st_mode & 0777));
        return QString();
    }
    return QFile::decodeName(path);
}
