// Building the window: its place and size, the scales from the pictures, and bad
// input that must still give a window.
#include "windowtest.h"

#include "playlistgenerator.h"
#include "skinpictures.h"
#include "texthelpers.h"
#include "warninglog.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QMap>
#include <QtEndian>
#include <cstring>
#include <sys/stat.h>
#include <zlib.h>

namespace {

// An ASSERT ends only the function it stands in, which must return void. After a failed open the
// test is marked as failed, but the caller goes on. The file's folder must exist already.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// Every file under `dir` but the playlists, with its content.
QMap<QString, QByteArray> filesBesidesPlaylists(const QString &dir)
{
    QMap<QString, QByteArray> files;
    // Hidden is needed for .xmms itself, and Dirs makes an added empty folder show up. System is
    // not among the filters, so the FIFOs that some cases create are not listed; opening one for
    // reading would block.
    QDirIterator it(dir, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(dir).relativeFilePath(path);
        // The folder's own entry, ".xmms/Playlist", has no final slash and stays in the map, so
        // creating or removing the folder counts as a difference while its contents do not.
        if (relative.startsWith(".xmms/Playlist/"))
            continue;
        QFile file(path);
        // A folder cannot be opened as a file and gets the marker instead of a content.
        files[relative] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<dir>");
    }
    return files;
}

// Compares the whole struct at once, so a field added to SkinLayout later is checked without a
// change here.
bool layoutIsZero(const SkinLayout &layout)
{
    const SkinLayout zero{};
    return std::memcmp(&layout, &zero, sizeof zero) == 0;
}

} // namespace

TEST_F(WindowTest, SitsAtTheBottomOfTheScreenAsHighAsItsBackground)
{
    TestSkin s = TestSkin::spaced();
    // The screen is 320 pixels high, so a background of 200 puts the window's top at 320 - 200 =
    // 120.
    s.sizes["bg_play.png"] = {240, 200};
    build(s);

    EXPECT_EQ(window->size(), QSize(240, 200));
    EXPECT_EQ(window->pos(), QPoint(0, 120));
    EXPECT_EQ(window->backBuffer.size(), QSize(240, 200));
    EXPECT_EQ(window->bgHeight, 200);
    EXPECT_EQ(window->screen, NoScreen);
    EXPECT_EQ(window->font(), window->nameFont);
}

TEST_F(WindowTest, ScalesComeFromThePicturesSizes)
{
    TestSkin s = TestSkin::spaced();
    // The two scales are told apart from the sizes used as they are: the width of 50 gives the
    // scale of 0.5, while the height of 7 is kept unchanged.
    s.sizes["volumebar.png"] = {50, 7};
    // The width of 9 is kept as it is. The height of 64 gives 64 / 320 = 0.2 for a band and 64 /
    // 160 = 0.4 for the preamp.
    s.sizes["equal.png"] = {9, 64};
    build(s);

    EXPECT_EQ(window->volumeBarHeight, 7);
    EXPECT_FLOAT_EQ(window->volumeBarScale, 0.5f);
    EXPECT_EQ(window->equalWidth, 9);
    EXPECT_FLOAT_EQ(window->equalBandScale, 64 / 320.0f);
    EXPECT_FLOAT_EQ(window->equalPreampScale, 64 / 160.0f);
}

