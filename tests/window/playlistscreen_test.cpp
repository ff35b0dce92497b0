// The playlist screen, read from its frames.
#include "windowtest.h"

#include "texthelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QKeyEvent>

namespace {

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
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &event);
    }

    // The frame the screen must show: `rows` from the first row down, with the cursor
    // on row `cursorRow` unless that is negative.
    QImage expectedFrame(const QStringList &rows, int cursorRow) const
    {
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
        return sameInBox(frame(), expected, expected.rect(), bg);
    }
};

// --- Rows, cursor and scrolling -------------------------------------------------------

struct ScrollCase
{
    const char *name;
    std::vector<int> keys;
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
    ASSERT_EQ(window->playlistRowsShown(), 6);
    for (int key : c.keys)
        press(key);
    window->animate();

    EXPECT_EQ(window->playlistChoice, c.choice);
    EXPECT_TRUE(showsFrame(expectedFrame(nineLists.mid(c.top, 6), c.choice - c.top)));
    EXPECT_TRUE(player->requests().empty());
}

const int up = Qt::Key_Up, down = Qt::Key_Down;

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
    for (const QString &file : QDir(listFolder()).entryList(QDir::Files))
        ASSERT_TRUE(QFile::remove(listFolder() + "/" + file));
    window->openPlaylists();
    window->animate();
    EXPECT_TRUE(showsFrame(expectedFrame({UTF("Нет плейлистов")}, -1)));
}

TEST_F(WindowPlaylists, NameTooWideIsCutWithAnEllipsis)
{
    build();
    const QString name = "A list whose name is far too long for one row of this small screen";
    addList(name);
    window->openPlaylists();
    window->animate();

    ASSERT_EQ(window->playlistRows.size(), 3);
    const QString cut = window->playlistRows[1];
    ASSERT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
    EXPECT_TRUE(name.startsWith(cut.chopped(1)));
    EXPECT_LE(QFontMetrics(window->detailsFont).horizontalAdvance(cut),
              screenWidth - window->layout.Settings_X);
    EXPECT_TRUE(showsFrame(expectedFrame({nineLists.first(), cut, nineLists.last()}, 0)));
}

// --- How many rows the background holds -----------------------------------------------

struct RowsCase
{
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
