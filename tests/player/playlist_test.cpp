// The playlist as the daemon reports it: where it comes from at start, titles and
// lengths from the tags, adding and clearing, what is kept between runs, and how
// much it holds.
#include "fixture.h"

#include "packet.h"
#include "playlist.h"
#include "playlistgenerator.h"

#include <QDir>
#include <sys/stat.h>

namespace {

// Inside this unnamed namespace the fixture hides the daemon's class of the same name, so that
// class has to be written ::Playlist here. The tests start the daemon, send it requests and read
// back its answers; those about saved state also quit it, then look at the file it left or start
// it again.
class Playlist : public PlayerTest
{
protected:
    // How many times the daemon said `text` on stderr.
    int timesSaid(const std::string &text)
    {
        std::string errors = daemon.errors();
        int times = 0;
        for (size_t at = errors.find(text); at != std::string::npos; at = errors.find(text, at + 1))
            ++times;
        return times;
    }
};

// The daemon's list, beside the fixture of the same name.
constexpr int MaxEntries = ::Playlist::MaxEntries;

TEST_F(Playlist, TitlesAndLengthsComeFromTheTags)
{
    startWith({tracks().mp3, tracks().ogg, tracks().wav});
    struct Case
    {
        int position;
        std::string title;
    } cases[] = {{0, "Alpha - First"}, {1, "Бета - Вторая"}, {2, "plain tone"}};
    for (const Case &c : cases) {
        EXPECT_EQ(taken(xmms_remote_get_playlist_title(s, c.position)), c.title);
        // MP3 encoders add a few frames of padding.
        EXPECT_NEAR(xmms_remote_get_playlist_time(s, c.position), 1000, 100) << c.title;
    }
    // Three entries fill positions 0 to 2, so 3 is the first one past the end and -1 lies before
    // the start; neither may answer with a neighbouring entry.
    EXPECT_EQ(taken(xmms_remote_get_playlist_title(s, 3)), "<null>");
    EXPECT_EQ(taken(xmms_remote_get_playlist_file(s, -1)), "<null>");
    EXPECT_EQ(xmms_remote_get_playlist_time(s, 3), -1);
}

TEST_F(Playlist, AddingAndClearing)
{
    std::string relative = "here.ogg";
    // The link lies in daemon.home under the bare name sent below. The list must report the link's
    // own path, while the title comes from the tags of the track it points to.
    ASSERT_EQ(symlink(tracks().ogg.c_str(), (daemon.home + "/" + relative).c_str()), 0);
    startWith({tracks().mp3});
    xmms_remote_playlist_add_url_string(s, relative.c_str()); // from the daemon's directory
    // Names under .invalid never resolve, so the title has to be made from the URL alone:
    // stream.mp3?x=1 loses its query and its extension and leaves stream.
    xmms_remote_playlist_add_url_string(s, "http://radio.invalid/live/stream.mp3?x=1");
    ASSERT_EQ(xmms_remote_get_playlist_length(s), 3);
    EXPECT_EQ(taken(xmms_remote_get_playlist_file(s, 0)), tracks().mp3);
    EXPECT_EQ(taken(xmms_remote_get_playlist_file(s, 1)), daemon.home + "/" + relative);
    EXPECT_EQ(taken(xmms_remote_get_playlist_title(s, 1)), "Бета - Вторая");
    EXPECT_EQ(taken(xmms_remote_get_playlist_file(s, 2)),
              "http://radio.invalid/live/stream.mp3?x=1");
    EXPECT_EQ(taken(xmms_remote_get_playlist_title(s, 2)), "stream");
    EXPECT_EQ(xmms_remote_get_playlist_time(s, 2), -1) << "a stream has no known length";

    xmms_remote_play(s);
    xmms_remote_playlist_clear(s);
    EXPECT_EQ(xmms_remote_get_playlist_length(s), 0);
    EXPECT_EQ(xmms_remote_is_playing(s), 0);
    xmms_remote_play(s); // nothing to play
    EXPECT_EQ(xmms_remote_is_playing(s), 0);
}

TEST_F(Playlist, PlaysTheAllTracksListTheFrontEndWrote)
{
    // A music folder with loose tracks and a sub-folder, names the generator must keep.
    std::string music = makeDirectory("music-" + std::to_string(s));
    ASSERT_EQ(mkdir((music + "/Рок").c_str(), 0700), 0);
    // All three names link to the same Ogg file, whatever their extension, because only names are
    // compared here.
    for (const std::string &name :
         {std::string("/a b.ogg"), std::string("/Рок/песня.mp3"), std::string("/Рок/z.wav")})
        ASSERT_EQ(symlink(tracks().ogg.c_str(), (music + name).c_str()), 0);
    std::string playlists = daemon.home + "/.xmms/Playlist";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(playlists)));
    PlaylistWork work;
    generatePlaylists(QString::fromStdString(music), QString::fromStdString(playlists), work);
    std::string all = readFile(playlists + "/Все треки.m3u");
    ASSERT_FALSE(all.empty()) << "the generator wrote no all-tracks list";

    // As the front end starts it: HOME is "./", the base directory is its working one.
    ASSERT_TRUE(daemon.start({}, {"HOME=./"})) << daemon.errors();
    ASSERT_TRUE(eventually([&] { return xmms_remote_is_running(s) != 0; })) << daemon.errors();
    std::vector<std::string> lines;
    // Only text ended by a line feed counts as a line: two lines that both end in one give two
    // entries, and the search from past the last line feed ends the loop.
    for (size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(all.substr(start, end - start));
    ASSERT_EQ(xmms_remote_get_playlist_length(s), int(lines.size()));
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(taken(xmms_remote_get_playlist_file(s, int(i))), lines[i]);
    // The comparisons above would still agree if the generator had missed a track; the count ties
    // the list to the three links.
    EXPECT_EQ(lines.size(), 3u);
}