TEST_F(WindowTest, PicturesBeyondTheScreenStayEmptyWithAWarningNamingThem)
{
    TestSkin s = TestSkin::spaced();
    // One pixel too wide, one too high, far beyond both; the background just fits.
    const QMap<QString, QSize> beyond = {
        {"repeat.png", {241, 10}}, {"on.png", {10, 321}}, {"shuffle.png", {5600, 5600}}};
    for (auto it = beyond.cbegin(); it != beyond.cend(); ++it)
        s.sizes[it.key()] = it.value();
    s.sizes["bg_play.png"] = {240, 320};

    QStringList warnings;
    {
        // The block limits what is counted: the warnings are copied out while the log is still
        // alive, right after the window was built.
        const WarningLog log;
        build(s);
        warnings = WarningLog::warnings;
    }

    // Goes through the whole table of pictures and not just the three refused ones, so that a
    // refusal which takes another picture with it is noticed.
    for (const SkinPicture &picture : skinPictures) {
        // The table holds pointers to members, and the smart pointer has no ->* of its own, hence
        // the get().
        const QPixmap &pixmap = window.get()->*picture.pixmap;
        const auto refused = beyond.constFind(picture.file);
        if (refused == beyond.cend()) {
            EXPECT_FALSE(pixmap.isNull()) << picture.file;
            continue;
        }
        EXPECT_TRUE(pixmap.isNull()) << picture.file;
        const QString size = QString("%1x%2").arg(refused->width()).arg(refused->height());
        EXPECT_EQ(warnings.filter(picture.file).size(), 1) << picture.file;
        // value(0) gives an empty string when no warning names the picture, so the check fails
        // with its message where an index would abort.
        EXPECT_TRUE(warnings.filter(picture.file).value(0).contains(size))
            << qPrintable(warnings.join('\n'));
    }
    // One warning for each refused picture was checked above; the equal total shows that there are
    // no others.
    EXPECT_EQ(warnings.size(), beyond.size()) << qPrintable(warnings.join('\n'));
    EXPECT_EQ(window->bgHeight, 320);
}

// A picture of the screen's size whose image data goes on for 64 MiB of zeros after
// the picture (a few hundred KiB of file): refused with one warning for the work
// its decoding would cost, not decoded.
TEST_F(WindowTest, PictureHoldingFarMoreThanItsSizeIsRefusedWithOneWarning)
{
    const int width = 240, height = 320;
    // Each row of a PNG starts with a filter byte, followed here by 4 bytes for each pixel: 1 +
    // 240 * 4 = 961 bytes, times 320 rows makes 307520. This much is a complete, fully transparent
    // picture.
    QByteArray raw(height * (1 + width * 4), '\0');
    raw += QByteArray(64 << 20, '\0');
    // compressBound gives the most room the result can need. compress2 then sets `size` to the
    // bytes really used, and the buffer is cut to that.
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray deflated(int(size), '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef *>(deflated.data()), &size,
                        reinterpret_cast<const Bytef *>(raw.constData()), uLong(raw.size()), 9),
              Z_OK);
    deflated.resize(int(size));
    // A PNG chunk is the length, the type, the body and a checksum, with the numbers in big-endian
    // order. The length counts the body alone, while the checksum covers the type as well.
    auto chunk = [](const char *type, const QByteArray &body) {
        QByteArray out(4, '\0');
        qToBigEndian<quint32>(quint32(body.size()), out.data());
        const QByteArray typed = QByteArray(type, 4) + body;
        QByteArray crc(4, '\0');
        qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()),
                                            uInt(typed.size()))),
                              crc.data());
        return out + typed + crc;
    };
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(width, ihdr.data());
    qToBigEndian<quint32>(height, ihdr.data() + 4);
    // Eight bits per channel, and in the next byte colour type 6, which is RGB with alpha.
    // Together they make the 4 bytes per pixel counted above. The remaining header bytes stay
    // zero.
    ihdr[8] = 8;
    ihdr[9] = 6;
    const QByteArray bomb = QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) +
                            chunk("IDAT", deflated) + chunk("IEND", {});
    // The file must stay below the limit on file size, or it would be refused for that and the
    // check on its image data would not be reached.
    ASSERT_LT(bomb.size(), skinPictureMaxFileBytes);

    TestSkin s = TestSkin::spaced();
    ASSERT_TRUE(prepareBaseDir(baseDir, "Solid", s));
    // Replaces the good play.png, so it has to come after the skin is written and before the
    // window reads it.
    writeFile(baseDir + "/.xmms/Skins/Solid/play.png", bomb);
    QStringList warnings;
    {
        const WarningLog log;
        buildWindow();
        warnings = WarningLog::warnings;
    }
    EXPECT_TRUE(window->playPixmap.isNull());
    // The refusal concerns the one picture only; its neighbours still load.
    EXPECT_FALSE(window->pausePixmap.isNull());
    ASSERT_EQ(warnings.size(), 1) << qPrintable(warnings.join('\n'));
    EXPECT_TRUE(warnings[0].contains("play.png") && warnings[0].contains("image data"))
        << qPrintable(warnings[0]);
}

