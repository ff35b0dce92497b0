#include "regularfile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

const char *const SystemFile = "a file of the system, not music";

// The kernel's own trees hold files that stat calls regular but that are no
// music: /proc/self/mem, sysfs attributes, files under /dev. Reading them can
// fail oddly, never end, or act on the system. They are told by where the name
// leads (links followed) and, for a tree mounted elsewhere, by the file system.
bool isUnderSystemTree(const std::string &path)
{
    char *resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return false; // stat or open says why
    bool system = false;
    for (const char *tree : {"/proc", "/sys", "/dev"}) {
        const size_t length = std::strlen(tree);
        if (std::strncmp(resolved, tree, length) == 0 &&
            (resolved[length] == '/' || resolved[length] == '\0'))
            system = true;
    }
    std::free(resolved);
    return system;
}

bool isSystemFileSystem(const struct statfs &fs)
{
    return fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC;
}

} // namespace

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
    struct statfs fs;
    if (isUnderSystemTree(path) || (statfs(path.c_str(), &fs) == 0 && isSystemFileSystem(fs))) {
        if (problem)
            *problem = SystemFile;
        return false;
    }
    return true;
}

int openRegularFile(const std::string &path)
{
    // O_NONBLOCK keeps open() from waiting for a FIFO's writer; on a regular file
    // it changes nothing, so the descriptor is handed on as it is.
    if (isUnderSystemTree(path))
        return -1;
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    struct statfs fs;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fstatfs(fd, &fs) != 0 ||
        isSystemFileSystem(fs)) {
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
