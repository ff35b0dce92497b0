// The playlist screen: the lists in the playlist folder, one of which is loaded into
// the player, and below a folder's list the lists of its albums; its frame and its
// keys. It is drawn with the settings screen's pictures and positions.
#include "tovelplayer.h"

#include "playlistgenerator.h"
#include "xmmsctrl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QSet>

namespace {

const QString listSuffix = QStringLiteral(".m3u");

QDir playlistFolder(const TovelPlayer &window)
{
    return QDir(window.baseDir + QStringLiteral(".xmms/Playlist"));
}

// A list without tracks would only clear what plays.
bool holdsTracks(const QDir &folder, const QString &file)
{
    return QFileInfo(folder, file).size() > 0;
}

// The lists of `folder` that hold tracks, by name regardless of letter case.
QStringList listsWithTracks(const QDir &folder)
{
    QStringList lists = folder.entryList({QStringLiteral("*") + listSuffix}, QDir::Files,
                                         QDir::Name | QDir::IgnoreCase);
    lists.removeIf([&](const QString &file) { return !holdsTracks(folder, file); });
    return lists;
}

// The album lists below the top folder whose list is `file`, as paths from the
// playlist folder; none without album lists or for any other list.
QStringList albumListsOf(const TovelPlayer &window, const QString &file)
{
    if (!window.albumLists || !window.musicFolders.contains(file.chopped(listSuffix.size())))
        return {};
    const QDir lists(playlistFolder(window).absolutePath());
    const QDir albums(albumListsFolder(lists.path()) + QLatin1Char('/') +
                      file.chopped(listSuffix.size()));
    QStringList fromLists;
    for (const QString &album : listsWithTracks(albums))
        fromLists.append(lists.relativeFilePath(albums.filePath(album)));
    return fromLists;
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

template <int key> void moveChoice(TovelPlayer &window)
{
    if (window.playlistFiles.isEmpty())
        return;
    window.playlistChoice = playlistRowAfter(
        key, window.playlistChoice, int(window.playlistFiles.size()), window.playlistRowsShown());
    keepChoiceShown(window);
}

// Return on a folder's list that has album lists opens them, the folder's own list
// first; on any other list the player plays it from its first entry (it expands the
// list into its entries itself). The window shows that entry as a new one even
// when the player's position stays where it was.
void loadChoice(TovelPlayer &window)
{
    if (window.playlistFiles.isEmpty())
        return;
    const QString file = window.playlistFiles.at(window.playlistChoice);
    if (window.playlistAlbumsOf.isEmpty()) {
        const QStringList albums = albumListsOf(window, file);
        if (!albums.isEmpty()) {
            window.playlistOuterChoice = window.playlistChoice;
            window.playlistOuterTop = window.playlistTop;
            window.playlistAlbumsOf = file.chopped(listSuffix.size());
            window.playlistChoice = 0;
            window.playlistTop = 0;
            window.showPlaylists(QStringList(file) + albums);
            return;
        }
    }
    const QString path = QDir::cleanPath(playlistFolder(window).absoluteFilePath(file));
    askPlayer(xmms_remote_playlist_clear);
    askPlayer(xmms_remote_playlist_add_url_string, QFile::encodeName(path).constData());
    askPlayer(xmms_remote_play);
    window.stoppedFlag = false;
    window.pausedFlag = false;
    play_position = -1;
    window.screen = PlayerScreen;
}

// Opening the screen shows the top level: the lists of the playlist folder.
void readPlaylistFolder(TovelPlayer &window)
{
    window.playlistAlbumsOf.clear();
    window.showPlaylists(
        inScreenOrder(listsWithTracks(playlistFolder(window)), window.musicFolders));
}

const ScreenKeys playlistScreenKeys = {
    {
        {Qt::Key_Return, loadChoice},
        {Qt::Key_Up, moveChoice<Qt::Key_Up>},
        {Qt::Key_Down, moveChoice<Qt::Key_Down>},
        {Qt::Key_Left, moveChoice<Qt::Key_Left>},
        {Qt::Key_Right, moveChoice<Qt::Key_Right>},
        {Qt::Key_0, moveChoice<Qt::Key_0>},
        {Qt::Key_1, moveChoice<Qt::Key_1>},
        {Qt::Key_2, moveChoice<Qt::Key_2>},
        {Qt::Key_3, moveChoice<Qt::Key_3>},
        {Qt::Key_4, moveChoice<Qt::Key_4>},
        {Qt::Key_5, moveChoice<Qt::Key_5>},
        {Qt::Key_6, moveChoice<Qt::Key_6>},
        {Qt::Key_7, moveChoice<Qt::Key_7>},
        {Qt::Key_8, moveChoice<Qt::Key_8>},
        {Qt::Key_9, moveChoice<Qt::Key_9>},
    },
    {},
};

} // namespace

const ScreenRow playlistScreenRow = {
    PlaylistScreen, &TovelPlayer::paintPlaylists, &playlistScreenKeys, readPlaylistFolder, nullptr,
    "playlists.png"};

int playlistRowAfter(int key, int choice, int rows, int shown)
{
    const int last = rows - 1;
    switch (key) {
    case Qt::Key_Up:
        return cursorStep(choice, -1, last);
    case Qt::Key_Down:
        return cursorStep(choice, 1, last);
    case Qt::Key_Left:
        return qMax(0, choice - shown);
    case Qt::Key_Right:
        return qMin(last, choice + shown);
    default:
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return int(qint64(key - Qt::Key_0) * rows / 10);
        return choice;
    }
}

bool TovelPlayer::closeAlbumLists()
{
    if (playlistAlbumsOf.isEmpty())
        return false;
    playlistChoice = playlistOuterChoice;
    playlistTop = playlistOuterTop;
    openPlaylists();
    return true;
}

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

// The lists' files keep their names whatever the language; the two the generator
// always writes are shown in the user's.
QString TovelPlayer::playlistName(const QString &file) const
{
    if (file == looseTracksListName())
        return tr("Неназначенные треки");
    if (file == allTracksListName())
        return tr("Все треки");
    return file.chopped(listSuffix.size());
}

void TovelPlayer::showPlaylists(const QStringList &files)
{
    playlistFiles = files;
    playlistRows.clear();
    const QFontMetrics metrics(detailsFont);
    const int width = screenWidth - layout.Settings_X;
    for (const QString &file : files) {
        // A folder's list that opens its albums' lists is marked like a folder.
        QString row = playlistName(QFileInfo(file).fileName());
        if (playlistAlbumsOf.isEmpty() && !albumListsOf(*this, file).isEmpty())
            row += QLatin1Char('/');
        playlistRows.append(metrics.elidedText(row, Qt::ElideRight, width));
    }
    if (files.isEmpty())
        playlistRows.append(tr("Нет плейлистов"));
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