TEST_F(WindowTest, FontsAndColoursComeFromTheSkin)
{
    TestSkin s = TestSkin::spaced();
    // The sizes rise by one from 11 to 15, so the loop below can expect 11 + i. They are all
    // different, which shows a font that got another's size.
    s.layout.NameFontSize = 11, s.layout.VolumeFontSize = 12, s.layout.DetailsFontSize = 13;
    s.layout.CurrentTimeFontSize = 14, s.layout.TrackTimeFontSize = 15;
    s.colorTexts[0] = "001,002,003", s.colorTexts[1] = "010,020,030";
    s.colorTexts[2] = "100,110,120", s.colorTexts[3] = "200,210,220";
    // Spaces separate the numbers as well as commas do.
    s.colorTexts[4] = "255 000 128";
    build(s);

    // Has to keep the order in which the sizes were given above.
    const QFont *fonts[] = {&window->nameFont, &window->volumeFont, &window->detailsFont,
                            &window->currentTimeFont, &window->trackTimeFont};
    for (int i = 0; i < 5; ++i) {
        // One point per pixel, as the phone counted them, whatever the display's dpi.
        EXPECT_EQ(fonts[i]->pixelSize(), 11 + i);
        EXPECT_EQ(fonts[i]->weight(), QFont::Light);
        EXPECT_FALSE(fonts[i]->italic());
        // The platform's family and its light face, not fontconfig's default.
        const QFontInfo drawn(*fonts[i]);
        EXPECT_EQ(drawn.family().toStdString(), "DejaVu Sans");
        // The weight asked for is Light, and the family's only face near it calls itself
        // ExtraLight.
        EXPECT_EQ(drawn.styleName().toStdString(), "ExtraLight");
        // Advances as designed: fontconfig's hint style, which differs between
        // machines, does not widen a line.
        QFont unhinted = *fonts[i];
        unhinted.setHintingPreference(QFont::PreferNoHinting);
        const QString line = "Daft Punk - One More Time";
        EXPECT_DOUBLE_EQ(QFontMetricsF(*fonts[i]).horizontalAdvance(line),
                         QFontMetricsF(unhinted).horizontalAdvance(line));
    }
    EXPECT_EQ(window->nameColor, QColor(1, 2, 3));
    // Leading zeros do not make a number octal: "010" is 10, not 8.
    EXPECT_EQ(window->volumeColor, QColor(10, 20, 30));
    EXPECT_EQ(window->detailsColor, QColor(100, 110, 120));
    EXPECT_EQ(window->currentTimeColor, QColor(200, 210, 220));
    EXPECT_EQ(window->trackTimeColor, QColor(255, 0, 128));
}

TEST_F(WindowTest, TakesTheCurrentTitleFromThePlayer)
{
    player->update([](FakePlayer::State &s) {
        // Positions count from 0, so 1 stands for the second title.
        s.position = 1;
        s.length = 2;
        s.titles = {"first", "Caf\xe9"}; // not UTF-8: read as code page 1251
    });
    build();
    // The byte E9 is the Cyrillic short i in code page 1251, which UTF-8 writes as D0 B9.
    EXPECT_EQ(window->titleText, QString::fromUtf8("Caf\xd0\xb9"));
}

TEST_F(WindowTest, PathMembersSplitAtTheLastSlash)
{
    struct Case
    {
        const char *path, *directory, *file;
    };
    // The slash stays with the directory. A path without one gives two empty strings, so "a.mp3"
    // is not returned as a file name, and a path that ends in a slash has an empty file.
    const Case cases[] = {{"/mmc/mmca1/MyMusic/Rock/a.mp3", "/mmc/mmca1/MyMusic/Rock/", "a.mp3"},
                          {"a.mp3", "", ""},
                          {"Rock/", "Rock/", ""},
                          {"/", "/", ""},
                          {"old.dir/file", "old.dir/", "file"}};
    build();
    for (const Case &c : cases) {
        const QString directory = window->getPath(c.path);
        const QString file = window->getFileName(c.path);
        EXPECT_EQ(directory, c.directory) << c.path;
        EXPECT_EQ(file, c.file) << c.path;
        // A null QString compares equal to an empty one, so the comparisons above cannot tell them
        // apart and this needs checks of its own.
        EXPECT_FALSE(directory.isNull()) << c.path;
        EXPECT_FALSE(file.isNull()) << c.path;
    }
}

