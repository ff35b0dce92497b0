// The pictures of a skin folder: each file, the window member it is loaded into,
// what the screens use it for and where they draw it, and the one way they are read.
// The window, the skin checker and the drawing tool of the default skin all take the
// pictures from this table.
#ifndef TOVEL_WINDOW_SKINPICTURES_H
#define TOVEL_WINDOW_SKINPICTURES_H

#include "tovelplayer.h"

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

// Where the screens draw a picture, as the skin checker follows it: a background
// fills the window from its top-left corner; any other picture has its top-left
// corner at the skin's position (x, y), repeated `count` times, `step` apart across
// (or down) the screen. One that stands on y has its bottom edge there instead, as a
// bar rising from its base line.
struct PicturePlacement
{
    bool background = false;
    int32_t SkinLayout::*x = nullptr;
    int32_t SkinLayout::*y = nullptr;
    int count = 1;
    int32_t SkinLayout::*step = nullptr;
    bool down = false;
    bool standsOnY = false;
    // What the checker calls the span on each axis; null: the file name.
    const char *xWhat = nullptr;
    const char *yWhat = nullptr;
};

namespace placement {
using L = SkinLayout;
constexpr PicturePlacement background()
{
    PicturePlacement p;
    p.background = true;
    return p;
}
constexpr PicturePlacement at(int32_t L::*x, int32_t L::*y)
{
    PicturePlacement p;
    p.x = x;
    p.y = y;
    return p;
}
constexpr PicturePlacement columns(int32_t L::*x, int32_t L::*y, int32_t L::*step, int count)
{
    PicturePlacement p = at(x, y);
    p.step = step;
    p.count = count;
    return p;
}
constexpr PicturePlacement rows(int32_t L::*x, int32_t L::*y, int32_t L::*step, int count)
{
    PicturePlacement p = columns(x, y, step, count);
    p.down = true;
    return p;
}
constexpr PicturePlacement standing(PicturePlacement p, const char *xWhat, const char *yWhat)
{
    p.standsOnY = true;
    p.xWhat = xWhat;
    p.yWhat = yWhat;
    return p;
}
} // namespace placement

struct SkinPicture
{
    const char *file;
    QPixmap TovelPlayer::*pixmap;
    const char *role; // what the screens lose without it, for skin authors' messages
    PicturePlacement placement;
    // For a picture whose size is the scale of a bar: what a picture without pixels
    // leaves of it; null for any other.
    const char *whenEmpty = nullptr;
};

// The equalizer's columns: the bands, then the preamplification. The settings
// screen's rows: shuffle, repeat and the equalizer, the first two with an on/off mark.
inline constexpr int eqColumnCount = preampColumn + 1;
inline constexpr int settingsRowCount = 3;
inline constexpr int settingsMarkCount = 2;

