// The full-screen player window and the player state that its handlers share.
#ifndef TOVEL_WINDOW_TOVELPLAYER_H
#define TOVEL_WINDOW_TOVELPLAYER_H

#include "cachedtext.h"
#include "coverpicture.h"
#include "framedraws.h"
#include "packet.h"
#include "playerrequests.h"
#include "skinlayout.h"
#include "titlestrip.h"
#include "zkbmainwidget.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QString>
#include <QStringList>

#include <limits>
#include <vector>

class QCopChannel;
class QThreadPool;
class QTimer;
template <typename T> class QFutureWatcher;

// The phone's screen. The window is as wide as it and sits at its bottom.
constexpr int screenWidth = 240;
constexpr int screenHeight = 320;

// The refresh cycle's tick.
constexpr int refreshIntervalMs = 50;

// After a tick whose request to the player ran out of time, this many ticks (a
// second) ask it nothing, then one tries again: a player that stalls holds the window
// up for one deadline in each retry rather than in every tick. A player that is
// absent or refuses fails at once, so the next tick asks again and notices it back.
constexpr int retryPauseTicks = 20;

// The longest title the window lays out, in UTF-16 units: some four screen widths of
// the narrowest letters, over a minute to scroll by. A longer one is cut, as no one
// reads it that far, while laying it out whole would cost every frame.
constexpr int titleMaxLength = 256;

// Equalizer columns: the bands from 0, then the preamplification.
constexpr int eqBandCount = XMMS_EQ_BAND_COUNT;
constexpr int preampColumn = eqBandCount;

// The equalizer's values: a band from eqBandMin to eqMax, the preamplification from
// eqPreampMin to eqMax. Their bars rise by eqBarStepsPerUnit steps per unit.
constexpr float eqMax = 16.0f;
constexpr float eqBandMin = -16.0f;
constexpr float eqPreampMin = 0.0f;
constexpr double eqBarStepsPerUnit = 10.0;

// Press events of a held seek key: a tap has at most tapPresses, and seeking starts
// with the first press after seekStartPresses (the seek picture shows from then on).
constexpr int tapPresses = 1;
constexpr int seekStartPresses = 2;

// The player state as the player last reported it, plus the cursors of the
// settings and equalizer screens. One thread reads and writes all of it.
extern int volume; // percent as shown; equals the left channel after a change
extern int vl, vr; // channel volumes, 0 to 100
extern int vol_s;  // volume kept while muted
extern bool mute;
extern int is_playing, is_paused;
extern int play_total;    // entries in the playlist
extern int play_position; // playlist position last seen by the refresh cycle
extern bool repeat, shuffle;
extern QString trackTime;  // length of the current entry, formatted
extern QString curTime;    // elapsed time of the current entry, formatted
extern int trkTim;         // last millisecond value the time formatter worked on
extern int bitrate;        // bits per second
extern int frequency;      // hertz
extern int numberchannels; // 1 mono, 2 stereo, 0 not reported yet
extern int rw, fw;         // press events of the rewind / forward key while held
extern int set_pos;        // settings row, 0 to 2
extern int eq_band;        // equalizer column, 0 to 9 a band, 10 the preamplification
extern float eq_val[eqBandCount];
extern float preamp_val;

enum Screen {
    NoScreen = 0,
    PlayerScreen = 1,
    EqualizerScreen = 2,
    SettingsScreen = 3,
    PlaylistScreen = 4
};

// The values of TovelPlayer::seekDirection: which seek key is held, if any.
enum SeekLook { NoSeek = 0, SeekForward = 1, SeekRewind = 2 };

// Where a play/pause request comes from. The play key and the "play/pause" message
// part ways on a player that is paused but not playing, and on the stop picture.
enum class PlayPauseSource { PlayKey, Message };

class TovelPlayer;

// One row of a screen's key table: a key and what it does on that screen. A row of
// anyOtherKey, the last of its table, stands for every key not listed above it.
struct KeyRow
{
    int key;
    void (*action)(TovelPlayer &window);
};
constexpr int anyOtherKey = 0;

// What a press and what a release of each key does on one screen; a key that neither
// table lists does nothing there. F2 and F3 are the key handler's own.
struct ScreenKeys
{
    std::vector<KeyRow> press;
    std::vector<KeyRow> release;
};

// A screen's cursor moved one place back (step -1) or on (step 1) through 0 to
// last, going round at either end.
inline int cursorStep(int at, int step, int last)
{
    const int next = at + step;
    return next < 0 ? last : next > last ? 0 : next;
}

// The chosen row of the playlist screen after `key`, of `rows` (at least one) with
// `shown` on screen at a time: Up and Down one row, going round at either end; Left
// and Right a screenful back and on, stopping at the ends; the digits 0 to 9 the
// row at that tenth of the rows. Any other key leaves it.
int playlistRowAfter(int key, int choice, int rows, int shown);

