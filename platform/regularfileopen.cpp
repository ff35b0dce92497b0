/*
 * Opens a path, checks the type of the descriptor it got and only then hands that descriptor to a
 * QFile. The bounded read builds on this open and returns its failures unchanged. The caller's
 * `contents` is written only on success.
 */
#include "regularfileopen.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void say(QString *problem, const QString &text)
{
    if (problem)
        *problem = text;
}

} // namespace

RegularFileOpen openRegularFile(QFile &file, const QString &path, QString *problem)
{
    // O_NONBLOCK keeps open() from waiting for a FIFO's writer; on a regular file
    // it changes nothing.
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Kept because building the text may change errno before it is compared below.
        const int error = errno;
        say(problem, QString::fromLocal8Bit(std::strerror(error)));
        // ENOTDIR means a parent in the path is not a folder, so nothing can be there either.
        return error == ENOENT || error == ENOTDIR ? RegularFileOpen::Missing
                                                   : RegularFileOpen::Failed;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        say(problem, QString::fromLocal8Bit(std::strerror(errno)));
        close(fd);
        return RegularFileOpen::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        say(problem, QStringLiteral("not a regular file"));
        close(fd);
        return RegularFileOpen::NotRegular;
    }
    // Once this succeeds, `file` owns the descriptor and closes it.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        say(problem, file.errorString());
        close(fd);
        return RegularFileOpen::Failed;
    }
    return RegularFileOpen::Opened;
}

RegularFileOpen readRegularFile(const QString &path, qint64 maxBytes, QByteArray *contents,
                                QString *problem)
{
    QFile file;
    const RegularFileOpen opened = openRegularFile(file, path, problem);
    if (opened != RegularFileOpen::Opened)
        return opened;
    if (file.size() > maxBytes) {
        say(problem, QStringLiteral("%1 bytes, more than %2").arg(file.size()).arg(maxBytes));
        return RegularFileOpen::TooLarge;
    }
    // The size may have grown since: never read past the bound.
    QByteArray data = file.read(maxBytes + 1);
    // An empty result may be an empty file or a failed read; only the error state tells them
    // apart.
    if (file.error() != QFileDevice::NoError) {
        say(problem, file.errorString());
        return RegularFileOpen::Failed;
    }
    // The one extra byte requested reveals growth: with a bound of 100, a file grown to 150 yields
    // 101 bytes and is refused, not cut short.
    if (data.size() > maxBytes) {
        say(problem, QStringLiteral("more than %1 bytes").arg(maxBytes));
        return RegularFileOpen::TooLarge;
    }
    *contents = std::move(data);
    return RegularFileOpen::Opened;
}