// In the order the window loads them.
inline constexpr SkinPicture skinPictures[] = {
    {"bg_play.png", &TovelPlayer::bgPlayPixmap, "the player screen's background",
     placement::background()},
    {"bg_eq.png", &TovelPlayer::bgEqPixmap, "the settings and equalizer screens' background",
     placement::background()},
    {"play.png", &TovelPlayer::playPixmap, "the playing state",
     placement::at(&SkinLayout::PlayPauseButton_X, &SkinLayout::PlayPauseButton_Y)},
    {"pause.png", &TovelPlayer::pausePixmap, "the paused state",
     placement::at(&SkinLayout::PlayPauseButton_X, &SkinLayout::PlayPauseButton_Y)},
    {"stop.png", &TovelPlayer::stopPixmap, "the stopped state",
     placement::at(&SkinLayout::PlayPauseButton_X, &SkinLayout::PlayPauseButton_Y)},
    {"next.png", &TovelPlayer::nextPixmap, "the next button",
     placement::at(&SkinLayout::NextButton_X, &SkinLayout::NextButton_Y)},
    {"prew.png", &TovelPlayer::prewPixmap, "the previous button",
     placement::at(&SkinLayout::PrewButton_X, &SkinLayout::PrewButton_Y)},
    {"forward.png", &TovelPlayer::forwardPixmap, "the next button while seeking forward",
     placement::at(&SkinLayout::NextButton_X, &SkinLayout::NextButton_Y)},
    {"rewind.png", &TovelPlayer::rewindPixmap, "the previous button while seeking backward",
     placement::at(&SkinLayout::PrewButton_X, &SkinLayout::PrewButton_Y)},
    {"volumebar.png", &TovelPlayer::volumeBarPixmap, "the volume bar",
     placement::at(&SkinLayout::VolumeBar_X, &SkinLayout::VolumeBar_Y),
     "the volume bar never shows"},
    {"volume.png", &TovelPlayer::volumePixmap, "the sound-on icon",
     placement::at(&SkinLayout::VolumeMute_X, &SkinLayout::VolumeMute_Y)},
    {"mute.png", &TovelPlayer::mutePixmap, "the mute icon",
     placement::at(&SkinLayout::VolumeMute_X, &SkinLayout::VolumeMute_Y)},
    {"progressbar.png", &TovelPlayer::progressBarPixmap, "the progress bar",
     placement::at(&SkinLayout::ProgressBar_X, &SkinLayout::ProgressBar_Y),
     "the progress bar never shows"},
    {"shuffle.png", &TovelPlayer::shufflePixmap, "the shuffle mark",
     placement::at(&SkinLayout::Shuffle_X, &SkinLayout::Shuffle_Y)},
    {"repeat.png", &TovelPlayer::repeatPixmap, "the repeat mark",
     placement::at(&SkinLayout::Repeat_X, &SkinLayout::Repeat_Y)},
    {"equal.png", &TovelPlayer::equalPixmap, "the equalizer bars",
     placement::standing(placement::columns(&SkinLayout::Equal_X, &SkinLayout::Equal_Y,
                                            &SkinLayout::Equal_Interval, eqColumnCount),
                         "the equalizer's 11 columns of equal.png", "a full equalizer bar"),
     "the equalizer bars never show"},
    {"equalcursor.png", &TovelPlayer::equalCursorPixmap, "the equalizer cursor",
     placement::columns(&SkinLayout::EqualCursor_X, &SkinLayout::EqualCursor_Y,
                        &SkinLayout::Equal_Interval, eqColumnCount)},
    {"setcursor.png", &TovelPlayer::setCursorPixmap, "the settings cursor",
     placement::rows(&SkinLayout::SettingsCursor_X, &SkinLayout::SettingsCursor_Y,
                     &SkinLayout::Settings_Interval, settingsRowCount)},
    {"on.png", &TovelPlayer::onPixmap, "the settings' on mark",
     placement::rows(&SkinLayout::SettingsStatus_X, &SkinLayout::SettingsCursor_Y,
                     &SkinLayout::Settings_Interval, settingsMarkCount)},
    {"off.png", &TovelPlayer::offPixmap, "the settings' off mark",
     placement::rows(&SkinLayout::SettingsStatus_X, &SkinLayout::SettingsCursor_Y,
                     &SkinLayout::Settings_Interval, settingsMarkCount)},
};

// The file of the picture the window loads into `pixmap`.
inline const char *skinPictureFile(QPixmap TovelPlayer::*pixmap)
{
    for (const SkinPicture &picture : skinPictures)
        if (picture.pixmap == pixmap)
            return picture.file;
    return nullptr;
}

// A picture larger than the screen cannot be shown whole, and decoding one costs
// memory in proportion to its size, so it is refused before it is decoded, by the
// size its header gives. For a header that gives none, or too small a one, the
// reader may allocate no more than a picture of the screen at 8 bytes a pixel (the
// widest format it decodes to) takes.
inline constexpr QSize skinPictureMaxSize(screenWidth, screenHeight);
inline constexpr int skinPictureAllocationLimitMB =
    (screenWidth * screenHeight * 8 + (1 << 20) - 1) >> 20;
// Such a picture stored without any compression takes 600 KiB; the rest is room
// for its metadata. A larger file is not read at all.
inline constexpr qint64 skinPictureMaxFileBytes = 2 << 20;

struct SkinPictureRead
{
    enum Outcome { Loaded, Missing, Unreadable, TooLarge, Refused };
    Outcome outcome = Missing;
    QImage image;  // Loaded only
    QSize size;    // TooLarge: the size the header or the decoded picture gives
    QString error; // Unreadable: the reader's reason; Refused: why it is not decoded
};

// Reads the picture at `path` with its format taken from the content, as the window
// loads it. Refused: not a regular file (a FIFO would block the read), a file of
// more than skinPictureMaxFileBytes, or one whose decoding would cost far more
// than its size needs.
SkinPictureRead readSkinPicture(const QString &path);
// The one warning a skin picture that was there but is not shown gets (too large,
// refused); nothing for one that is missing.
void warnIfNotLoaded(const char *file, const SkinPictureRead &read);

class QImageReader;

// How far a picture reader may go: pictures beyond `maxSize` are refused, by their
// header's size before decoding. With an allocation limit, a header without a size
// is decoded under it; without one (0, for readers off the window's thread, which
// must leave the process-wide limit alone) such a picture is refused as unreadable.
struct PictureBounds
{
    QSize maxSize;
    int allocationLimitMB = 0;
};

// Reads what `reader` is set to, within `bounds`; Missing is never the outcome.
SkinPictureRead readBoundedPicture(QImageReader &reader, const PictureBounds &bounds);

#endif
