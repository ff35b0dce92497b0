// The full-screen player window and the player state that its handlers share.
#ifndef TOVEL_WINDOW_TOVELPLAYER_H
#define TOVEL_WINDOW_TOVELPLAYER_H

#include "cachedtext.h"
#include "skinlayout.h"
#include "zkbmainwidget.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QCopChannel;
class QTimer;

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
extern float eq_val[10];
extern float preamp_val;

enum Screen { NoScreen = 0, PlayerScreen = 1, EqualizerScreen = 2, SettingsScreen = 3 };

// Length and elapsed time of the current entry as text: [-]MM:SS, HH:MM from 100
// minutes on.
QString get_track_time();
QString get_current_time();

// One volume step of 2 on both channels, up or down, from the volumes the player
// reports, kept within 0 to 100; shared by the volume keys and the volume messages.
void volume_step_up();
void volume_step_down();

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

    QString getPath(const QString &path);
    QString getFileName(const QString &path);

public slots:
    void animate();
    void slotQCopReceived(const QByteArray &message, const QByteArray &data);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Qt 6 paints a widget only inside its paint event: this copies backBuffer to
    // the window and does nothing else. The frames are drawn by animate().
    void paintEvent(QPaintEvent *event) override;

public:
    QCopChannel *appChannel = nullptr;
    QCopChannel *hardkeyChannel = nullptr;
    QPainter painter;
    QPixmap backBuffer;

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

    QFont nameFont, volumeFont, detailsFont, currentTimeFont, trackTimeFont;
    QString nameColorText, volumeColorText, detailsColorText, currentTimeColorText,
        trackTimeColorText;
    QColor nameColor, volumeColor, detailsColor, currentTimeColor, trackTimeColor;

    QString baseDir;
    QString skinDir;

    QStringList folderTracks, allTracks, musicFolders;
    QStringList::const_iterator trackIt, folderIt;

    bool pausedFlag = false;
    bool stoppedFlag = false;
    int seekDirection = 0; // 0 none, 1 forward key held, 2 rewind key held
    int screen = NoScreen;
    QString titleText;
    QTimer *refreshTimer = nullptr;
    int titleWidth = 0;
    int titleOffset = 0;
    int titleStep = 1;

    // The player screen's texts, each shaped again only when it changes.
    CachedText volumeLabel, trackTimeLabel, currentTimeLabel, playlistLabel, titleLabel,
        detailsLabel;

private:
    // Starts a frame in backBuffer with the window's font and pen colour; false when
    // there is nothing to draw on (a skin without background gives an empty buffer).
    bool beginFrame();
    // Ends the frame and has the window show it at once.
    void endFrame();
    // Clips to a rectangle; one without width or height lets nothing through.
    void clipTo(int x, int y, int w, int h);
    // Clips to the whole window.
    void clipToWindow();
    // Pixels of a bar at `value`, drawn through `scale` (the bar's full length over
    // its full value, in single precision): the product truncated toward zero, never
    // short of a whole pixel that the exact share reaches, so a full value fills it.
    static int barLength(float scale, double value);
    // Forgets a held seek key whose release will not reach the player screen.
    void endSeekHold();
};

#endif
