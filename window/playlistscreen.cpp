// The playlist screen: the lists in the playlist folder, one of which is loaded into
// the player; its frame and its keys. It is drawn with the settings screen's
// pictures and positions.
#include "tovelplayer.h"

#include "playlistgenerator.h"
#include "texthelpers.h"
#include "xmmsctrl.h"

#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QSet>

namespace {

const QString listSuffix = QStringLiteral(".m3u");

QDir playlistFolder(const TovelPlayer &window)
{
    return QDir(window.baseDir + QStringLiteral(".xmms/Playlist"));
}

// The list files of `present` in the screen's order: the loose tracks' list, the
// folders' lists as the generator wrote them, any other list (one of a folder that
// has gone since, or one of the user's own) by name, and the list of all tracks.
QStringList inScreenOrder(const QStringList &present, const QStringList &musicFolders)
{
    QSet<QString> remaining(present.cbegin(), present.cend());
    QStringList ordered;
    const auto take = [&](const QString &file) {
        if (remaining.remove(file))
            ordered.append(file);
    };
    take(looseTracksListName());
    // A folder of either special name has its list overwritten by the special one.
    const bool hasAllTracks = remaining.remove(allTracksListName());
    for (const QString &folder : musicFolders)
        take(folder + listSuffix);
    for (const QString &file : present)
        take(file);
    if (hasAllTracks)
        ordered.append(allTracksListName());
    return ordered;
}

// Moves the first row on screen as little as keeps the chosen row on screen.
void keepChoiceShown(TovelPlayer &window)
{
    const int shown = window.playlistRowsShown();
    if (window.playlistChoice < window.playlistTop)
        window.playlistTop = window.playlistChoice;
    else if (window.playlistChoice >= window.playlistTop + shown)
        window.playlistTop = window.playlistChoice - shown + 1;
}

void moveChoice(TovelPlayer &window, int step)
{
    if (window.playlistFiles.isEmpty())
        return;
    window.playlistChoice =
        cursorStep(window.playlistChoice, step, int(window.playlistFiles.size()) - 1);
    keepChoiceShown(window);
}

// The player plays the chosen list from its first entry; it expands the list into
// its entries itself. The window shows that entry as a new one even when the
// player's position stays where it was.
void loadChoice(TovelPlayer &window)
{
    if (window.playlistFiles.isEmpty())
        return;
    const QString path =
        playlistFolder(window).absoluteFilePath(window.playlistFiles.at(window.playlistChoice));
    askPlayer(xmms_remote_playlist_clear);
    askPlayer(xmms_remote_playlist_add_url_string, QFile::encodeName(path).constData());
    askPlayer(xmms_remote_play);
    window.stoppedFlag = false;
    window.pausedFlag = false;
    play_position = -1;
    window.screen = PlayerScreen;
}

void readPlaylistFolder(TovelPlayer &window)
{
    const QStringList present = playlistFolder(window).entryList(
        {QStringLiteral("*") + listSuffix}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    window.showPlaylists(inScreenOrder(present, window.musicFolders));
}

const ScreenKeys playlistScreenKeys = {
    {
        {Qt::Key_Return, loadChoice},
        {Qt::Key_Up, [](TovelPlayer &w) { moveChoice(w, -1); }},
        {Qt::Key_Down, [](TovelPlayer &w) { moveChoice(w, 1); }},
    },
    {},
};

} // namespace

const ScreenRow playlistScreenRow = {
    PlaylistScreen, &TovelPlayer::paintPlaylists, &playlistScreenKeys, readPlaylistFolder, nullptr,
    "playlists.png"};

int TovelPlayer::playlistRowsShown() const
{
    // Rows beyond the window would not be seen.
    const int height = qMin(bgEqPixmap.height(), backBuffer.height());
    return qMax(1, playlistRowsHeld(height, layout));
}

void TovelPlayer::openPlaylists()
{
    openScreen(PlaylistScreen);
}

void TovelPlayer::showPlaylists(const QStringList &files)
{
    playlistFiles = files;
    playlistRows.clear();
    const QFontMetrics metrics(detailsFont);
    const int width = screenWidth - layout.Settings_X;
    for (const QString &file : files)
        playlistRows.append(
            metrics.elidedText(file.chopped(listSuffix.size()), Qt::ElideRight, width));
    if (files.isEmpty())
        playlistRows.append(UTF("Нет плейлистов"));
    playlistLabels = std::vector<CachedText>(size_t(playlistRows.size()));

    // The cursor stays on its row, within a list that may have shrunk since.
    const int count = int(files.size());
    playlistChoice = qBound(0, playlistChoice, qMax(0, count - 1));
    playlistTop = qBound(0, playlistTop, qMax(0, count - playlistRowsShown()));
    keepChoiceShown(*this);
}

void TovelPlayer::paintPlaylists()
{
    if (!beginFrame())
        return;
    const SkinLayout &l = layout;

    clipToWindow();
    painter.drawPixmap(0, 0, bgEqPixmap);
    // Without a list there is nothing to choose, so no cursor either.
    if (!playlistFiles.isEmpty())
        painter.drawPixmap(l.SettingsCursor_X,
                           l.SettingsCursor_Y +
                               (playlistChoice - playlistTop) * l.Settings_Interval,
                           setCursorPixmap);

    painter.setPen(detailsColor);
    const int rows = qMin(playlistRowsShown(), int(playlistRows.size()) - playlistTop);
    for (int row = 0; row < rows; ++row) {
        const int list = playlistTop + row;
        playlistLabels[size_t(list)].drawLine(
            painter, detailsFont,
            QPointF(l.Settings_X, l.Settings_Y + row * l.Settings_Interval + l.DetailsFontSize),
            playlistRows.at(list));
    }

    endFrame();
}
