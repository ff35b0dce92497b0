// A skin of solid colours for tests: every picture one colour of its own at a size
// the test chooses, so that clip widths, bar heights and places can be read back
// from the pixels of a frame.
#ifndef TOVEL_TESTS_TESTSKIN_H
#define TOVEL_TESTS_TESTSKIN_H

#include "skinlayout.h"

#include <QColor>
#include <QMap>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <iterator>

// The picture files of a skin, in the order the window loads them.
QStringList testSkinPictures();

struct TestSkin
{
    SkinLayout layout{}; // written to skin.ini, every key
    CoverBox cover{};    // written only when it is shown
    // Colour texts in the order name, volume, details, current time, track time.
    QString colorTexts[std::size(skinColorKeys)] = {"255,255,255", "255,255,255", "255,255,255",
                                                    "255,255,255", "255,255,255"};
    QSize pictureSize{10, 10};  // size of every picture not named in `sizes`
    QMap<QString, QSize> sizes; // file name -> size, e.g. {"bg_play.png", {240, 200}}
    QStringList missing;        // pictures not written at all

    // A layout in which every element has a place of its own on a 240 x 200
    // background; pictures 10 x 10, bars 100 wide, "equal.png" 100 high.
    static TestSkin spaced();
};

// Where TestSkin::spaced() puts each element of its screens: a box around it that no
// other element enters, so that a frame can be read one element at a time.
namespace spacedBox {
// The player screen's pictures, 10 x 10, each at its place.
constexpr QRect playPause{10, 10, 10, 10};
constexpr QRect prewButton{30, 10, 10, 10};
constexpr QRect nextButton{50, 10, 10, 10};
constexpr QRect shuffle{70, 10, 10, 10};
constexpr QRect repeat{90, 10, 10, 10};
constexpr QRect volumeIcon{110, 10, 10, 10};
// Its bars, as large as their pictures.
constexpr QRect volumeBar{130, 12, 100, 6};
constexpr QRect progressBar{10, 40, 100, 6};
// Its texts: the rows that their lines take, with room for the ink on either side.
constexpr QRect volumeText{128, 19, 100, 19};
constexpr QRect times{0, 46, 240, 17}; // the elapsed time at the left, the length at the right
constexpr QRect playlistDetail{0, 63, 120, 33};
constexpr QRect trackDetail{0, 97, 240, 16};
constexpr QRect title{20, 130, 200, 24}; // the title box itself
// The settings screen's labels: all left of the cursor and mark column.
constexpr QRect settingsLabels{0, 0, 180, 200};
} // namespace spacedBox

// The solid colour of a picture of the test skin; distinct for each picture, and
// never white, black or grey, so text drawn in those stands apart.
QColor testSkinColor(const QString &pictureName);

// Writes the pictures and skin.ini into `skinDir` (created when missing).
bool writeTestSkin(const QString &skinDir, const TestSkin &skin);

// Prepares `baseDir` as Tovel expects it: .xmms/config naming `skinName`, the skin
// in .xmms/Skins/<skinName>/ and an empty .xmms/Playlist/.
bool prepareBaseDir(const QString &baseDir, const QString &skinName, const TestSkin &skin);

#endif