// The rows of the playlist screen that a background `height` pixels high holds: the
// whole row intervals from Settings_Y to its bottom; none when the rows have no
// interval between them.
inline int playlistRowsHeld(int height, const SkinLayout &l)
{
    if (l.Settings_Interval <= 0 || height <= l.Settings_Y)
        return 0;
    const qint64 rows = (qint64(height) - l.Settings_Y) / l.Settings_Interval;
    return int(qMin<qint64>(rows, std::numeric_limits<int>::max()));
}

// The title of an entry as the window shows it, from the player's bytes (released
// here; null gives an empty title) decoded with the named codec and cut where a
// character ends to at most titleMaxLength.
QString entryTitle(char *bytes, const char *codecName);

// [-]MM:SS of a millisecond value, HH:MM from 100 minutes on; notes the value in
// trkTim.
QString timeText(int milliseconds);

// The length and the elapsed time of the current entry, as the player reports them
// now, in timeText.
QString get_track_time();
QString get_current_time();

class TovelPlayer : public ZKbMainWidget
{
    Q_OBJECT
public:
    TovelPlayer();
    ~TovelPlayer() override;

    void readConfig();
    void readSkinConfig();
    void PlayListGen();

    void paintPlayer();
    void paintSettings();
    void paintEqual();
    void paintPlaylists();

    // Draws the player screen once without asking the player anything, so that the
    // window shows a frame while its player starts.
    void paintFirstFrame();

    // With followPlayer: every third tick asks the player one of the things other
    // controllers may change (the volume, playing, paused, shuffle, repeat, the
    // playlist's length), a different one each time, and keeps what it answers
    // (following.cpp).
    void followPlayerState();

    // Shows `screen` from the next tick on, after what its row reads on opening.
    void openScreen(int screen);

    // The playlist screen (playlistscreen.cpp). Opening it reads the lists of the
    // playlist folder; showPlaylists sets the lists it offers, as file names in the
    // screen's order, and keeps the cursor within them.
    void openPlaylists();
    void showPlaylists(const QStringList &files);
    // Back from the album lists to the lists they came from; false when the screen
    // shows no album lists.
    bool closeAlbumLists();
    // A list's name on screen, from its file name.
    QString playlistName(const QString &file) const;
    // The rows on screen at a time: those the background holds, at least one.
    int playlistRowsShown() const;

    QString getPath(const QString &path);
    QString getFileName(const QString &path);

    // What the player is asked to do, the same whether a key or a message asks
    // (intents.cpp). Each sends its requests and keeps the state that follows.
    void volumeUp();
    void volumeDown();
    void playPause(PlayPauseSource source);
    void skipToNext();
    void skipToPrevious();
    void toggleShuffle();
    void toggleRepeat();

    // Forgets a held seek key whose release will not reach the player screen.
    void endSeekHold();

    // The cover box (cover.cpp): asks the player for the current entry's file and,
    // when it is another, has its cover found and scaled off the refresh cycle; the
    // box shows it from the first tick after it is ready.
    void followCover();
    void showCover(const QString &track, const CoverPicture &cover);

public slots:
    void animate();
    void slotQCopReceived(const QByteArray &message, const QByteArray &data);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    // A key's or message's run that the player stalled pauses the refresh
    // cycle's questions as a tick's does.
    void pauseTicksIfStalled(const PlayerRequestRun &run);
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Qt 6 paints a widget only inside its paint event: this copies backBuffer to
    // the window and notes what it copied; the frames are drawn by animate().
    void paintEvent(QPaintEvent *event) override;

public:
    QCopChannel *appChannel = nullptr;
    QCopChannel *hardkeyChannel = nullptr;
    QPainter painter;
    QPixmap backBuffer;
    // What the window was given of backBuffer, kept to find what the next frame
    // changes; null when some of it is not known.
    QImage shownFrame;
    // Where backBuffer may differ from shownFrame apart from what the next frame draws,
    // and what the last paint event copied.
    QRegion unshownRegion;
    QRegion paintedRegion;
    // Degrees clockwise the window shows backBuffer turned by, for a panel mounted
    // sideways ([Tovel] Rotation); the frame itself is drawn upright.
    int rotation = 0;

    QPixmap bgPlayPixmap, bgEqPixmap, playPixmap, pausePixmap, stopPixmap, nextPixmap, prewPixmap,
        forwardPixmap, rewindPixmap, volumeBarPixmap, progressBarPixmap, shufflePixmap,
        repeatPixmap, equalPixmap, equalCursorPixmap, setCursorPixmap, volumePixmap, mutePixmap,
        onPixmap, offPixmap;

    int bgHeight = 0;
    int volumeBarHeight = 0;
    int progressBarHeight = 0;
    int equalWidth = 0;
    float volumeBarScale = 0;
    float progressBarScale = 0;
    float equalBandScale = 0;
    float equalPreampScale = 0;

