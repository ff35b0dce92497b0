#include "playlist.h"

#include "regularfile.h"
#include "replacefile.h"

#include <glib.h>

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

const TrackInfo &Playlist::info(int index)
{
    Entry &entry = entries[size_t(index)];
    if (!entry.info)
        entry.info = readTrackInfo(entry.location);
    return *entry.info;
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

void Playlist::append(const std::string &location, const std::string &baseDir)
{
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
        if (!reportedTooLong)
            g_printerr("tovel-player: entries longer than %zu bytes are not added\n",
                       MaxLocationLength);
        reportedTooLong = true;
        return;
    }
    if (refusedAsFull(accepted.size()))
        return;
    locationBytes += accepted.size();
    entries.push_back({std::move(accepted), std::nullopt});
}

int Playlist::find(const std::string &location) const
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].location == location)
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
    std::string text;
    bool truncated = false;
    if (!readRegularFile(path, text, 2 * MaxTotalLocationBytes, &truncated))
        return false;
    if (truncated)
        text.erase(text.rfind('\n') + 1); // a line cut short is no entry
    // Entries are resolved against the list's own folder, which must be absolute:
    // the front end starts the player with HOME="./", so list paths can be relative.
    gchar *absolute = g_canonicalize_filename(path.c_str(), nullptr);
    gchar *dir = g_path_get_dirname(absolute);
    std::string baseDir = dir;
    copiedFrom = entries.empty() ? absolute : "";
    g_free(dir);
    g_free(absolute);

    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (refusedAsFull())
            break; // the rest of a list that is too long is not looked at
        append(line, baseDir);
    }
    return true;
}

bool Playlist::saveM3u(const std::string &path) const
{
    std::string text;
    for (const Entry &entry : entries) {
        // A name with a line break cannot be one line of the list; leaving it out
        // keeps the other entries readable.
        if (entry.location.find_first_of("\r\n") != std::string::npos)
            continue;
        text += entry.location + '\n';
    }
    return replaceFile(path, text);
}
