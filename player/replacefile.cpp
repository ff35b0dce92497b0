/*
 * Replaces a file by writing a locked temporary beside it and renaming that over the old name. The
 * lock ties the two halves together: a save holds it until its descriptor is closed, and the
 * clean-up deletes only temporaries whose lock it can take itself.
 */
#include "replacefile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char Saving[] = ".saving-";
const size_t RandomPart = 6; // the XXXXXX that g_mkstemp fills with letters and digits

// write() may take fewer bytes than offered, so `done` moves on by what was taken until nothing is
// left; an interrupted call is simply repeated.
bool writeAll(int fd, const std::string &contents)
{
    size_t done = 0;
    while (done < contents.size()) {
        ssize_t wrote = write(fd, contents.data() + done, contents.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += size_t(wrote);
    }
    return true;
}

// The exact length and the letters and digits at the end keep other files out: for base "state",
// "state.saving-a1B2c3" matches (13 + 6 characters), "state.saving-old" does not.
bool isTemporaryOf(const char *name, const std::string &base)
{
    std::string prefix = base + Saving;
    size_t length = std::strlen(name);
    if (length != prefix.size() + RandomPart || std::strncmp(name, prefix.data(), prefix.size()))
        return false;
    for (const char *c = name + prefix.size(); *c; ++c)
        if (!g_ascii_isalnum(*c))
            return false;
    return true;
}

} // namespace

bool replaceFile(const std::string &path, const std::string &contents)
{
    return replaceFileByPieces(path, [&contents](const FilePieces &put) { return put(contents); });
}

bool replaceFileByPieces(const std::string &path,
                         const std::function<bool(const FilePieces &put)> &produce)
{
    // In the same folder as `path`, since a rename cannot cross file systems.
    std::string temporary = path + Saving + "XXXXXX";
    int fd = g_mkstemp_full(temporary.data(), O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    // Locked until closed, after the rename: a start meanwhile leaves it alone.
    const FilePieces put = [fd](const std::string &piece) { return writeAll(fd, piece); };
    // The order matters: each step runs only if those before it succeeded, and fsync comes before
    // the rename so that the new name never stands for contents not yet written out.
    bool saved = flock(fd, LOCK_EX) == 0 && produce(put) && fsync(fd) == 0 &&
                 g_rename(temporary.c_str(), path.c_str()) == 0;
    if (!saved)
        g_unlink(temporary.c_str());
    // close() stands first so that it runs after a failed save too; it also gives up the lock.
    return close(fd) == 0 && saved;
}

void removeUnfinishedSaves(const std::string &path)
{
    gchar *folder = g_path_get_dirname(path.c_str());
    gchar *base = g_path_get_basename(path.c_str());
    if (GDir *dir = g_dir_open(folder, 0, nullptr)) {
        while (const char *name = g_dir_read_name(dir)) {
            if (!isTemporaryOf(name, base))
                continue;
            gchar *found = g_build_filename(folder, name, nullptr);
            // Never a FIFO's open that waits, nor a link's target.
            int fd = open(found, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
            struct stat info;
            // LOCK_NB makes a temporary still being written fail here at once instead of holding
            // up the caller. The unlink happens while the lock is held.
            if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                flock(fd, LOCK_EX | LOCK_NB) == 0)
                g_unlink(found);
            if (fd >= 0)
                close(fd);
            g_free(found);
        }
        g_dir_close(dir);
    }
    g_free(base);
    g_free(folder);
}
