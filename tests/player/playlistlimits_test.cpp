// How much a playlist holds, whichever way its entries arrive: one by one (a
// request or the command line) or from an .m3u. Past its limits an entry is left
// out and the rest of the list stays as it was.
#include "playlist.h"
#include "scratchfolder.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// An absolute name of exactly `length` bytes.
std::string nameOfLength(size_t length, char fill = 'a')
{
    std::string name = "/music/";
    return name + std::string(length - name.size(), fill);
}

class PlaylistLimits : public testing::Test
{
protected:
    std::string writeList(const std::string &name, const std::vector<std::string> &lines)
    {
        std::string text;
        for (const std::string &line : lines)
            text += line + '\n';
        const std::string path = scratch.write(name, text);
        EXPECT_FALSE(path.empty());
        return path;
    }

    // The two ways entries arrive, each filling a list of its own.
    struct Way
    {
        const char *name;
        std::function<void(PlaylistLimits &, Playlist &, const std::vector<std::string> &)> add;
    };
    static std::vector<Way> ways()
    {
        return {
            {"one by one",
             [](PlaylistLimits &, Playlist &list, const std::vector<std::string> &names) {
                 for (const std::string &name : names)
                     list.add(name);
             }},
            {"from an .m3u",
             [](PlaylistLimits &self, Playlist &list, const std::vector<std::string> &names) {
                 ASSERT_TRUE(list.addM3u(self.writeList("list.m3u", names)));
             }},
        };
    }

    ScratchFolder scratch{"tovel-limits"};
};

TEST_F(PlaylistLimits, AnEntryLongerThanAPathIsLeftOut)
{
    const size_t longest = Playlist::MaxLocationLength;
    std::string uriLongerThanAPath = "http://radio.invalid/" + std::string(longest, 's');
    std::vector<std::string> names = {
        "/music/before.ogg",   nameOfLength(longest + 1, 'x'),
        nameOfLength(longest), nameOfLength(64 * 1024, 'y'),
        uriLongerThanAPath,    "file://" + nameOfLength(longest + 1, 'z'),
        "/music/after.ogg",
    };
    for (const Way &way : ways()) {
        SCOPED_TRACE(way.name);
        Playlist list;
        way.add(*this, list, names);
        ASSERT_EQ(list.size(), 3);
        EXPECT_EQ(list.location(0), "/music/before.ogg");
        EXPECT_EQ(list.location(1), nameOfLength(longest));
        EXPECT_EQ(list.location(2), "/music/after.ogg");
    }
}

TEST_F(PlaylistLimits, AFullListTakesNoMoreEntries)
{
    std::vector<std::string> names;
    for (int i = 0; i < Playlist::MaxEntries + 10; ++i)
        names.push_back("/music/" + std::to_string(i) + ".ogg");
    for (const Way &way : ways()) {
        SCOPED_TRACE(way.name);
        Playlist list;
        way.add(*this, list, names);
        ASSERT_EQ(list.size(), Playlist::MaxEntries);
        EXPECT_EQ(list.location(Playlist::MaxEntries - 1), names[Playlist::MaxEntries - 1]);

        EXPECT_EQ(list.add("/music/one-more.ogg"), 0);
        EXPECT_EQ(list.add(writeList("more.m3u", {"/music/more.ogg"})), 0);
        EXPECT_EQ(list.size(), Playlist::MaxEntries);
    }
}

TEST_F(PlaylistLimits, NamesAtTheLongestFillTheListByTheirBytesBeforeTheCount)
{
    // Each of the longest names alone would let the list grow to hundreds of
    // megabytes before the count stops it.
    const size_t longest = Playlist::MaxLocationLength;
    const int fit = int(Playlist::MaxTotalLocationBytes / longest);
    std::vector<std::string> names;
    for (int i = 0; i < fit + 5; ++i) {
        std::string name = nameOfLength(longest);
        const std::string number = std::to_string(i);
        name.replace(name.size() - number.size(), number.size(), number);
        names.push_back(name);
    }
    for (const Way &way : ways()) {
        SCOPED_TRACE(way.name);
        Playlist list;
        way.add(*this, list, names);
        ASSERT_EQ(list.size(), fit);
        EXPECT_EQ(list.location(fit - 1), names[size_t(fit - 1)]);

        list.clear();
        EXPECT_EQ(list.add(names[0]), 1) << "a cleared list has room again";
    }
}

TEST_F(PlaylistLimits, TheSavedListHoldsOnlyWhatTheListTook)
{
    // As a client adding what it likes would leave the list: thousands of entries
    // too long, then a list past the count with the longest entries among them.
    Playlist list;
    for (int i = 0; i < 2000; ++i)
        list.add(nameOfLength(64 * 1024 - 1));
    std::vector<std::string> names;
    for (int i = 0; i < Playlist::MaxEntries + 1; ++i)
        names.push_back(i < 1000 ? nameOfLength(Playlist::MaxLocationLength, char('a' + i % 26))
                                 : "/music/" + std::to_string(i) + ".ogg");
    list.addM3u(writeList("list.m3u", names));
    std::string taken;
    for (int i = 0; i < Playlist::MaxEntries; ++i)
        taken += names[size_t(i)] + '\n';

    const std::string saved = scratch.path() + "/saved.m3u";
    ASSERT_TRUE(list.saveM3u(saved));
    gchar *contents = nullptr;
    gsize length = 0;
    ASSERT_TRUE(g_file_get_contents(saved.c_str(), &contents, &length, nullptr));
    std::string text(contents, length);
    g_free(contents);
    EXPECT_EQ(text.size(), taken.size());
    EXPECT_TRUE(text == taken) << "the saved list is not the first entries that were added";

    // Read at the next start, it is the same list.
    Playlist again;
    ASSERT_TRUE(again.addM3u(saved));
    ASSERT_EQ(again.size(), Playlist::MaxEntries);
    for (int i : {0, 999, 1000, Playlist::MaxEntries - 1})
        EXPECT_EQ(again.location(i), names[size_t(i)]) << i;
}

} // namespace
