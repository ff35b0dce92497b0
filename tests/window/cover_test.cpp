// The player screen's cover box: which cover it shows for the playing entry, fitted
// pixel for pixel, and what it does with covers it cannot show.
#include "covertrack.h"
#include "warninglog.h"
#include "windowtest.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>

namespace {

const QColor bg = testSkinColor("bg_play.png");

// Below the title, clear of every other element of the spaced skin: a picture of
// aspect 2:1 fills its width and leaves 5 rows above and below.
constexpr QRect coverBox{20, 160, 60, 40};

// A picture that shows its orientation and where it is cut: the left half one
// colour, the right half another.
QImage halves(const QSize &size, const QColor &left, const QColor &right)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(right);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width() / 2; ++x)
            image.setPixelColor(x, y, left);
    return image;
}

std::string pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class WindowCover : public WindowTest
{
protected:
    // A music folder of the test with one entry, `track`, that the player plays.
    QString musicFile(const QString &name)
    {
        const QString folder = baseDir + "/album";
        EXPECT_TRUE(QDir().mkpath(folder));
        return folder + "/" + name;
    }

    void play(const QString &track)
    {
        player->update([&](FakePlayer::State &s) {
            s.length = 1;
            s.files = {QFile::encodeName(track).toStdString()};
            s.titles = {"Entry"};
            s.times = {1000};
        });
    }

    TestSkin coverSkin()
    {
        TestSkin s = TestSkin::spaced();
        s.cover = {coverBox.x(), coverBox.y(), coverBox.width(), coverBox.height()};
        return s;
    }

    // A tick that finds the entry, the wait for its cover off the tick, and the
    // tick that shows it.
    QImage frameWithCover()
    {
        play_position = -1;
        window->screen = PlayerScreen;
        window->animate();
        const QDeadlineTimer deadline(20000);
        while (!(window->coverWatcher && window->coverWatcher->isFinished()) &&
               !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_TRUE(window->coverWatcher && window->coverWatcher->isFinished())
            << "the cover was never ready";
        QCoreApplication::processEvents();
        window->animate();
        return frame();
    }

    // The spaced skin's frame around `picture` scaled to `size` and centred in the box.
    QImage expected(const QImage &picture, const QSize &size)
    {
        const QImage scaled = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return reference(bg, [&](QPainter &p) {
            p.drawImage(coverBox.x() + (coverBox.width() - size.width()) / 2,
                        coverBox.y() + (coverBox.height() - size.height()) / 2, scaled);
        });
    }
};

// Colours that no picture of the solid skin has (their hues are fully saturated).
const QColor dark(10, 20, 30), light(200, 150, 100), olive(90, 90, 40), pale(220, 200, 240);

} // namespace

TEST_F(WindowCover, AFolderPictureIsScaledIntoTheBoxWithItsAspectKept)
{
    const QImage cover = halves({200, 100}, dark, light);
    const QString track = musicFile("song.mp3");
    ASSERT_TRUE(writeSilentMp3(QFile::encodeName(track).toStdString()));
    // Letters in either case; "cover" is preferred to "folder".
    ASSERT_TRUE(halves({100, 100}, olive, olive).save(baseDir + "/album/Folder.jpg", "JPEG"));
    ASSERT_TRUE(cover.save(baseDir + "/album/Cover.PNG", "PNG"));
    play(track);
    build(coverSkin());

    const QImage f = frameWithCover();
    EXPECT_TRUE(sameInBox(f, expected(cover, {60, 30}), coverBox, bg));
    // Centred: the rows above and below the picture are the background's.
    EXPECT_EQ(pixel(f, 30, coverBox.y() + 4), bg);
    EXPECT_EQ(pixel(f, 30, coverBox.y() + 5), dark);
    EXPECT_EQ(pixel(f, 70, coverBox.bottom() - 5), light);
    EXPECT_EQ(pixel(f, 70, coverBox.bottom() - 4), bg);
}