TEST_F(WindowTest, WritesThePlaylistsIntoTheBaseDirectory)
{
    QFile::remove(qEnvironmentVariable("TOVEL_MUSIC_DIR") + "/a.mp3");
    writeFile(qEnvironmentVariable("TOVEL_MUSIC_DIR") + "/a.mp3", "x");
    build();
    QFile all(baseDir + "/.xmms/Playlist/" + allTracksListName());
    ASSERT_TRUE(all.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = all.readAll().split('\n');
    EXPECT_TRUE(
        lines.contains(QFile::encodeName(qEnvironmentVariable("TOVEL_MUSIC_DIR")) + "/a.mp3"));
    // Splitting leaves an empty piece after the last line feed: two tracks written as "a\nb\n"
    // give three pieces, and one less is the count.
    EXPECT_EQ(window->trackCount, lines.size() - 1) << "one line feed ends every line";
    // The music folder comes from a variable of the whole process, so a file left there would be
    // found by later tests too.
    QFile::remove(qEnvironmentVariable("TOVEL_MUSIC_DIR") + "/a.mp3");
}

// With no track within reach the player screen says so in its title box, and stderr
// names the folder, the depth scanned and the key that reaches the tracks.
TEST_F(WindowTest, NoTrackWithinReachIsShownAndExplained)
{
    const QString root = qEnvironmentVariable("TOVEL_MUSIC_DIR");
    // The track already in the music folder has to go, or the scan would find it and there would
    // be nothing to explain.
    ASSERT_TRUE(QFile::remove(musicTrack()));
    ASSERT_TRUE(QDir(root).mkpath("Artist/Album"));
    // The song lies two folders down, one more than the single level scanned without a ScanDepth
    // setting. That is also why the warning has to name ScanDepth=2.
    writeFile(root + "/Artist/Album/01 Song.mp3", "x");

    QStringList warnings;
    {
        const WarningLog log;
        build();
        warnings = WarningLog::warnings;
    }
    window->screen = PlayerScreen;
    window->animate();
    EXPECT_EQ(window->titleText, UTF("Нет треков в ") + root);
    const SkinLayout &l = window->layout;
    // Something is drawn there.
    const QRect titleBox(l.NameText_X, l.NameText_Y, l.NameText_W, l.NameText_H);
    EXPECT_LT(countIn(frame(), titleBox, picture("bg_play.png")),
              titleBox.width() * titleBox.height());
    ASSERT_EQ(warnings.size(), 1) << qPrintable(warnings.join('\n'));
    for (const QString &said : {root + " scanned 1 level deep", QString("ScanDepth=2")})
        EXPECT_TRUE(warnings.first().contains(said)) << qPrintable(warnings.first());

    // The player's own title, when it has one, wins; a scan that reaches the track
    // says nothing.
    player->update([](FakePlayer::State &st) {
        st.length = 1;
        st.titles = {"From the command line"};
    });
    play_position = -1;
    window->animate();
    EXPECT_EQ(window->titleText, "From the command line");

    QFile config(baseDir + "/.xmms/config");
    // Appending keeps the settings already in the file, among them the choice of skin. The line
    // feed at the start sets the new section off from whatever the last line was.
    ASSERT_TRUE(config.open(QIODevice::Append));
    config.write("\n[Tovel]\nScanDepth=2\n");
    config.close();
    {
        const WarningLog log;
        // Builds the window again from the same base folder, so that it reads the setting just
        // added.
        buildWindow();
        EXPECT_EQ(WarningLog::warnings, QStringList());
    }
    EXPECT_TRUE(window->noTracksTitle.isEmpty());
    // Takes the folders out of the shared music root again.
    ASSERT_TRUE(QDir(root + "/Artist").removeRecursively());
}

// One way to spoil the input, and what the window must look like in spite of it.
struct BadInput
{
    const char *name;
    std::function<void(const QString &base, TestSkin &skin)> spoil; // before writing / after
    // False calls `spoil` before the skin is written, for cases that change the TestSkin itself.
    // True calls it afterwards, for cases that damage or replace files on disk; changes to `skin`
    // would then have no effect on the files.
    bool afterWriting;
    std::function<void(const TovelPlayer &)> expect;
};

class WindowBadInput : public WindowTest, public ::testing::WithParamInterface<BadInput>
{
};

TEST_P(WindowBadInput, StillGivesAWindowAndWritesNothingButPlaylists)
{
    const BadInput &bad = GetParam();
    TestSkin s = TestSkin::spaced();
    if (!bad.afterWriting)
        bad.spoil(baseDir, s);
    ASSERT_TRUE(prepareBaseDir(baseDir, "Solid", s));
    if (bad.afterWriting)
        bad.spoil(baseDir, s);
    // Taken after the spoiling and before the window is built, so that what the case itself
    // removed or wrote is not held against the window.
    const auto before = filesBesidesPlaylists(baseDir);

    buildWindow();
    bad.expect(*window);
    // Goes through the screens with whatever is missing, so that painting with empty pictures, a
    // zero layout or unusable fonts is exercised as well as building.
    for (int screen : {PlayerScreen, SettingsScreen, EqualizerScreen, PlaylistScreen, NoScreen}) {
        window->screen = screen;
        window->animate();
    }

    // Compares names and contents, so a file that was added, removed or rewritten with other bytes
    // fails, as would a config created in place of the missing one.
    EXPECT_EQ(filesBesidesPlaylists(baseDir), before);
}

// Relative to the base folder. "Solid" is the skin name that the test passes to prepareBaseDir.
const QString ini = "/.xmms/Skins/Solid/skin.ini";

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowBadInput,
    ::testing::Values(
        BadInput{"NoConfig",
                 [](const QString &b, TestSkin &) { QFile::remove(b + "/.xmms/config"); }, true,
                 [](const TovelPlayer &w) {
                     // The skin's name is empty without a config, and the slashes on both sides of
                     // it then meet.
                     EXPECT_EQ(w.skinDir, "./.xmms/Skins//");
                     EXPECT_EQ(w.bgHeight, 0);
                     // The buffer takes its size from the background, and there is none.
                     EXPECT_TRUE(w.backBuffer.isNull());
                     EXPECT_TRUE(layoutIsZero(w.layout));
                 }},
        BadInput{"BrokenConfig",
                 [](const QString &b, TestSkin &) {
                     writeFile(b + "/.xmms/config", "\x01\xff[Winskin\nCurrentSkin\n=\n[[");
                 },
                 true, [](const TovelPlayer &w) { EXPECT_EQ(w.bgHeight, 0); }},
        BadInput{"NoSkinIni", [](const QString &b, TestSkin &) { QFile::remove(b + ini); }, true,
                 [](const TovelPlayer &w) {
                     EXPECT_TRUE(layoutIsZero(w.layout));
                     // A colour that is missing from the skin reads as black.
                     EXPECT_EQ(w.nameColor, QColor(0, 0, 0));
                     EXPECT_EQ(w.trackTimeColor, QColor(0, 0, 0));
                     EXPECT_EQ(w.bgHeight, 200); // the pictures are there all the same
                 }},
        BadInput{"BrokenSkinIni",
                 [](const QString &b, TestSkin &) {
                     // The length is given because the text starts with a zero byte, where a
                     // QByteArray made from the pointer alone would end at once.
                     writeFile(b + ini, QByteArray("\0\xfe\n[Positions\n=7\n", 18));
                 },
                 true, [](const TovelPlayer &w) { EXPECT_TRUE(layoutIsZero(w.layout)); }},
        // A FIFO would block its reader for good: each reads as missing.
        BadInput{"FifoAsConfig",
                 [](const QString &b, TestSkin &) {
                     // mkfifo fails on a path that exists, so the regular file has to be removed
                     // first.
                     QFile::remove(b + "/.xmms/config");
                     ASSERT_EQ(mkfifo(QFile::encodeName(b + "/.xmms/config"), 0600), 0);
                 },
                 true, [](const TovelPlayer &w) { EXPECT_EQ(w.bgHeight, 0); }},
        BadInput{"FifoAsSkinIni",
                 [](const QString &b, TestSkin &) {
                     QFile::remove(b + ini);
                     ASSERT_EQ(mkfifo(QFile::encodeName(b + ini), 0600), 0);
                 },
                 true,
                 [](const TovelPlayer &w) {
                     EXPECT_TRUE(layoutIsZero(w.layout));
                     EXPECT_EQ(w.bgHeight, 200);
                 }},
        BadInput{"FifoAsPicture",
                 [](const QString &b, TestSkin &) {
                     const QString picture = b + "/.xmms/Skins/Solid/bg_play.png";
                     QFile::remove(picture);
                     ASSERT_EQ(mkfifo(QFile::encodeName(picture), 0600), 0);
                 },
                 true,
                 [](const TovelPlayer &w) {
                     EXPECT_TRUE(w.bgPlayPixmap.isNull());
                     // The other pictures still load when the background cannot be read.
                     EXPECT_FALSE(w.playPixmap.isNull());
                 }},
        BadInput{"NoPictures", [](const QString &, TestSkin &s) { s.missing = testSkinPictures(); },
                 false,
                 [](const TovelPlayer &w) {
                     EXPECT_EQ(w.bgHeight, 0);
                     EXPECT_TRUE(w.backBuffer.isNull());
                     // The scales come from picture sizes, so without pictures they are 0.
                     EXPECT_EQ(w.volumeBarScale, 0.0f);
                     EXPECT_EQ(w.equalBandScale, 0.0f);
                     EXPECT_EQ(w.equalWidth, 0);
                 }},
        BadInput{"ValuesThatAreNotNumbers",
                 [](const QString &b, TestSkin &) {
                     writeFile(b + ini, "[Positions]\nPlayPauseButton_X = 12px\nNextButton_X = "
                                        "abc\nNameText_W = 0x10\n[Fonts]\nNameFontSize = big\n");
                 },
                 true,
                 [](const TovelPlayer &w) {
                     // Digits are read up to the first other character: "12px" gives 12 and "abc"
                     // gives 0. "0x10" also gives 0, as reading stops at the x and hexadecimal is
                     // not known.
                     EXPECT_EQ(w.layout.PlayPauseButton_X, 12);
                     EXPECT_EQ(w.layout.NextButton_X, 0);
                     EXPECT_EQ(w.layout.NameText_W, 0);
                     EXPECT_EQ(w.layout.NameFontSize, 0);
                 }},
        BadInput{"ColourTextsShortOrWithLetters",
                 [](const QString &, TestSkin &s) {
                     s.colorTexts[0] = "12,34,56";
                     s.colorTexts[1] = "abc,def,ghi";
                     s.colorTexts[2] = "";
                     s.colorTexts[3] = "1";
                 },
                 false,
                 [](const TovelPlayer &w) {
                     // The numbers are read from fixed columns, three characters each at 0, 4 and
                     // 8, and not split at the commas. "12,34,56" gives "12," for 12, then "4,5"
                     // for 4, and has nothing left at column 8, which gives 0.
                     EXPECT_EQ(w.nameColor, QColor(12, 4, 0));
                     EXPECT_EQ(w.volumeColor, QColor(0, 0, 0));
                     EXPECT_EQ(w.detailsColor, QColor(0, 0, 0));
                     EXPECT_TRUE(w.currentTimeColor.isValid());
                 }},
        BadInput{"FontSizesOfZeroOrLess",
                 [](const QString &, TestSkin &s) {
                     s.layout.NameFontSize = 0;
                     s.layout.VolumeFontSize = -5;
                     s.layout.DetailsFontSize = -2147483647;
                 },
                 false,
                 [](const TovelPlayer &w) {
                     // A font sized in pixels reports a point size of -1. A positive one therefore
                     // shows that the unusable size was not applied and the font kept a size in
                     // points.
                     EXPECT_GT(w.nameFont.pointSize(), 0);
                     EXPECT_GT(w.volumeFont.pointSize(), 0);
                 }},
        BadInput{"SkinNameWithASlash",
                 [](const QString &b, TestSkin &s) {
                     // Written next to the Solid skin, which stays in place; the new config then
                     // points to this one.
                     ASSERT_TRUE(writeTestSkin(b + "/.xmms/Skins/set1/Blue", s));
                     writeFile(b + "/.xmms/config", "[Winskin]\nCurrentSkin = set1/Blue\n");
                 },
                 true,
                 [](const TovelPlayer &w) {
                     // The slash in the name is taken as part of the path, so a skin may lie in a
                     // folder below Skins.
                     EXPECT_EQ(w.skinDir, "./.xmms/Skins/set1/Blue/");
                     EXPECT_EQ(w.bgHeight, 200);
                 }}),
    [](const ::testing::TestParamInfo<BadInput> &info) { return std::string(info.param.name); });
