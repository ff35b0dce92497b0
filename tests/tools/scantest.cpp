// tovel-skin scan: what the playlists take in of a music folder under a config's
// [Tovel] settings, as the run script asks it.
#include "skintoolrun.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct ScanCase
{
    const char *name;
    const char *config; // the config file's text; null: no file
    QStringList tracks; // files below the music folder
    int status;
    QString printed; // stdout; empty: nothing
    QString note;    // on stderr; empty: nothing expected
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name for a parameter,
// where it would otherwise dump the struct's bytes.
void PrintTo(const ScanCase &c, std::ostream *os)
{
    *os << c.name;
}

class Scan : public testing::TestWithParam<ScanCase>
{
};

TEST_P(Scan, CountsWhatThePlaylistsTakeIn)
{
    const ScanCase &c = GetParam();
    // Counts on across the cases in one process, so each works in a folder of its own (scan1,
    // scan2 and so on) and finds no tracks left by another.
    static int run = 0;
    const QString dir = testRoot() + QStringLiteral("/scan%1").arg(++run);
    const QString music = dir + "/music";
    const QString config = dir + "/config";
    ASSERT_TRUE(QDir().mkpath(music));
    for (const QString &track : c.tracks) {
        const QString path = music + "/" + track;
        // QFile creates no folders, so a track such as Artist/Album/2.mp3 needs its parents made
        // first.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Without a text the path is still handed to the tool, but no file stands there.
    if (c.config) {
        // The file is closed, and so flushed, when this block ends, before the tool is started to
        // read it.
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.config);
    }

    const ToolRun result = runSkinTool({"scan", config, music});
    EXPECT_EQ(result.status, c.status) << result.errors.toStdString();
    // Empty lines were dropped when the output was split, so a silent run joins to an empty string
    // and matches an empty `printed`.
    EXPECT_EQ(result.lines.join('\n'), c.printed);
    if (c.note.isEmpty())
        EXPECT_TRUE(result.errors.isEmpty()) << result.errors.toStdString();
    else
        EXPECT_TRUE(result.errors.contains(QString(c.note).replace("CONFIG", config)))
            << result.errors.toStdString();
}

// The depth counts folders below the music folder. With 1, loose.MP3 and Album/1.ogg make 2
// tracks, while cover.jpg and the file in .hidden add none. With 2, Artist/Album/2.mp3 is counted
// and the track in CD1, three folders down, is not.
INSTANTIATE_TEST_SUITE_P(
    Tools, Scan,
    testing::Values(
        ScanCase{"LooseAndFolderTracksWithoutAConfig",
                 nullptr,
                 {"loose.MP3", "Album/1.ogg", "Album/cover.jpg", ".hidden/2.mp3"},
                 0,
                 "2 tracks within ScanDepth=1",
                 ""},
        ScanCase{"DeeperThanTheDefaultNamesTheDepthNeeded",
                 "[Tovel]\nScanDepth=1\n",
                 {"Artist/Album/CD1/1.mp3", "Artist/Album/2.mp3"},
                 1,
                 "",
                 "lie deeper than ScanDepth=1 reaches; set [Tovel] ScanDepth=3 in CONFIG"},
        ScanCase{"ADeepEnoughSettingReachesThem",
                 "[tovel]\nscandepth = 2 ; albums\n",
                 {"Artist/Album/CD1/1.mp3", "Artist/Album/2.mp3"},
                 0,
                 "1 tracks within ScanDepth=2",
                 ""},
        ScanCase{"NoTracksAtAll", nullptr, {"notes.txt", "Sub/readme"}, 1, "", "no tracks in"},
        ScanCase{"BeyondTheDeepestScanIsNoTrack",
                 "[Tovel]\nScanDepth=9\n",
                 {"1/2/3/4/5/6/7/8/9/deep.mp3"},
                 1,
                 "",
                 "no tracks in"}),
    [](const testing::TestParamInfo<ScanCase> &info) { return std::string(info.param.name); });

} // namespace
