// Checks that the committed default skin is complete and that everything it
// places fits on the 240 x 320 screen without overlapping, with the texts measured
// in the fonts the window builds from the skin's sizes.
#include "skinlayout.h"
#include "skinpictures.h"
#include "systemfont.h"
#include "testmain.h"

#include <INIReader.h>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

const QString skinDir = QStringLiteral(TOVEL_DEFAULT_SKIN_DIR "/");
const QRect screenRect(0, 0, 240, 320);

class DefaultSkin : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        def = readSkinDefinition(skinDir + "skin.ini");
        // Read as the window reads them: what it refuses stays a null picture here.
        for (const SkinPicture &picture : skinPictures)
            pictures[picture.file] = readSkinPicture(skinDir + picture.file).image;
    }

    static QSize size(const char *name) { return pictures.at(name).size(); }
    static QRect placed(const char *name, int x, int y) { return QRect(QPoint(x, y), size(name)); }

    static SkinDefinition def;
    static std::map<std::string, QImage> pictures;
};
SkinDefinition DefaultSkin::def;
std::map<std::string, QImage> DefaultSkin::pictures;

// The font the window draws a text of the skin's `size` in: the platform's family,
// light.
QFont skinFont(int size)
{
    QFont font = systemFont(size);
    font.setWeight(QFont::Light);
    return font;
}

// The area a text covers when written from (x, y + size), as the window places it.
QRect textRect(const QString &text, int x, int y, int size)
{
    const QFontMetrics metrics(skinFont(size));
    const int baseline = y + size;
    return QRect(x, baseline - metrics.ascent(), metrics.horizontalAdvance(text),
                 metrics.ascent() + metrics.descent());
}

TEST_F(DefaultSkin, DefinesEveryKeyAndColourInItsExactForm)
{
    INIReader ini((skinDir + "skin.ini").toStdString());
    ASSERT_EQ(ini.ParseError(), 0);
    for (const SkinLayoutKey &key : skinLayoutKeys) {
        EXPECT_TRUE(ini.HasValue(key.group, key.key)) << key.group << "/" << key.key;
        const QString text = QString::fromStdString(ini.Get(key.group, key.key, ""));
        EXPECT_TRUE(QRegularExpression("^-?\\d+$").match(text).hasMatch())
            << key.key << ": " << text.toStdString();
    }
    const QRegularExpression colourForm("^\\d{3},\\d{3},\\d{3}$");
    for (const SkinColorKey &key : skinColorKeys) {
        const QString text = QString::fromStdString(ini.Get(skinColorGroup, key.key, ""));
        EXPECT_TRUE(colourForm.match(text).hasMatch()) << key.key << ": " << text.toStdString();
    }
    // Light text on the dark ground.
    for (const SkinColorKey &key : skinColorKeys)
        EXPECT_GE(colorFromText(def.*key.text).lightness(), 140) << key.key;
}

TEST_F(DefaultSkin, HasEveryPictureWithTransparencyWhereItLiesOverTheGround)
{
    for (const SkinPicture &picture : skinPictures)
        EXPECT_FALSE(pictures.at(picture.file).isNull()) << picture.file;
    EXPECT_EQ(size("bg_play.png"), screenRect.size());
    EXPECT_EQ(size("bg_eq.png"), screenRect.size());
    for (const SkinPicture &skinPicture : skinPictures) {
        const char *name = skinPicture.file;
        const QImage &picture = pictures.at(name);
        if (picture.isNull() || QByteArray(name).startsWith("bg_"))
            continue;
        EXPECT_TRUE(picture.hasAlphaChannel()) << name;
    }
    // Alternatives drawn at one place have one size, so none leaves a rest of another.
    EXPECT_EQ(size("play.png"), size("pause.png"));
    EXPECT_EQ(size("play.png"), size("stop.png"));
    EXPECT_EQ(size("next.png"), size("forward.png"));
    EXPECT_EQ(size("prew.png"), size("rewind.png"));
    EXPECT_EQ(size("volume.png"), size("mute.png"));
    EXPECT_EQ(size("on.png"), size("off.png"));
}

