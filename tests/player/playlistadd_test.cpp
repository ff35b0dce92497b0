// How an .m3u given to the playlist is expanded, whichever way it is named.
#include "playlist.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PlaylistAdd, AListNamedByPathOrFileUriIsExpandedAlike)
{
    gchar *made = g_dir_make_tmp("tovel-add-XXXXXX", nullptr);
    ASSERT_NE(made, nullptr);
    const std::string directory = made;
    g_free(made);
    const std::string list = directory + "/my list.m3u";
    const std::string text = "a.ogg\n/music/b.mp3\n";
    ASSERT_TRUE(g_file_set_contents(list.c_str(), text.data(), gssize(text.size()), nullptr));
    gchar *uri = g_filename_to_uri(list.c_str(), nullptr, nullptr);
    ASSERT_NE(uri, nullptr);

    for (const std::string &name : {list, std::string(uri)}) {
        SCOPED_TRACE(name);
        Playlist playlist;
        ASSERT_EQ(playlist.add(name), 2);
        EXPECT_EQ(playlist.location(0), directory + "/a.ogg");
        EXPECT_EQ(playlist.location(1), "/music/b.mp3");
    }
    g_free(uri);
    g_unlink(list.c_str());
    g_rmdir(directory.c_str());
}

} // namespace
