// A skin of solid colours for tests: every picture one colour of its own at a size
// the test chooses, so that clip widths, bar heights and places can be read back
// from the pixels of a frame.
#ifndef TOVEL_TESTS_TESTSKIN_H
#define TOVEL_TESTS_TESTSKIN_H

#include "skinlayout.h"

#include <QColor>
#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>

// The twenty picture files of a skin, in the order the window loads them.
QStringList testSkinPictures();

struct TestSkin
{
    SkinLayout layout{}; // written to skin.ini, every key
    // Colour texts in the order name, volume, details, current time, track time.
    QString colorTexts[5] = {"255,255,255", "255,255,255", "255,255,255", "255,255,255",
                             "255,255,255"};
    QSize pictureSize{10, 10};  // size of every picture not named in `sizes`
    QMap<QString, QSize> sizes; // file name -> size, e.g. {"bg_play.png", {240, 200}}
    QStringList missing;        // pictures not written at all

    // A layout in which every element has a place of its own on a 240 x 200
    // background; pictures 10 x 10, bars 100 wide, "equal.png" 100 high.
    static TestSkin spaced();
};

// The solid colour of a picture of the test skin; distinct for each picture, and
// never white, black or grey, so text drawn in those stands apart.
QColor testSkinColor(const QString &pictureName);

// Writes the pictures and skin.ini into `skinDir` (created when missing).
bool writeTestSkin(const QString &skinDir, const TestSkin &skin);

// Prepares `baseDir` as Tovel expects it: .xmms/config naming `skinName`, the skin
// in .xmms/Skins/<skinName>/ and an empty .xmms/Playlist/.
bool prepareBaseDir(const QString &baseDir, const QString &skinName, const TestSkin &skin);

#endif