TEST_F(DefaultSkin, PlayerScreenElementsFitAndDoNotOverlap)
{
    const SkinLayout &l = def.layout;
    const int detail = l.DetailsFontSize;
    // Each element at its widest: full bars, the longest texts the screen writes.
    const std::vector<std::pair<const char *, QRect>> elements = {
        {"state", placed("play.png", l.PlayPauseButton_X, l.PlayPauseButton_Y)},
        {"next", placed("next.png", l.NextButton_X, l.NextButton_Y)},
        {"prew", placed("prew.png", l.PrewButton_X, l.PrewButton_Y)},
        {"volume bar", placed("volumebar.png", l.VolumeBar_X, l.VolumeBar_Y)},
        {"volume icon", placed("volume.png", l.VolumeMute_X, l.VolumeMute_Y)},
        {"progress bar", placed("progressbar.png", l.ProgressBar_X, l.ProgressBar_Y)},
        {"shuffle", placed("shuffle.png", l.Shuffle_X, l.Shuffle_Y)},
        {"repeat", placed("repeat.png", l.Repeat_X, l.Repeat_Y)},
        {"title box", QRect(l.NameText_X, l.NameText_Y, l.NameText_W, l.NameText_H)},
        {"volume text", textRect("100%", l.VolumeText_X, l.VolumeText_Y, l.VolumeFontSize)},
        {"track time", textRect("-100:00", l.TrackTime_X, l.TrackTime_Y, l.TrackTimeFontSize)},
        {"elapsed time",
         textRect("-100:00", l.CurrentTime_X, l.CurrentTime_Y, l.CurrentTimeFontSize)},
        {"playlist detail", textRect("999/999", l.PlaylistDetail_X, l.PlaylistDetail_Y, detail)},
        {"stream details",
         textRect("320 KBPS 48 KHZ STEREO", l.TrackDetail_X, l.TrackDetail_Y, detail)},
    };
    for (const auto &[name, rect] : elements) {
        EXPECT_FALSE(rect.isEmpty()) << name;
        EXPECT_TRUE(screenRect.contains(rect)) << name << " lies partly off the screen";
    }
    for (size_t i = 0; i < elements.size(); ++i)
        for (size_t j = i + 1; j < elements.size(); ++j)
            EXPECT_FALSE(elements[i].second.intersects(elements[j].second))
                << elements[i].first << " overlaps " << elements[j].first;
}

TEST_F(DefaultSkin, TitleFitsItsBoxCentredAndScrolling)
{
    const SkinLayout &l = def.layout;
    const QRect box(l.NameText_X, l.NameText_Y, l.NameText_W, l.NameText_H);
    const QFontMetrics metrics(skinFont(l.NameFontSize));
    // Centred: the whole line height fits, so descenders are not cut.
    EXPECT_GE(box.height(), metrics.height());
    // Scrolling, baseline at Y + size: accented capitals and descenders stay inside.
    const int baseline = l.NameText_Y + l.NameFontSize;
    EXPECT_GE(baseline + metrics.boundingRect(QString::fromUtf8("ÉÁЁЙ")).top(), box.top());
    EXPECT_LE(baseline + metrics.descent(), box.bottom() + 1);
    // A usual "artist - title" is shown whole.
    EXPECT_LE(metrics.horizontalAdvance("Daft Punk - One More Time"), box.width());
}

TEST_F(DefaultSkin, SettingsRowsStayApartAndBesideTheirMarks)
{
    const SkinLayout &l = def.layout;
    const char *const labels[] = {"Перемешивание", "Повторение", "Эквалайзер"};
    const QSize cursor = size("setcursor.png");
    const QSize mark = size("on.png");
    QRect previous;
    for (int k = 0; k < 3; ++k) {
        const int rowTop = l.SettingsCursor_Y + k * l.Settings_Interval;
        const QRect label = textRect(QString::fromUtf8(labels[k]), l.Settings_X,
                                     l.Settings_Y + k * l.Settings_Interval, l.DetailsFontSize);
        const QRect cursorRect(QPoint(l.SettingsCursor_X, rowTop), cursor);
        const QRect markRect(QPoint(l.SettingsStatus_X, rowTop), mark);
        EXPECT_TRUE(screenRect.contains(cursorRect)) << "row " << k;
        EXPECT_TRUE(cursorRect.contains(label)) << "label of row " << k << " outside its cursor";
        EXPECT_TRUE(cursorRect.contains(markRect)) << "mark of row " << k;
        EXPECT_FALSE(label.intersects(markRect)) << "label of row " << k << " runs under its mark";
        EXPECT_FALSE(previous.intersects(cursorRect)) << "rows " << k - 1 << " and " << k;
        previous = cursorRect;
    }
}

TEST_F(DefaultSkin, EqualizerColumnsFitTheScreen)
{
    const SkinLayout &l = def.layout;
    const QSize bar = size("equal.png");
    const QSize cursor = size("equalcursor.png");
    ASSERT_GT(l.Equal_Interval, bar.width()) << "columns touch";
    for (int column : {0, 10}) {
        const int x = l.Equal_X + column * l.Equal_Interval;
        // A full bar stands on the base line and shows the whole picture.
        EXPECT_TRUE(screenRect.contains(QRect(QPoint(x, l.Equal_Y - bar.height()), bar)))
            << "column " << column;
        const QRect cursorRect(QPoint(l.EqualCursor_X + column * l.Equal_Interval, l.EqualCursor_Y),
                               cursor);
        EXPECT_TRUE(screenRect.contains(cursorRect)) << "cursor at column " << column;
        // The cursor marks the column it stands on and no other.
        EXPECT_LE(cursorRect.left(), x);
        EXPECT_GE(cursorRect.right(), x + bar.width() - 1);
        EXPECT_LT(cursorRect.right(), x + l.Equal_Interval);
        EXPECT_GT(cursorRect.left(), x - l.Equal_Interval + bar.width() - 1);
    }
}

} // namespace

const TestProcess testProcess = {"tovel-skins", TestProcess::WorkingDir::Unchanged,
                                 TestProcess::Offscreen, runInside<QGuiApplication>};
