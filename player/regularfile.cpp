/*
 * Checks, opens and reads files by path, reporting failure through return values.
 * readRegularFile() takes its descriptor from openRegularFile() and gathers the bytes in a local
 * string, so a failed read leaves `contents` and `truncated` untouched.
 */
#include "regularfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool isRegularFile(const std::string &path, std::string *problem)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        if (problem)
            *problem = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        if (problem)
            *problem = "not a regular file";
        return false;
    }
    return true;
}

int openRegularFile(const std::string &path)
{
    // O_NONBLOCK keeps open() from waiting for a FIFO's writer; on a regular file
    // it changes nothing, so the descriptor is handed on as it is.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

bool readRegularFile(const std::string &path, std::string &contents, size_t limit, bool *truncated)
{
    int fd = openRegularFile(path);
    if (fd < 0)
        return false;
    std::string text;
    char buffer[65536];
    bool failed = false;
    bool more = false;
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // A signal came before any data was read, so trying again loses nothing.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0)
            break;
        // `text` never outgrows `limit`, so this cannot wrap below zero. With a limit of 100000
        // and full reads of 65536, the second finds room for 34464 bytes and sets `more`; a file
        // of exactly `limit` bytes ends at n == 0 and counts as whole.
        const size_t room = limit - text.size();
        if (size_t(n) > room) {
            text.append(buffer, room);
            more = true;
            break;
        }
        text.append(buffer, size_t(n));
    }
    close(fd);
    if (failed)
        return false;
    contents = std::move(text);
    if (truncated)
        *truncated = more;
    return true;
}
