/*
 * Lets the desktop page through the folder's playlists, start one and ask which is loaded. Each
 * request scans the folder again through listPlaylists(), so files that come or go show up without
 * any refresh. Lists are matched by object path when activated and by file path when looking for
 * the active one. call() sends either the reply or the error that a method filled in.
 */
#include "playlistsinterface.h"

#include "playlistfolder.h"

#include <algorithm>

namespace {

const char *const Alphabetical = "Alphabetical";
const char *const ModifiedDate = "ModifiedDate";

// By name as people read names ("2" before "10"); by age, oldest first.
struct SortedPlaylist
{
    FolderPlaylist list;
    std::string nameKey;
};

// The collation key is made once per list, not at each comparison. Equal ages fall back to the
// name and equal names to the path, so the order is the same at every scan and successive pages
// fit together.
std::vector<FolderPlaylist> sorted(std::vector<FolderPlaylist> lists, bool byAge)
{
    std::vector<SortedPlaylist> keyed;
    for (FolderPlaylist &list : lists) {
        gchar *key = g_utf8_collate_key_for_filename(list.name.c_str(), -1);
        keyed.push_back({std::move(list), key});
        g_free(key);
    }
    std::sort(keyed.begin(), keyed.end(),
              [byAge](const SortedPlaylist &a, const SortedPlaylist &b) {
                  if (byAge && a.list.modified != b.list.modified)
                      return a.list.modified < b.list.modified;
                  return a.nameKey != b.nameKey ? a.nameKey < b.nameKey : a.list.path < b.list.path;
              });
    std::vector<FolderPlaylist> result;
    for (SortedPlaylist &entry : keyed)
        result.push_back(std::move(entry.list));
    return result;
}

// A playlist as the bus shows it: its id, its name and no icon.
GVariant *described(const FolderPlaylist &list)
{
    return g_variant_new("(oss)", list.id.c_str(), list.name.c_str(), "");
}

} // namespace

GVariant *PlaylistsInterface::playlists(guint32 index, guint32 maxCount, const gchar *order,
                                        bool reverse, GError **error)
{
    bool byAge = g_str_equal(order, ModifiedDate);
    if (!byAge && !g_str_equal(order, Alphabetical)) {
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                    "the orderings are %s and %s, not %s", Alphabetical, ModifiedDate, order);
        return nullptr;
    }
    std::vector<FolderPlaylist> lists = sorted(listPlaylists(folder), byAge);
    // Reversing comes before the page is cut, so index counts from the start of the reversed
    // order.
    if (reverse)
        std::reverse(lists.begin(), lists.end());
    GVariantBuilder array;
    g_variant_builder_init(&array, G_VARIANT_TYPE("a(oss)"));
    // Comparing the difference avoids a 32-bit index + maxCount, which could wrap: with 12 lists,
    // index 10 and the largest maxCount give lists 10 and 11. An index past the end gives an empty
    // array.
    for (size_t i = index; i < lists.size() && i - index < maxCount; ++i)
        g_variant_builder_add_value(&array, described(lists[i]));
    return g_variant_new("(a(oss))", &array);
}

bool PlaylistsInterface::activate(const gchar *id, GError **error)
{
    // Only a list that is in the folder now, whatever the id spells.
    std::vector<FolderPlaylist> lists = listPlaylists(folder);
    auto found = std::find_if(lists.begin(), lists.end(),
                              [id](const FolderPlaylist &list) { return list.id == id; });
    if (found == lists.end()) {
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "no playlist %s", id);
        return false;
    }
    // The id has been found by now, so an unknown one leaves the player's list alone. clear() also
    // resets the position and resume time, which makes play() begin at the first entry.
    player.clear();
    player.add(found->path);
    player.play();
    return true;
}

GVariant *PlaylistsInterface::activePlaylist()
{
    const std::string &source = player.entries().source();
    if (!source.empty())
        for (const FolderPlaylist &list : listPlaylists(folder))
            if (list.path == source)
                return g_variant_new("(b@(oss))", TRUE, described(list));
    // An object path cannot be empty, so "/" fills its place when no list is active.
    return g_variant_new("(b(oss))", FALSE, "/", "", "");
}

GVariant *PlaylistsInterface::property(const gchar *property)
{
    if (g_str_equal(property, "PlaylistCount"))
        return g_variant_new_uint32(guint32(listPlaylists(folder).size()));
    if (g_str_equal(property, "Orderings")) {
        const char *orderings[] = {Alphabetical, ModifiedDate};
        return g_variant_new_strv(orderings, 2);
    }
    if (g_str_equal(property, "ActivePlaylist"))
        return activePlaylist();
    return nullptr;
}

void PlaylistsInterface::call(const gchar *method, GVariant *arguments,
                              GDBusMethodInvocation *invocation)
{
    GError *error = nullptr;
    GVariant *reply = nullptr;
    if (g_str_equal(method, "GetPlaylists")) {
        guint32 index = 0, maxCount = 0;
        const gchar *order = nullptr;
        // For "b" g_variant_get() writes a whole gboolean, which is an int; a C++ bool would be
        // too small.
        gboolean reverse = FALSE;
        g_variant_get(arguments, "(uu&sb)", &index, &maxCount, &order, &reverse);
        reply = playlists(index, maxCount, order, reverse, &error);
    } else if (g_str_equal(method, "ActivatePlaylist")) {
        const gchar *id = nullptr;
        g_variant_get(arguments, "(&o)", &id);
        activate(id, &error);
    }
    if (error)
        g_dbus_method_invocation_take_error(invocation, error);
    else
        g_dbus_method_invocation_return_value(invocation, reply);
}