TEST_F(WindowCover, AnEmbeddedPictureWinsOverTheFoldersAndASmallOneIsScaledUp)
{
    // Portrait and smaller than the box: 20 x 40 fills its height.
    const QImage cover = halves({10, 20}, olive, pale);
    const QString track = musicFile("tagged.mp3");
    const std::string file = QFile::encodeName(track).toStdString();
    ASSERT_TRUE(writeSilentMp3(file));
    ASSERT_TRUE(tagMp3(file, pngBytes(cover), "image/png"));
    ASSERT_TRUE(halves({200, 100}, dark, light).save(baseDir + "/album/cover.png", "PNG"));
    play(track);
    build(coverSkin());

    const QImage f = frameWithCover();
    EXPECT_TRUE(sameInBox(f, expected(cover, {20, 40}), coverBox, bg));
    EXPECT_EQ(countIn(f, coverBox, dark), 0);
    EXPECT_EQ(countIn(f, coverBox, bg), 60 * 40 - 20 * 40);
}

struct UnshownCoverCase
{
    const char *name;
    QByteArray (*file)();
    const char *warning; // a part of the one warning
};

class WindowUnshownCover : public WindowCover,
                           public ::testing::WithParamInterface<UnshownCoverCase>
{
};

TEST_P(WindowUnshownCover, IsSkippedWithOneWarningAndTheFrameIsDrawn)
{
    const UnshownCoverCase c = GetParam();
    const QString track = musicFile("song.mp3");
    ASSERT_TRUE(writeSilentMp3(QFile::encodeName(track).toStdString()));
    ASSERT_TRUE(writeFile(baseDir + "/album/cover.png", c.file()));
    play(track);
    const WarningLog log;
    build(coverSkin());

    const QImage f = frameWithCover();
    ASSERT_EQ(WarningLog::warnings.size(), 1) << WarningLog::warnings.join("\n").toStdString();
    EXPECT_TRUE(WarningLog::warnings[0].contains(c.warning))
        << WarningLog::warnings[0].toStdString();
    EXPECT_TRUE(WarningLog::warnings[0].contains("cover.png"));
    EXPECT_EQ(countIn(f, coverBox, bg), coverBox.width() * coverBox.height());
    // The rest of the frame is drawn as ever.
    EXPECT_EQ(pixel(f, spacedBox::playPause.topLeft()), picture("play.png"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowUnshownCover,
    ::testing::Values(UnshownCoverCase{"broken",
                                       [] { return QByteArray("\x89PNG\r\n\x1a\nnot a picture"); },
                                       "cannot be read"},
                      UnshownCoverCase{"wider",
                                       [] {
                                           QImage wide(3001, 1, QImage::Format_Indexed8);
                                           wide.setColorTable({qRgb(1, 2, 3)});
                                           wide.fill(0);
                                           return QByteArray::fromStdString(pngBytes(wide));
                                       },
                                       "3001x1 pixels"},
                      UnshownCoverCase{"beyond20MB",
                                       [] { return QByteArray((20 << 20) + 1, '\0'); },
                                       "more than 20 MB"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WindowCover, AnEntryWithoutCoverShowsTheSkinsNoCoverPicture)
{
    const QString track = musicFile("song.mp3");
    ASSERT_TRUE(writeSilentMp3(QFile::encodeName(track).toStdString()));
    play(track);
    const TestSkin s = coverSkin();
    ASSERT_TRUE(prepareBaseDir(baseDir, "Solid", s));
    const QImage noCover = halves({40, 40}, olive, pale);
    ASSERT_TRUE(noCover.save(baseDir + "/.xmms/Skins/Solid/nocover.png", "PNG"));
    skin = s;
    buildWindow();

    EXPECT_TRUE(sameInBox(frameWithCover(), expected(noCover, {40, 40}), coverBox, bg));
}

TEST_F(WindowCover, ASkinWithoutTheBoxNeverAsksForTheFile)
{
    const QString track = musicFile("song.mp3");
    ASSERT_TRUE(writeSilentMp3(QFile::encodeName(track).toStdString()));
    ASSERT_TRUE(halves({200, 100}, dark, light).save(baseDir + "/album/cover.png", "PNG"));
    play(track);
    build(TestSkin::spaced());

    play_position = -1;
    window->screen = PlayerScreen;
    window->animate();
    window->animate();
    EXPECT_TRUE(player->requests(XMMS_CMD_GET_PLAYLIST_FILE).empty());
    EXPECT_EQ(countIn(frame(), coverBox, bg), coverBox.width() * coverBox.height());
}
