// The pictures of a skin folder: each file, the window member it is loaded into and
// what the screens use it for, and the one way they are read.
#ifndef TOVEL_WINDOW_SKINPICTURES_H
#define TOVEL_WINDOW_SKINPICTURES_H

#include "tovelplayer.h"

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

struct SkinPicture
{
    const char *file;
    QPixmap TovelPlayer::*pixmap;
    const char *role; // what the screens lose without it, for skin authors' messages
};

// In the order the window loads them.
inline constexpr SkinPicture skinPictures[] = {
    {"bg_play.png", &TovelPlayer::bgPlayPixmap, "the player screen's background"},
    {"bg_eq.png", &TovelPlayer::bgEqPixmap, "the settings and equalizer screens' background"},
    {"play.png", &TovelPlayer::playPixmap, "the playing state"},
    {"pause.png", &TovelPlayer::pausePixmap, "the paused state"},
    {"stop.png", &TovelPlayer::stopPixmap, "the stopped state"},
    {"next.png", &TovelPlayer::nextPixmap, "the next button"},
    {"prew.png", &TovelPlayer::prewPixmap, "the previous button"},
    {"forward.png", &TovelPlayer::forwardPixmap, "the next button while seeking forward"},
    {"rewind.png", &TovelPlayer::rewindPixmap, "the previous button while seeking backward"},
    {"volumebar.png", &TovelPlayer::volumeBarPixmap, "the volume bar"},
    {"volume.png", &TovelPlayer::volumePixmap, "the sound-on icon"},
    {"mute.png", &TovelPlayer::mutePixmap, "the mute icon"},
    {"progressbar.png", &TovelPlayer::progressBarPixmap, "the progress bar"},
    {"shuffle.png", &TovelPlayer::shufflePixmap, "the shuffle mark"},
    {"repeat.png", &TovelPlayer::repeatPixmap, "the repeat mark"},
    {"equal.png", &TovelPlayer::equalPixmap, "the equalizer bars"},
    {"equalcursor.png", &TovelPlayer::equalCursorPixmap, "the equalizer cursor"},
    {"setcursor.png", &TovelPlayer::setCursorPixmap, "the settings cursor"},
    {"on.png", &TovelPlayer::onPixmap, "the settings' on mark"},
    {"off.png", &TovelPlayer::offPixmap, "the settings' off mark"},
};

// A picture larger than the screen cannot be shown whole, and decoding one costs
// memory in proportion to its size, so it is refused before it is decoded, by the
// size its header gives. For a header that gives none, or too small a one, the
// reader may allocate no more than a picture of the screen at 8 bytes a pixel (the
// widest format it decodes to) takes.
inline constexpr QSize skinPictureMaxSize(screenWidth, screenHeight);
inline constexpr int skinPictureAllocationLimitMB =
    (screenWidth * screenHeight * 8 + (1 << 20) - 1) >> 20;

struct SkinPictureRead
{
    enum Outcome { Loaded, Missing, Unreadable, TooLarge };
    Outcome outcome = Missing;
    QImage image;  // Loaded only
    QSize size;    // TooLarge: the size the header or the decoded picture gives
    QString error; // Unreadable: the reader's reason
};

// Reads the picture at `path` with its format taken from the content, as the window
// loads it.
SkinPictureRead readSkinPicture(const QString &path);

#endif
