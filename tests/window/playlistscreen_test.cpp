// The playlist screen, read from its frames.
#include "windowtest.h"

#include "screenlanguage.h"
#include "texthelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>

namespace {

// The playlist screen is painted on the equalizer's background picture, so that is the colour of
// its empty places.
const QColor bg = testSkinColor("bg_eq.png");

// Rows of the lists that addLists(7) leaves in the playlist folder, in the screen's
// order: the window's generator writes the first and the last for the music folder's
// one loose track.
const QStringList nineLists = {"Неназначенные треки",
                               "List 01",
                               "List 02",
                               "List 03",
                               "List 04",
                               "List 05",
                               "List 06",
                               "List 07",
                               "Все треки"};

} // namespace

class WindowPlaylists : public WindowTest
{
protected:
    // The window's build fills this folder too, so tests add or remove lists after build() and
    // before openPlaylists().
    QString listFolder() const { return baseDir + "/.xmms/Playlist"; }

    // A list of one track; the screen offers no empty list.
    void addList(const QString &name)
    {
        QFile list(listFolder() + "/" + name + ".m3u");
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        ASSERT_GT(list.write("/music/" + name.toUtf8() + ".mp3\n"), 0);
    }
    void addLists(int count)
    {
        for (int i = 1; i <= count; ++i)
            addList(QString("List %1").arg(i, 2, 10, QChar('0')));
    }

    void press(int key)
    {
        // The window handles the key before this returns, so a test can read its state right after
        // a press.
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &event);
    }

    // The frame the screen must show: `rows` from the first row down, with the cursor
    // on row `cursorRow` unless that is negative.
    QImage expectedFrame(const QStringList &rows, int cursorRow) const
    {
        // Cursor and rows share the step Settings_Interval but start from places of their own in
        // the layout.
        const SkinLayout &l = window->layout;
        return reference(bg, [&](QPainter &p) {
            if (cursorRow >= 0)
                p.fillRect(l.SettingsCursor_X, l.SettingsCursor_Y + cursorRow * l.Settings_Interval,
                           10, 10, picture("setcursor.png"));
            p.setFont(window->detailsFont);
            p.setPen(window->detailsColor);
            for (int row = 0; row < rows.size(); ++row)
                p.drawText(l.Settings_X,
                           l.Settings_Y + row * l.Settings_Interval + l.DetailsFontSize, rows[row]);
        });
    }

    ::testing::AssertionResult showsFrame(const QImage &expected) const
    {
        // The whole frame is compared, so a stray row or a second cursor anywhere fails the test
        // too.
        return sameInBox(frame(), expected, expected.rect(), bg);
    }
};

// --- Rows, cursor and scrolling -------------------------------------------------------

struct ScrollCase
{
    const char *name;
    std::vector<int> keys;
    // Both are indexes into nineLists, so the cursor stands on screen row choice - top.
    int choice; // the chosen list
    int top;    // the list in the first row
};

class PlaylistScrolling : public WindowPlaylists, public ::testing::WithParamInterface<ScrollCase>
{
};

// Nine lists on a background that holds six rows.
TEST_P(PlaylistScrolling, ShowsTheRowsAroundTheCursor)
{
    const ScrollCase &c = GetParam();
    build();
    addLists(7);
    window->openPlaylists();
    // The cases count on this number; a different skin would move every scrolling limit.
    ASSERT_EQ(window->playlistRowsShown(), 6);
    for (int key : c.keys)
        press(key);
    window->animate();

    EXPECT_EQ(window->playlistChoice, c.choice);
    // For choice 6 and top 1 the frame holds lists 1 to 6 with the cursor on row 5, the last one.
    EXPECT_TRUE(showsFrame(expectedFrame(nineLists.mid(c.top, 6), c.choice - c.top)));
    // Moving through the lists is local to the window and must send the player nothing.
    EXPECT_TRUE(player->requests().empty());
}

const int up = Qt::Key_Up, down = Qt::Key_Down;