    SkinLayout layout{};
    CoverBox coverBox{};
    // What the cover box shows: the entry's cover fitted to it, else the skin's
    // picture for no cover (fitted once), else nothing. coverTrack is the file whose
    // cover is shown or on its way.
    QPixmap coverPixmap, noCoverPixmap;
    QString coverTrack;
    QThreadPool *coverThreads = nullptr;
    QFutureWatcher<CoverPicture> *coverWatcher = nullptr;

    QFont nameFont, volumeFont, detailsFont, currentTimeFont, trackTimeFont;
    QString nameColorText, volumeColorText, detailsColorText, currentTimeColorText,
        trackTimeColorText;
    QColor nameColor, volumeColor, detailsColor, currentTimeColor, trackTimeColor;

    QString baseDir;
    QString skinDir;

    // The lines of the list of all tracks, and the music folder's sub-folders.
    qsizetype trackCount = 0;
    QStringList musicFolders;
    // Whether the lists include one per album ("Lists" is "albums").
    bool albumLists = false;
    // When the music folder has no track within reach, what the title box shows while
    // the player has no title: the folder that was scanned.
    QString noTracksTitle;

    bool pausedFlag = false;
    bool stoppedFlag = false;
    int seekDirection = NoSeek; // a SeekLook value
    int screen = NoScreen;
    QString titleText;
    QTimer *refreshTimer = nullptr;
    int titleWidth = 0;
    int titleOffset = 0;
    int titleStep = 1;
    // Ticks that are still to pass before the refresh cycle asks a stalled player
    // again.
    int ticksBeforeRetry = 0;

    // Whether the ticks also ask after what other controllers changed, which of those
    // things is asked next, and the ticks until then.
    bool followPlayer = false;
    int followedNext = 0;
    int ticksBeforeFollowing = 0;

    // The player screen's texts, each shaped again only when it changes.
    CachedText volumeLabel, trackTimeLabel, currentTimeLabel, playlistLabel, titleLabel,
        detailsLabel;
    // The scrolling title, where it can be copied rather than drawn.
    TitleStrip titleStrip;
    // The player screen's frame as what it draws, so that a tick draws only what
    // changed.
    FrameDraws playerDraws;

    // The playlist screen: the lists' file names, the text of each row (the name cut
    // to the screen's width, or a note that there is no list) with its label, the
    // chosen list and the list in the first row on screen.
    QStringList playlistFiles;
    QStringList playlistRows;
    std::vector<CachedText> playlistLabels;
    int playlistChoice = 0;
    int playlistTop = 0;
    // While album lists are shown: the folder they belong to, and the chosen and the
    // first row of the lists they came from. Empty at the top level.
    QString playlistAlbumsOf;
    int playlistOuterChoice = 0;
    int playlistOuterTop = 0;

private:
    // Starts a frame in backBuffer with the window's font and pen colour; false when
    // there is nothing to draw on (a skin without background gives an empty buffer).
    bool beginFrame();
    // Ends the frame and has the window show it at once.
    void endFrame();
    // Has the window show at once the frame in backBuffer, of which only `drawn` may
    // have changed since the last.
    void showDrawn(const std::vector<QRect> &drawn);
    // Clips to a rectangle; one without width or height lets nothing through.
    void clipTo(int x, int y, int w, int h);
    // Clips to the whole window.
    void clipToWindow();
    // Pixels of a bar at `value`, drawn through `scale` (the bar's full length over
    // its full value, in single precision): the product truncated toward zero, never
    // short of a whole pixel that the exact share reaches, so a full value fills it.
    static int barLength(float scale, double value);
    // Adds what the cover box shows, centred in it, to the player screen's draws.
    void drawCover();
    void loadNoCoverPicture();
};

// One screen of the window: how the refresh cycle draws it, what its keys do, what
// opening it reads first and the file the skin preview saves it as. The refresh
// cycle, the key handler and the preview know the screens only through these rows,
// each defined in its screen's file.
struct ScreenRow
{
    Screen screen;
    void (TovelPlayer::*paint)();
    const ScreenKeys *keys;
    void (*open)(TovelPlayer &window);    // null: nothing to read on opening
    void (*refresh)(TovelPlayer &window); // asked of the player each tick before the paint
    const char *previewFile;
};

extern const ScreenRow playerScreenRow;    // playerscreen.cpp
extern const ScreenRow settingsScreenRow;  // settingsscreen.cpp
extern const ScreenRow equalizerScreenRow; // equalizerscreen.cpp
extern const ScreenRow playlistScreenRow;  // playlistscreen.cpp

// In the order the preview saves them.
inline constexpr const ScreenRow *screenRows[] = {&playerScreenRow, &settingsScreenRow,
                                                  &equalizerScreenRow, &playlistScreenRow};

// The row of `screen`; none for NoScreen or an unknown value.
inline const ScreenRow *screenRow(int screen)
{
    for (const ScreenRow *row : screenRows)
        if (row->screen == screen)
            return row;
    return nullptr;
}

#endif
