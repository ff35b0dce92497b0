#include "regularfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <glib.h>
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

bool readRegularFile(const std::string &path, std::string &contents)
{
    int fd = openRegularFile(path);
    if (fd < 0)
        return false;
    GIOChannel *channel = g_io_channel_unix_new(fd);
    g_io_channel_set_close_on_unref(channel, TRUE);
    gchar *data = nullptr;
    gsize length = 0;
    bool read = g_io_channel_set_encoding(channel, nullptr, nullptr) == G_IO_STATUS_NORMAL &&
                g_io_channel_read_to_end(channel, &data, &length, nullptr) == G_IO_STATUS_NORMAL;
    if (read)
        contents.assign(data, length);
    g_free(data);
    g_io_channel_unref(channel);
    return read;
}
