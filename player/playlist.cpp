#include "playlist.h"

#include "regularfile.h"
#include "replacefile.h"

#include <algorithm>
#include <cerrno>
#include <glib.h>
#include <unistd.h>

bool isUri(const std::string &location)
{
    // Not g_uri_peek_scheme: it interns every scheme it sees for good, so a client
    // sending ever new ones would grow the daemon without bound.
    gchar *scheme = g_uri_parse_scheme(location.c_str());
    const bool uri = scheme && g_ascii_strcasecmp(scheme, "file") != 0 &&
                     location.find("://") != std::string::npos;
    g_free(scheme);
    return uri;
}

std::string uriOf(const std::string &location)
{
    if (isUri(location))
        return location;
    gchar *uri = g_filename_to_uri(location.c_str(), nullptr, nullptr);
    std::string result = uri ? uri : "";
    g_free(uri);
    return result;
}

namespace {

bool hasM3uSuffix(const std::string &name)
{
    gchar *lower = g_ascii_strdown(name.c_str(), -1);
    bool m3u = g_str_has_suffix(lower, ".m3u");
    g_free(lower);
    return m3u;
}

std::string currentDir()
{
    gchar *dir = g_get_current_dir();
    std::string result = dir;
    g_free(dir);
    return result;
}

} // namespace

TrackInfo Playlist::info(int index)
{
    ++asked;
    for (KeptInfo &kept : infos)
        if (kept.index == index) {
            kept.lastAsked = asked;
            return kept.info;
        }
    TrackInfo info = readTrackInfo(location(index));
    if (infos.size() < KeptInfos) {
        infos.push_back({index, asked, info});
    } else {
        auto oldest =
            std::min_element(infos.begin(), infos.end(), [](const KeptInfo &a, const KeptInfo &b) {
                return a.lastAsked < b.lastAsked;
            });
        *oldest = {index, asked, info};
    }
    return info;
}

void Playlist::clear()
{
    names.clear();
    infos.clear();
    locationBytes = 0;
    copiedFrom.clear();
}

// Said once, not once per entry: a client may go on adding to a full list.
bool Playlist::refusedAsFull(size_t addedBytes)
{
    if (size() < MaxEntries && locationBytes + addedBytes <= MaxTotalLocationBytes)
        return false;
    if (!reportedFull)
        g_printerr("tovel-player: the playlist is full (%d entries or %zu bytes of names); "
                   "no more are added\n",
                   MaxEntries, MaxTotalLocationBytes);
    reportedFull = true;
    return true;
}

void Playlist::append(const std::string &given, const std::string &baseDir)
{
    // A name is a C string to everything that opens it, so it ends at a zero byte.
    const std::string location = given.substr(0, given.find('\0'));
    if (location.empty() || refusedAsFull())
        return;
    std::string accepted = location;
    if (!isUri(location)) {
        std::string name = location;
        if (g_str_has_prefix(name.c_str(), "file://")) {
            gchar *file = g_filename_from_uri(name.c_str(), nullptr, nullptr);
            if (!file)
                return;
            name = file;
            g_free(file);
        }
        gchar *absolute = g_canonicalize_filename(name.c_str(), baseDir.c_str());
        accepted = absolute;
        g_free(absolute);
    }
    if (accepted.size() > MaxLocationLength) {
        reportTooLong();
        return;
    }
    if (refusedAsFull(accepted.size()))
        return;
    locationBytes += accepted.size();
    names.add(accepted);
}

void Playlist::reportTooLong()
{
    if (!reportedTooLong)
        g_printerr("tovel-player: entries longer than %zu bytes are not added\n",
                   MaxLocationLength);
    reportedTooLong = true;
}

int Playlist::find(const std::string &location) const
{
    for (size_t i = 0; i < names.size(); ++i)
        if (names.equals(i, location))
            return int(i);
    return -1;
}

int Playlist::add(const std::string &name)
{
    int before = size();
    if (!isUri(name) && hasM3uSuffix(name)) {
        // A list may come as a file:// URI too; it is read from the file it names.
        gchar *file = g_str_has_prefix(name.c_str(), "file://")
                          ? g_filename_from_uri(name.c_str(), nullptr, nullptr)
                          : g_canonicalize_filename(name.c_str(), nullptr);
        if (file)
            addM3u(file);
        g_free(file);
    } else {
        append(name, currentDir());
        if (size() > before)
            copiedFrom.clear();
    }
    return size() - before;
}

bool Playlist::addM3u(const std::string &path)
{
    // Read a block at a time, so that a list costs no more than its entries.
    const int fd = openRegularFile(path);
    if (fd < 0)
        return false;
    // Entries are resolved against the list's own folder, which must be absolute:
    // the front end starts the player with HOME="./", so list paths can be relative.
    gchar *absolute = g_canonicalize_filename(path.c_str(), nullptr);
    gchar *dir = g_path_get_dirname(absolute);
    const std::string baseDir = dir;
    const bool wasEmpty = size() == 0;
    const std::string listPath = absolute;
    g_free(dir);
    g_free(absolute);

    auto takeLine = [this, &baseDir](std::string &line) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            append(line, baseDir);
        line.clear();
    };
    const size_t readLimit = 2 * MaxTotalLocationBytes;
    size_t readSoFar = 0;
    std::string line;
    bool lineTooLong = false;
    bool failed = false;
    char buffer[65536];
    while (readSoFar < readLimit && !refusedAsFull()) {
        const ssize_t n = read(fd, buffer, std::min(sizeof buffer, readLimit - readSoFar));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failed = true;
        if (n <= 0)
            break;
        readSoFar += size_t(n);
        const char *at = buffer;
        const char *end = buffer + n;
        while (at < end) {
            const char *newline = static_cast<const char *>(memchr(at, '\n', size_t(end - at)));
            const char *stop = newline ? newline : end;
            if (!lineTooLong && line.size() + size_t(stop - at) > MaxLineLength) {
                lineTooLong = true; // its rest is skipped up to the next line
                line.clear();
                reportTooLong();
            }
            if (!lineTooLong)
                line.append(at, size_t(stop - at));
            if (!newline)
                break;
            if (!lineTooLong)
                takeLine(line);
            lineTooLong = false;
            at = newline + 1;
            if (refusedAsFull())
                break; // the rest of a list that is too long is not looked at
        }
    }
    // The last line counts without its line break, but not when the read stopped
    // at the limit: then it was cut short.
    if (!failed && readSoFar < readLimit && !lineTooLong && !refusedAsFull())
        takeLine(line);
    close(fd);
    if (failed)
        return false;
    copiedFrom = wasEmpty ? listPath : "";
    return true;
}

bool Playlist::saveM3u(const std::string &path) const
{
    // Written a block at a time, so that saving costs no copy of the list.
    return replaceFileByPieces(path, [this](const FilePieces &put) {
        std::string text;
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string location = names.at(i);
            // A name with a line break cannot be one line of the list; leaving it
            // out keeps the other entries readable.
            if (location.find_first_of("\r\n") != std::string::npos)
                continue;
            text += location;
            text += '\n';
            if (text.size() >= 65536) {
                if (!put(text))
                    return false;
                text.clear();
            }
        }
        return put(text);
    });
}
