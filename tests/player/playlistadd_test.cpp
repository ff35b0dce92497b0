// How an .m3u given to the playlist is expanded, whichever way it is named.
#include "playlist.h"
#include "scratchfolder.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PlaylistAdd, AListNamedByPathOrFileUriIsExpandedAlike)
{
    const ScratchFolder scratch("tovel-add");
    const std::string list = scratch.write("my list.m3u", "a.ogg\n/music/b.mp3\n");
    ASSERT_FALSE(list.empty());
    gchar *uri = g_filename_to_uri(list.c_str(), nullptr, nullptr);
    ASSERT_NE(uri, nullptr);

    for (const std::string &name : {list, std::string(uri)}) {
        SCOPED_TRACE(name);
        Playlist playlist;
        ASSERT_EQ(playlist.add(name), 2);
        EXPECT_EQ(playlist.location(0), scratch.path() + "/a.ogg");
        EXPECT_EQ(playlist.location(1), "/music/b.mp3");
    }
    g_free(uri);
}

} // namespace