TEST_F(Playlist, QuitSavesWhereItWasAndTheNextStartResumesThere)
{
    startWith({tracks().mp3, tracks().longOgg});
    xmms_remote_toggle_repeat(s);
    xmms_remote_set_eq_band(s, 4, 2.5f);
    xmms_remote_set_playlist_pos(s, 1);
    xmms_remote_play(s);
    xmms_remote_jump_to_time(s, 2000);
    // Waiting for more than 2000 ms shows that the jump took effect, and pausing before the time
    // is read keeps it from moving on before the quit.
    ASSERT_TRUE(eventually([&] { return xmms_remote_get_output_time(s) > 2000; }));
    xmms_remote_pause(s);
    int played = xmms_remote_get_output_time(s);
    ASSERT_EQ(daemon.quit(), 0) << daemon.errors();
    struct stat st;
    EXPECT_NE(lstat(daemon.socketPath().c_str(), &st), 0) << "socket left behind";

    ASSERT_TRUE(daemon.startAndWait({})) << daemon.errors();
    EXPECT_EQ(xmms_remote_get_playlist_length(s), 2);
    EXPECT_EQ(taken(xmms_remote_get_playlist_file(s, 1)), tracks().longOgg);
    EXPECT_EQ(xmms_remote_get_playlist_pos(s), 1);
    EXPECT_EQ(xmms_remote_is_repeat(s), 1);
    EXPECT_EQ(xmms_remote_get_eq_band(s, 4), 2.5f);
    EXPECT_EQ(xmms_remote_is_playing(s), 0) << "waits for the front end's play";
    xmms_remote_play(s);
    // A start from the beginning would report less than the time read at the pause; the wait that
    // follows shows that playback also moves on.
    EXPECT_GE(xmms_remote_get_output_time(s), played);
    EXPECT_TRUE(eventually([&] { return xmms_remote_get_output_time(s) > played; }));
    EXPECT_EQ(xmms_remote_get_playlist_pos(s), 1);
}

TEST_F(Playlist, FilesOnTheCommandLineComeBeforeTheSavedList)
{
    startWith({tracks().mp3, tracks().ogg});
    // Moving to entry 1 makes the position at quit differ from 0, so the last check can tell a
    // fresh start from a resumed one.
    xmms_remote_playlist_next(s);
    ASSERT_EQ(daemon.quit(), 0);

    ASSERT_TRUE(daemon.startAndWait({tracks().wav})) << daemon.errors();
    EXPECT_EQ(xmms_remote_get_playlist_length(s), 1);
    EXPECT_EQ(taken(xmms_remote_get_playlist_file(s, 0)), tracks().wav);
    EXPECT_EQ(xmms_remote_get_playlist_pos(s), 0);
}

