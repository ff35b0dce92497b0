// Building the window: configuration, skin, playlists, fonts, colours, pictures,
// back buffer, place on screen, current title, message channels and refresh timer.
#include "tovelplayer.h"

#include "framerotation.h"
#include "playerconfig.h"
#include "playlistgenerator.h"
#include "qcopchannel.h"
#include "skinlayout.h"
#include "skinpictures.h"
#include "systemfont.h"
#include "texthelpers.h"
#include "xmmsctrl.h"

#include <QDebug>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QTimer>

namespace {

// The platform's default family is named, not left to the application font: that
// is the system font only under ZApplication, and fontconfig's match for an empty
// or generic name depends on the fonts installed.
QFont skinFont(int size)
{
    QFont font = systemFont(size);
    font.setWeight(QFont::Light);
    font.setItalic(false);
    return font;
}

} // namespace

TovelPlayer::TovelPlayer() : ZKbMainWidget(ZHeader::FULL_TYPE, nullptr, "ZMainWidget", {})
{
    // Every frame covers the whole window, so nothing may clear it in between.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);

    setFullScreenMode(true, true);
    resize(screenWidth, screenHeight);

    pausedFlag = false;
    stoppedFlag = false;
    titleStep = 1;
    titleWidth = 0;
    titleOffset = 0;
    seekDirection = NoSeek;
    screen = NoScreen;
    volume = 50;
    mute = false;

    readConfig();
    readSkinConfig();
    PlayListGen();

    nameFont = skinFont(layout.NameFontSize);
    volumeFont = skinFont(layout.VolumeFontSize);
    detailsFont = skinFont(layout.DetailsFontSize);
    currentTimeFont = skinFont(layout.CurrentTimeFontSize);
    trackTimeFont = skinFont(layout.TrackTimeFontSize);
    qDebug("Skin font init ok");

    nameColor = colorFromText(nameColorText);
    volumeColor = colorFromText(volumeColorText);
    detailsColor = colorFromText(detailsColorText);
    currentTimeColor = colorFromText(currentTimeColorText);
    trackTimeColor = colorFromText(trackTimeColorText);
    qDebug("Skin color init ok");

    for (const SkinPicture &picture : skinPictures) {
        const SkinPictureRead read = readSkinPicture(skinDir + picture.file);
        warnIfNotLoaded(picture.file, read);
        // A picture that is missing, unreadable or refused stays empty.
        this->*picture.pixmap = QPixmap::fromImage(read.image);
    }

    loadNoCoverPicture();

    bgHeight = bgPlayPixmap.height();
    backBuffer = QPixmap(screenWidth, bgHeight);

    volumeBarHeight = volumeBarPixmap.height();
    volumeBarScale = volumeBarPixmap.width() / float(XMMS_VOLUME_MAX);

    equalWidth = equalPixmap.width();
    // Pixels per bar step, over the range of a band and of the preamplification.
    equalBandScale = equalPixmap.height() / float((eqMax - eqBandMin) * eqBarStepsPerUnit);
    equalPreampScale = equalPixmap.height() / float((eqMax - eqPreampMin) * eqBarStepsPerUnit);

    // The window sits at the bottom of the portrait screen, as high as its background;
    // on a panel mounted sideways, where the turn of the screen takes that place.
    const QRect place = rotatedRect(QRect(0, screenHeight - bgHeight, screenWidth, bgHeight),
                                    rotation, QSize(screenWidth, screenHeight));
    resize(place.size());
    move(place.topLeft());

    setFont(nameFont);

    {
        const PlayerRequestRun titleQuery;
        titleText = entryTitle(
            askPlayer(xmms_remote_get_playlist_title, askPlayer(xmms_remote_get_playlist_pos)),
            "cp-1251");
    }

    appChannel = new QCopChannel("Tovel", this);
    hardkeyChannel = new QCopChannel("/hardkey/bc", this);
    connect(appChannel, &QCopChannel::received, this, &TovelPlayer::slotQCopReceived);
    connect(hardkeyChannel, &QCopChannel::received, this, &TovelPlayer::slotQCopReceived);

    refreshTimer = new QTimer(this);
    connect(refreshTimer, &QTimer::timeout, this, &TovelPlayer::animate);
    refreshTimer->start(refreshIntervalMs);
}

TovelPlayer::~TovelPlayer()
{
    // A cover still being read must not reach a window that is going.
    if (coverWatcher)
        coverWatcher->disconnect(this);
    if (coverThreads)
        coverThreads->waitForDone();
}

void TovelPlayer::readConfig()
{
    baseDir = "./";
    skinDir = skinDirectory(baseDir, readSkinName(baseDir + ".xmms/config"));
    followPlayer = readFollowPlayer(baseDir + ".xmms/config");
    rotation = readRotation(baseDir + ".xmms/config");
}

void TovelPlayer::readSkinConfig()
{
    const SkinDefinition skin = readSkinDefinition(skinDir + "skin.ini");
    layout = skin.layout;
    coverBox = skin.cover;
    nameColorText = skin.nameColorText;
    volumeColorText = skin.volumeColorText;
    detailsColorText = skin.detailsColorText;
    currentTimeColorText = skin.currentTimeColorText;
    trackTimeColorText = skin.trackTimeColorText;
}

void TovelPlayer::PlayListGen()
{
    const QString config = baseDir + ".xmms/config";
    const QString playlistDir = baseDir + ".xmms/Playlist";
    LibraryScan scan;
    scan.depth = readScanDepth(config);
    scan.trackTypes = readTrackTypes(config);
    albumLists = readAlbumLists(config);
    if (albumLists)
        scan.albumListDir = albumListsFolder(playlistDir);
    PlaylistWork work;
    const QString root = musicRoot();
    generatePlaylists(root, playlistDir, work, scan);
    // The tracks themselves stay in the lists: a large library would otherwise be
    // held twice, here and in the player.
    trackCount = work.trackCount;
    musicFolders = std::move(work.musicFolders);

    // A player with nothing to play would show an empty screen: say why, and how to
    // reach the tracks.
    noTracksTitle.clear();
    if (trackCount == 0) {
        noTracksTitle = tr("Нет треков в %1").arg(root);
        qWarning("tovel: %s", qPrintable(noTracksAdvice(root, scan, config)));
    }
}

QString TovelPlayer::getPath(const QString &path)
{
    return directoryPart(path);
}

QString TovelPlayer::getFileName(const QString &path)
{
    return filePart(path);
}
