#include "playlistfolder.h"

#include <gio/gio.h>
#include <sys/stat.h>

std::string playlistIdOf(const std::string &fileName)
{
    // Escaped, any name is one element of an object path.
    gchar *element = g_dbus_escape_object_path(fileName.c_str());
    // Bytes other than ASCII letters and digits become an underscore and two hex digits: "a.m3u"
    // ends up as "a_2em3u".
    std::string id = std::string("/org/tovel/Playlist/") + element;
    g_free(element);
    return id;
}

std::vector<FolderPlaylist> listPlaylists(const std::string &folder)
{
    std::vector<FolderPlaylist> lists;
    GDir *dir = g_dir_open(folder.c_str(), 0, nullptr);
    if (!dir)
        return lists;
    while (const gchar *fileName = g_dir_read_name(dir)) {
        gchar *lower = g_ascii_strdown(fileName, -1);
        bool m3u = g_str_has_suffix(lower, ".m3u");
        g_free(lower);
        gchar *path = g_build_filename(folder.c_str(), fileName, nullptr);
        struct stat status;
        // A list without tracks is not offered: activating it would only clear what plays.
        if (m3u && stat(path, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
            gchar *display = g_filename_display_name(fileName);
            std::string name = display;
            g_free(display);
            name.erase(name.size() - 4); // ".m3u": ASCII, so the display name ends in it too
            lists.push_back({path, playlistIdOf(fileName), name, gint64(status.st_mtime)});
        }
        g_free(path);
    }
    g_dir_close(dir);
    return lists;
}