TEST_F(Playlist, AnM3uOnTheCommandLineIsExpanded)
{
    // Comments and blank lines skipped, CR LF accepted, a relative line taken from
    // the list's own folder (the tracks lie in testDirectory()/tracks).
    std::string list = makeDirectory("lists") + "/list.m3u";
    // The second line feed pair leaves a line holding nothing but a CR, and the last line ends in
    // LF alone. Locations are compared as text, so the .. must be resolved away for the second
    // entry to equal tracks().ogg.
    writeFile(list, "#EXTM3U\r\n" + tracks().mp3 + "\r\n\r\n../tracks/second.ogg\n");
    startWith({list});
    ASSERT_EQ(xmms_remote_get_playlist_length(s), 2);
    EXPECT_EQ(taken(xmms_remote_get_playlist_file(s, 0)), tracks().mp3);
    EXPECT_EQ(taken(xmms_remote_get_playlist_file(s, 1)), tracks().ogg);
}

TEST_F(Playlist, AddsLongerThanAPathAreRefusedAndSaidOnce)
{
    startWith({tracks().mp3});
    // The prefix is 7 bytes, so the name has XMMS_MAX_DATA_LENGTH - 1 bytes and, with its closing
    // null, comes to XMMS_MAX_DATA_LENGTH exactly.
    std::string tooLong = "/music/" + std::string(XMMS_MAX_DATA_LENGTH - 8, 'a');
    for (int i = 0; i < 20; ++i)
        xmms_remote_playlist_add_url_string(s, tooLong.c_str());
    xmms_remote_playlist_add_url_string(s, tracks().ogg.c_str());
    ASSERT_EQ(xmms_remote_get_playlist_length(s), 2);
    EXPECT_EQ(taken(xmms_remote_get_playlist_file(s, 1)), tracks().ogg);
    EXPECT_EQ(timesSaid("longer than"), 1) << daemon.errors();

    ASSERT_EQ(daemon.quit(), 0) << daemon.errors();
    std::string saved = readFile(daemon.home + "/.xmms/tovel-player.m3u");
    EXPECT_TRUE(saved == tracks().mp3 + "\n" + tracks().ogg + "\n")
        << "the saved list holds " << saved.size() << " bytes";
}

TEST_F(Playlist, ASavedListPastTheCountIsReadUpToItAndTakesNoMore)
{
    std::string kept;
    // None of these files needs to exist, as the test reads back only names and counts.
    for (int i = 0; i < MaxEntries; ++i)
        kept += "/music/" + std::to_string(i) + ".ogg\n";
    ASSERT_EQ(g_mkdir_with_parents((daemon.home + "/.xmms").c_str(), 0700), 0);
    // kept already holds MaxEntries lines, so the added one is the first past the limit.
    writeFile(daemon.home + "/.xmms/tovel-player.m3u", kept + "/music/one-too-many.ogg\n");

    startWith({});
    EXPECT_EQ(xmms_remote_get_playlist_length(s), MaxEntries);
    EXPECT_EQ(taken(xmms_remote_get_playlist_file(s, MaxEntries - 1)),
              "/music/" + std::to_string(MaxEntries - 1) + ".ogg");
    xmms_remote_playlist_add_url_string(s, tracks().ogg.c_str());
    EXPECT_EQ(xmms_remote_get_playlist_length(s), MaxEntries);
    // The list overflows twice, once while the saved file is read and once by the request, yet the
    // message is expected a single time.
    EXPECT_EQ(timesSaid("full"), 1) << daemon.errors();

    ASSERT_EQ(daemon.quit(), 0) << daemon.errors();
    std::string saved = readFile(daemon.home + "/.xmms/tovel-player.m3u");
    EXPECT_EQ(saved.size(), kept.size());
    // Comparing inside EXPECT_TRUE keeps a failure from printing two texts of MaxEntries lines.
    EXPECT_TRUE(saved == kept) << "the saved list is not the first entries read";
}

} // namespace
