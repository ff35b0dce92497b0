// The list the daemon starts with when its command line names nothing: a saved
// list that was a copy of one the front end generates is read afresh, so that
// new tracks play, and resumes at the saved entry by its path; a list built by
// other means is kept as saved.
#include "fixture.h"

#include <unistd.h>
#include <vector>

namespace {

class StartList : public PlayerTest
{
protected:
    std::string generated(const std::string &name) { return lists + "/" + name; }

    void writeList(const std::string &name, const std::vector<std::string> &entries)
    {
        ASSERT_EQ(g_mkdir_with_parents(lists.c_str(), 0700), 0);
        std::string text;
        for (const std::string &entry : entries)
            text += entry + "\n";
        writeFile(generated(name), text);
    }

    std::vector<std::string> entries()
    {
        std::vector<std::string> files;
        for (int i = 0; i < xmms_remote_get_playlist_length(s); ++i)
            files.push_back(taken(xmms_remote_get_playlist_file(s, i)));
        return files;
    }

    // Stands at `position`, `ms` into it, paused; then quits.
    void quitAt(int position, int ms)
    {
        xmms_remote_set_playlist_pos(s, position);
        xmms_remote_play(s);
        xmms_remote_jump_to_time(s, ms);
        ASSERT_TRUE(eventually([&] { return xmms_remote_get_output_time(s) > ms; }));
        xmms_remote_pause(s);
        ASSERT_EQ(daemon.quit(), 0) << daemon.errors();
    }

    const std::string lists = daemon.home + "/.xmms/Playlist";
    const std::string allTracks = "Все треки.m3u";
};

TEST_F(StartList, TheAllTracksListIsReadAfreshAndResumedAtTheSavedEntryByItsPath)
{
    const Tracks &t = tracks();
    writeList(allTracks, {t.mp3, t.longOgg});
    startWith({});
    ASSERT_EQ(entries(), (std::vector<std::string>{t.mp3, t.longOgg}));
    quitAt(1, 2000);

    // A track added to the card comes before the one playing.
    writeList(allTracks, {t.wav, t.mp3, t.longOgg});
    startWith({});
    EXPECT_EQ(entries(), (std::vector<std::string>{t.wav, t.mp3, t.longOgg}));
    EXPECT_EQ(xmms_remote_get_playlist_pos(s), 2);
    xmms_remote_play(s);
    EXPECT_GE(xmms_remote_get_output_time(s), 2000) << "the saved time is resumed";
    quitAt(2, 1000);

    // The track that was playing is gone: the first entry, from its start.
    writeList(allTracks, {t.ogg, t.mp3});
    startWith({});
    EXPECT_EQ(entries(), (std::vector<std::string>{t.ogg, t.mp3}));
    EXPECT_EQ(xmms_remote_get_playlist_pos(s), 0);
    xmms_remote_play(s);
    EXPECT_LT(xmms_remote_get_output_time(s), 1000);
}

TEST_F(StartList, AListLoadedByRequestIsReadAfreshUntilSomethingElseIsAdded)
{
    const Tracks &t = tracks();
    writeList("Rock.m3u", {t.mp3});
    startWith({t.wav});
    // How the front end loads a list: clear, add the list's path, play.
    xmms_remote_playlist_clear(s);
    xmms_remote_playlist_add_url_string(s, generated("Rock.m3u").c_str());
    ASSERT_EQ(daemon.quit(), 0) << daemon.errors();

    writeList("Rock.m3u", {t.mp3, t.ogg});
    startWith({});
    EXPECT_EQ(entries(), (std::vector<std::string>{t.mp3, t.ogg}));

    // One more track by hand makes it a list of the user's own, kept as it is.
    xmms_remote_playlist_add_url_string(s, t.wav.c_str());
    ASSERT_EQ(daemon.quit(), 0) << daemon.errors();
    writeList("Rock.m3u", {t.longOgg});
    startWith({});
    EXPECT_EQ(entries(), (std::vector<std::string>{t.mp3, t.ogg, t.wav}));
}

TEST_F(StartList, ASavedListIsKeptWhenTheListItCameFromIsGone)
{
    const Tracks &t = tracks();
    writeList(allTracks, {t.mp3, t.ogg});
    startWith({});
    ASSERT_EQ(daemon.quit(), 0) << daemon.errors();
    ASSERT_EQ(unlink(generated(allTracks).c_str()), 0);
    startWith({});
    EXPECT_EQ(entries(), (std::vector<std::string>{t.mp3, t.ogg}));
}

} // namespace
