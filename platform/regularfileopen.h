// Opening the front end's own files (its config, a skin's skin.ini and pictures)
// without ever blocking: open() on a FIFO waits for a writer and a device may never
// end a read, so only a regular file is opened, and only once fstat on the
// descriptor says that it is one (the name may have been given to something else).
#ifndef TOVEL_PLATFORM_REGULARFILEOPEN_H
#define TOVEL_PLATFORM_REGULARFILEOPEN_H

#include <QByteArray>
#include <QString>

class QFile;

enum class RegularFileOpen {
    Opened,     // `file` is open read-only
    Missing,    // nothing there
    NotRegular, // a FIFO, a device, a folder, a socket
    Failed,     // there, but it cannot be opened, looked at or read
    TooLarge,   // readRegularFile only: more bytes than it may read
};

// Opens `path` read-only into `file` when it names a regular file, following links.
// Otherwise `problem` (if given) says why.
RegularFileOpen openRegularFile(QFile &file, const QString &path, QString *problem = nullptr);

// The whole regular file `path` when it holds at most `maxBytes`; else the outcome
// of openRegularFile, TooLarge, or Failed when a read fails, `problem` saying why.
RegularFileOpen readRegularFile(const QString &path, qint64 maxBytes, QByteArray *contents,
                                QString *problem = nullptr);

#endif
