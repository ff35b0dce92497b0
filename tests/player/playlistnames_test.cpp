// The playlist keeps its locations compactly and the tags of the entries asked
// about last: what it gives back is what went in, entry by entry.
#include "playlist.h"
#include "playlistnames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(PlaylistNames, GiveBackEveryLocationAsItCame)
{
    // Folders shared with the entry before, folders that begin alike, names with
    // no folder, and names long enough that their bytes fill block after block.
    std::vector<std::string> locations = {
        "/a/b/x.ogg",
        "/a/b/y.ogg",
        "/a/bc/z.ogg",
        "/a/b/w.ogg",
        "/a/b/",
        "name.mp3",
        "",
        "/",
        "http://radio.invalid/stream",
        "http://radio.invalid/",
    };
    for (int i = 0; i < 100; ++i)
        locations.push_back("/long/" + std::string(4000, char('a' + i % 26)) + "/" +
                            std::to_string(i) + ".ogg");
    PlaylistNames names;
    for (const std::string &location : locations)
        names.add(location);
    ASSERT_EQ(names.size(), locations.size());
    for (size_t i = 0; i < locations.size(); ++i) {
        EXPECT_EQ(names.at(i), locations[i]) << i;
        EXPECT_TRUE(names.equals(i, locations[i])) << i;
    }
    EXPECT_FALSE(names.equals(0, "/a/b/"));
    EXPECT_FALSE(names.equals(0, "/a/b/x.ogg2"));
    EXPECT_FALSE(names.equals(4, "/a/b/x.ogg"));
    EXPECT_FALSE(names.equals(2, "/a/b/cz.ogg"));

    names.clear();
    EXPECT_EQ(names.size(), 0u);
    names.add("/after/clear.ogg");
    EXPECT_EQ(names.at(0), "/after/clear.ogg");
}

TEST(PlaylistNames, FindTellsEntriesApartByTheirWholeLocation)
{
    Playlist list;
    for (const char *name : {"/m/a/1.ogg", "/m/a/2.ogg", "/m/b/1.ogg", "/m/a/1.ogg"})
        list.add(name);
    EXPECT_EQ(list.find("/m/a/1.ogg"), 0);
    EXPECT_EQ(list.find("/m/b/1.ogg"), 2);
    EXPECT_EQ(list.find("/m/a/"), -1);
    EXPECT_EQ(list.find("/m/b/1.og"), -1);
}

// Entries that are no files have the title of their name, which tells them apart.
TEST(PlaylistNames, TagsKeptForSomeEntriesAreEachEntrysOwn)
{
    const int count = int(Playlist::KeptInfos) + 40;
    Playlist list;
    for (int i = 0; i < count; ++i)
        list.add("/nowhere/" + std::to_string(i) + ".ogg");
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(list.info(i).title, std::to_string(i));
    // Asked again in another order, those kept and those read again alike.
    for (int i = count - 1; i >= 0; i -= 3)
        EXPECT_EQ(list.info(i).title, std::to_string(i));
    for (int i = 0; i < count; i += 7)
        EXPECT_EQ(list.info(i).title, std::to_string(i));

    // A new list in the place of the old has tags of its own.
    list.clear();
    list.add("/nowhere/other.ogg");
    EXPECT_EQ(list.info(0).title, "other");
}

} // namespace