// The list scrolls only when the cursor would leave the six rows. Going up from list 0 wraps to 8
// and puts 9 - 6 = 3 on top. Five more presses climb to list 3 on the first row, and the seventh
// chooses list 2 and pulls the top along.
INSTANTIATE_TEST_SUITE_P(
    Moves, PlaylistScrolling,
    ::testing::Values(ScrollCase{"Opened", {}, 0, 0},
                      ScrollCase{"DownToTheLastRow", {down, down, down, down, down}, 5, 0},
                      ScrollCase{"DownPastTheLastRow", {down, down, down, down, down, down}, 6, 1},
                      ScrollCase{"DownRoundToTheFirst", std::vector<int>(9, down), 0, 0},
                      ScrollCase{"UpRoundToTheLast", {up}, 8, 3},
                      ScrollCase{"UpPastTheFirstRow", {up, up, up, up, up, up, up}, 2, 2}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WindowPlaylists, EmptyFolderShowsOneRowAndNoCursor)
{
    build();
    // Building the window has just written its generated lists, so they have to be deleted here to
    // get an empty folder.
    for (const QString &file : QDir(listFolder()).entryList(QDir::Files))
        ASSERT_TRUE(QFile::remove(listFolder() + "/" + file));
    window->openPlaylists();
    window->animate();
    EXPECT_TRUE(showsFrame(expectedFrame({UTF("Нет плейлистов")}, -1)));
}

TEST_F(WindowPlaylists, InEnglishOnlyTheNamesOnScreenChange)
{
    const ScreenLanguage english("en_US.UTF-8");
    build();
    addList("Мой список");
    window->openPlaylists();
    window->animate();
    // The files keep their names: loading a list asks the player for its path.
    EXPECT_EQ(window->playlistFiles, QStringList({UTF("Неназначенные треки.m3u"),
                                                  UTF("Мой список.m3u"), UTF("Все треки.m3u")}));
    EXPECT_TRUE(
        showsFrame(expectedFrame({"Unassigned tracks", UTF("Мой список"), "All tracks"}, 0)));

    for (const QString &file : QDir(listFolder()).entryList(QDir::Files))
        ASSERT_TRUE(QFile::remove(listFolder() + "/" + file));
    window->openPlaylists();
    window->animate();
    EXPECT_TRUE(showsFrame(expectedFrame({"No playlists"}, -1)));
}

TEST_F(WindowPlaylists, NameTooWideIsCutWithAnEllipsis)
{
    build();
    const QString name = "A list whose name is far too long for one row of this small screen";
    addList(name);
    window->openPlaylists();
    window->animate();

    // The added list sits between the two generated ones, hence row 1 for the cut name.
    ASSERT_EQ(window->playlistRows.size(), 3);
    const QString cut = window->playlistRows[1];
    ASSERT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
    // Without its last character, the ellipsis, the row must be an unchanged beginning of the
    // name.
    EXPECT_TRUE(name.startsWith(cut.chopped(1)));
    // The room runs from the start of the text to the right edge of the screen, and the ellipsis
    // has to fit in it as well.
    EXPECT_LE(QFontMetrics(window->detailsFont).horizontalAdvance(cut),
              screenWidth - window->layout.Settings_X);
    EXPECT_TRUE(showsFrame(expectedFrame({nineLists.first(), cut, nineLists.last()}, 0)));
}

// --- How many rows the background holds -----------------------------------------------

struct RowsCase
{
    // The expected count is the number of whole intervals between settingsY and the bottom of the
    // background or of the window, whichever is higher up: (200 - 20) / 30 = 6, but (199 - 20) /
    // 30 gives 5. The result never falls below 1, not even with an interval of 0 or a first row
    // below the picture.
    const char *name;
    int backgroundHeight; // of bg_eq.png; bg_play.png, and so the window, is 200 high
    int settingsY;
    int interval;
    int rows;
};

class PlaylistRows : public WindowPlaylists, public ::testing::WithParamInterface<RowsCase>
{
};

TEST_P(PlaylistRows, ScrollingStartsBelowTheLastRowHeld)
{
    const RowsCase &c = GetParam();
    TestSkin s = TestSkin::spaced();
    s.sizes["bg_eq.png"] = {240, c.backgroundHeight};
    s.layout.Settings_Y = c.settingsY;
    s.layout.Settings_Interval = c.interval;
    build(s);
    addLists(7);
    window->openPlaylists();

    EXPECT_EQ(window->playlistRowsShown(), c.rows);
    // One press fewer than there are rows brings the cursor to the last of them without scrolling,
    // and the next press must scroll by one. Nine lists are enough that no case wraps round.
    for (int i = 1; i < c.rows; ++i)
        press(Qt::Key_Down);
    EXPECT_EQ(window->playlistTop, 0);
    press(Qt::Key_Down);
    EXPECT_EQ(window->playlistTop, 1);
}

INSTANTIATE_TEST_SUITE_P(Backgrounds, PlaylistRows,
                         ::testing::Values(RowsCase{"WholeIntervals", 200, 20, 30, 6},
                                           RowsCase{"LastIntervalCutShort", 199, 20, 30, 5},
                                           RowsCase{"BackgroundBeyondTheWindow", 320, 20, 30, 6},
                                           RowsCase{"NoInterval", 200, 20, 0, 1},
                                           RowsCase{"RowsBelowTheBackground", 200, 250, 30, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

// --- Album lists and paging -----------------------------------------------------------

// With "Lists=albums" a folder's row opens its albums' lists; F2 goes back a level.
TEST_F(WindowPlaylists, AFolderWithAlbumsOpensTheirListsAndF2GoesBack)
{
    const QString root = qEnvironmentVariable("TOVEL_MUSIC_DIR");
    for (const char *track :
         {"Artist/A1/2 b.mp3", "Artist/A1/1 a.mp3", "Artist/A2/x.ogg", "Solo/s.mp3", "Empty/"}) {
        const QString path = root + "/" + track;
        ASSERT_TRUE(QDir().mkpath(path.endsWith('/') ? path : QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(path.endsWith('/') || file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(prepareBaseDir(baseDir, "Solid", skin));
    QFile config(baseDir + "/.xmms/config");
    ASSERT_TRUE(config.open(QIODevice::Append));
    config.write("\n[Tovel]\nScanDepth=2\nLists=albums\n");
    config.close();
    buildWindow();
    window->screen = PlayerScreen;

    press(Qt::Key_Return);
    // The empty folder's list is not offered.
    EXPECT_EQ(window->playlistRows,
              QStringList({"Неназначенные треки", "Artist/", "Solo", "Все треки"}));
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_TRUE(player->requests().empty());
    EXPECT_EQ(window->playlistRows, QStringList({"Artist", "A1", "A2"}));
    EXPECT_EQ(window->playlistChoice, 0);

    press(Qt::Key_F2);
    EXPECT_EQ(window->screen, PlaylistScreen);
    EXPECT_EQ(window->playlistChoice, 1);
    press(Qt::Key_Return);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    const auto added = player->requests(XMMS_CMD_PLAYLIST_ADD_URL_STRING);
    ASSERT_EQ(added.size(), 1u);
    const QString list = baseDir + "/.xmms/Albums/Artist/A1.m3u";
    EXPECT_EQ(added[0].payload, QFile::encodeName(list).toStdString() + std::string(1, '\0'));
    EXPECT_EQ(window->screen, PlayerScreen);
    QFile albumList(list);
    ASSERT_TRUE(albumList.open(QIODevice::ReadOnly));
    EXPECT_EQ(albumList.readAll(), QFile::encodeName(root) + "/Artist/A1/1 a.mp3\n" +
                                       QFile::encodeName(root) + "/Artist/A1/2 b.mp3\n");

    // From the player screen the lists open at the top level again.
    press(Qt::Key_Return);
    EXPECT_EQ(window->playlistRows.at(1), "Artist/");
    press(Qt::Key_F2);
    EXPECT_EQ(window->screen, PlayerScreen);
    for (const char *folder : {"Artist", "Solo", "Empty"})
        ASSERT_TRUE(QDir(root + "/" + folder).removeRecursively());
}

// Every album of 50 artists with 10 albums each is reached within 12 key presses
// from the player screen: Return opens the lists, the keys reach the artist, Return
// opens its album lists (the artist's own list first), the keys reach the album and
// Return plays it. The fewest presses are found by a search over the keys.
TEST_F(WindowPlaylists, AnyAlbumOfALargeLibraryIsAFewKeysAway)
{
    build(TestSkin::spaced());
    const int shown = window->playlistRowsShown();
    const std::vector<int> keys = {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right, Qt::Key_0,
                                   Qt::Key_1,  Qt::Key_2,    Qt::Key_3,    Qt::Key_4,     Qt::Key_5,
                                   Qt::Key_6,  Qt::Key_7,    Qt::Key_8,    Qt::Key_9};
    // The most presses any row of `rows` needs from the worst row to start on.
    const auto farthest = [&](int rows) {
        int worst = 0;
        for (int start = 0; start < rows; ++start) {
            std::vector<int> presses(size_t(rows), -1);
            std::vector<int> queue = {start};
            presses[size_t(start)] = 0;
            for (size_t next = 0; next < queue.size(); ++next) {
                const int at = queue[next];
                for (int key : keys) {
                    const int to = playlistRowAfter(key, at, rows, shown);
                    if (presses[size_t(to)] < 0) {
                        presses[size_t(to)] = presses[size_t(at)] + 1;
                        queue.push_back(to);
                    }
                }
            }
            for (int p : presses) {
                EXPECT_GE(p, 0) << "a row no key reaches";
                worst = std::max(worst, p);
            }
        }
        return worst;
    };
    // The artists' lists with the list of all tracks (the loose tracks' list is
    // empty, so not offered); an artist's own list and its albums'.
    const int artistLevel = farthest(50 + 1);
    const int albumLevel = farthest(1 + 10);
    EXPECT_LE(1 + artistLevel + 1 + albumLevel + 1, 12)
        << artistLevel << " presses among the artists, " << albumLevel << " among the albums, "
        << shown << " rows shown";
}

TEST(PlaylistRowAfter, KeysMoveTheChoice)
{
    const struct
    {
        int key, choice, rows, shown, after;
    } cases[] = {
        {Qt::Key_Up, 0, 9, 6, 8},    {Qt::Key_Down, 8, 9, 6, 0},   {Qt::Key_Left, 4, 9, 6, 0},
        {Qt::Key_Right, 4, 9, 6, 8}, {Qt::Key_Right, 1, 20, 6, 7}, {Qt::Key_Left, 19, 20, 6, 13},
        {Qt::Key_0, 7, 51, 6, 0},    {Qt::Key_5, 0, 51, 6, 25},    {Qt::Key_9, 0, 51, 6, 45},
        {Qt::Key_9, 0, 3, 6, 2},     {Qt::Key_1, 2, 3, 6, 0},      {Qt::Key_A, 2, 3, 6, 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(playlistRowAfter(c.key, c.choice, c.rows, c.shown), c.after)
            << c.key << " from " << c.choice << " of " << c.rows;
}
