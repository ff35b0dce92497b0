/*
 * Turns a TestSkin into the pictures, skin.ini and config that a window is built from.
 * prepareBaseDir() lays out the .xmms tree and leaves the skin itself to writeTestSkin(). Picture
 * colours are not stored in the TestSkin: the writer and the tests both work them out with
 * testSkinColor(), which is what lets a pixel of a frame be traced to its picture. In the same way
 * spaced() takes its places from the spacedBox constants that the tests read frames by. The
 * writers return false at the first failure and leave behind what is already written.
 */
#include "testskin.h"

#include "skinpictures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTextStream>

#include <algorithm>
#include <iterator>

QStringList testSkinPictures()
{
    QStringList names;
    for (const SkinPicture &picture : skinPictures)
        names << QString::fromLatin1(picture.file);
    return names;
}

QColor testSkinColor(const QString &pictureName)
{
    // Fully saturated hues spread evenly over the circle. The table is constant, so
    // colours may be taken during static initialisation.
    const auto found =
        std::find_if(std::begin(skinPictures), std::end(skinPictures),
                     [&](const SkinPicture &picture) { return pictureName == picture.file; });
    // A name that is not in the table gets the colour of the first entry.
    const int index = found == std::end(skinPictures) ? 0 : int(found - std::begin(skinPictures));
    // Rounded down, so the last hue stays below 360, where fromHsv() ends its range. With 25
    // pictures the step would be 14 and the last hue 24 * 14 = 336.
    const int hueStep = 360 / int(std::size(skinPictures));
    // Goes through rgb() because QColor's comparison also looks at the colour model: an HSV colour
    // would not equal the RGB one that QImage::pixelColor() returns.
    return QColor(QColor::fromHsv(index * hueStep, 255, 255).rgb());
}

TestSkin TestSkin::spaced()
{
    TestSkin skin;
    skin.sizes = {{"bg_play.png", {240, 200}},
                  {"bg_eq.png", {240, 200}},
                  {"volumebar.png", spacedBox::volumeBar.size()},
                  {"progressbar.png", spacedBox::progressBar.size()},
                  {"equal.png", {8, 100}}};
    SkinLayout &l = skin.layout;
    // Pictures and bars at the top-left corners of their boxes.
    const auto place = [](int &x, int &y, const QRect &box) {
        x = box.x();
        y = box.y();
    };
    place(l.PlayPauseButton_X, l.PlayPauseButton_Y, spacedBox::playPause);
    place(l.PrewButton_X, l.PrewButton_Y, spacedBox::prewButton);
    place(l.NextButton_X, l.NextButton_Y, spacedBox::nextButton);
    place(l.Shuffle_X, l.Shuffle_Y, spacedBox::shuffle);
    place(l.Repeat_X, l.Repeat_Y, spacedBox::repeat);
    place(l.VolumeMute_X, l.VolumeMute_Y, spacedBox::volumeIcon);
    place(l.VolumeBar_X, l.VolumeBar_Y, spacedBox::volumeBar);
    place(l.ProgressBar_X, l.ProgressBar_Y, spacedBox::progressBar);
    // Texts with their lines inside their boxes.
    l.VolumeText_X = 130, l.VolumeText_Y = 24;
    // A text's Y lies one font size above its baseline: the times at 50 with size 8 stand on 58,
    // within rows 46 to 62 of their box.
    l.CurrentTime_X = 10, l.CurrentTime_Y = 50;
    l.TrackTime_X = 170, l.TrackTime_Y = 50;
    l.PlaylistDetail_X = 10, l.PlaylistDetail_Y = 75;
    l.TrackDetail_X = 10, l.TrackDetail_Y = 100;
    place(l.NameText_X, l.NameText_Y, spacedBox::title);
    l.NameText_W = spacedBox::title.width(), l.NameText_H = spacedBox::title.height();
    l.Equal_X = 10, l.Equal_Y = 150, l.Equal_Interval = 20;
    l.EqualCursor_X = 10, l.EqualCursor_Y = 160;
    l.Settings_X = 10, l.Settings_Y = 20, l.Settings_Interval = 30;
    // Cursors and marks right of the labels.
    l.SettingsCursor_X = spacedBox::settingsLabels.right() + 1, l.SettingsCursor_Y = 20;
    // The cursor takes x 180 to 189, so ten columns of background separate it from the marks.
    l.SettingsStatus_X = 200;
    l.NameFontSize = 10, l.VolumeFontSize = 8, l.DetailsFontSize = 8;
    l.CurrentTimeFontSize = 8, l.TrackTimeFontSize = 8;
    return skin;
}

bool writeTestSkin(const QString &skinDir, const TestSkin &skin)
{
    if (!QDir().mkpath(skinDir))
        return false;
    for (const QString &name : testSkinPictures()) {
        // Only skipped: a file of that name already in the directory stays there.
        if (skin.missing.contains(name))
            continue;
        // A palette of its one colour keeps a picture far beyond the screen small in
        // memory too.
        QImage picture(skin.sizes.value(name, skin.pictureSize), QImage::Format_Indexed8);
        picture.setColorTable({testSkinColor(name).rgb()});
        // The 0 is an index into the colour table, not a colour.
        picture.fill(0);
        if (!picture.save(skinDir + "/" + name, "PNG"))
            return false;
    }

    QFile ini(skinDir + "/skin.ini");
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&ini);
    // The key table is gone through once for each group, so its entries may stand in any order and
    // still end up under a single heading.
    for (const char *group : {"Positions", "Fonts"}) {
        out << "[" << group << "]\n";
        for (const SkinLayoutKey &key : skinLayoutKeys)
            if (qstrcmp(key.group, group) == 0)
                out << key.key << " = " << skin.layout.*key.member << "\n";
        // Has to come before the next heading is written, or the cover keys would land in the
        // wrong group.
        if (qstrcmp(coverBoxGroup, group) == 0 && skin.cover.shown())
            for (const CoverBoxKey &key : coverBoxKeys)
                out << key.key << " = " << skin.cover.*key.member << "\n";
    }
    out << "[" << skinColorGroup << "]\n";
    for (size_t i = 0; i < std::size(skinColorKeys); ++i)
        out << skinColorKeys[i].key << " = " << skin.colorTexts[i] << "\n";
    // The stream holds text back, so the file's error state covers the whole text only after this.
    out.flush();
    return ini.error() == QFile::NoError;
}

bool prepareBaseDir(const QString &baseDir, const QString &skinName, const TestSkin &skin)
{
    const QString xmms = baseDir + "/.xmms";
    // Creates .xmms on the way, which the config file needs.
    if (!QDir().mkpath(xmms + "/Playlist"))
        return false;
    QFile config(xmms + "/config");
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    config.write("[Winskin]\nCurrentSkin = " + skinName.toUtf8() + "\n");
    config.close();
    // The folder name must be the one given as CurrentSkin above.
    return writeTestSkin(xmms + "/Skins/" + skinName, skin);
}
