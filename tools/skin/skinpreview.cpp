#include "skinpreview.h"

#include "playlistgenerator.h"
#include "previewstate.h"
#include "simulatedplayer.h"
#include "skinfolder.h"
#include "skinpictures.h"
#include "systemfont.h"
#include "tovelplayer.h"
#include "translation.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QTemporaryFile>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The name under which the skin is linked into the private base directory.
const char skinName[] = "preview";

void fail(const QString &message)
{
    std::fprintf(stderr, "tovel-skin: %s\n", qPrintable(message));
}

// Qt's own debug chatter (the window's init messages) is not for skin authors.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// A directory of the preview's own, made before any GLib call: it holds the
// TMPDIR of the control socket, the runtime directory of the message channels,
// an empty music root and the base directory the window reads "./.xmms" from.
class PrivateBase
{
public:
    ~PrivateBase()
    {
        if (m_root.isEmpty())
            return;
        if (!m_oldCwd.isEmpty() && chdir(m_oldCwd.constData()) != 0)
            return;
        // Unlink the link to the user's skin first: nothing below it may go.
        QFile::remove(linkPath());
        QDir(m_root).removeRecursively();
    }

    bool create(const QString &skinDir, QString *error)
    {
        QByteArray pattern = QFile::encodeName(QDir::tempPath() + "/tovel-skin-XXXXXX");
        if (!mkdtemp(pattern.data())) {
            *error = QStringLiteral("cannot create a temporary folder in %1").arg(QDir::tempPath());
            return false;
        }
        m_root = QFile::decodeName(pattern);
        const QDir root(m_root);
        for (const char *dir : {"tmp", "run", "music", "base/.xmms/Skins"}) {
            if (!root.mkpath(dir)) {
                *error = QStringLiteral("cannot create %1").arg(root.filePath(dir));
                return false;
            }
        }
        chmod(QFile::encodeName(root.filePath("run")).constData(), 0700);
        chmod(QFile::encodeName(root.filePath("tmp")).constData(), 0700);

        QFile config(root.filePath("base/.xmms/config"));
        if (!config.open(QIODevice::WriteOnly) ||
            config.write(QByteArray("[Winskin]\nCurrentSkin=") + skinName + "\n") < 0) {
            *error = QStringLiteral("cannot write %1").arg(config.fileName());
            return false;
        }
        config.close();
        if (!QFile::link(QFileInfo(skinDir).absoluteFilePath(), linkPath())) {
            *error = QStringLiteral("cannot link the skin into %1").arg(m_root);
            return false;
        }

        setenv("TMPDIR", qPrintable(root.filePath("tmp")), 1);
        setenv("XDG_RUNTIME_DIR", qPrintable(root.filePath("run")), 1);
        setenv("TOVEL_MUSIC_DIR", qPrintable(root.filePath("music")), 1);
        return true;
    }

    // The window reads everything relative to the working directory.
    bool enter()
    {
        char *cwd = getcwd(nullptr, 0);
        m_oldCwd = cwd ? QByteArray(cwd) : QByteArray("/");
        std::free(cwd);
        return chdir(QFile::encodeName(QDir(m_root).filePath("base")).constData()) == 0;
    }

private:
    QString linkPath() const
    {
        return QDir(m_root).filePath(QStringLiteral("base/.xmms/Skins/") + skinName);
    }

    QString m_root;
    QByteArray m_oldCwd;
};

bool prepareOutput(const QString &outDir, QString *error)
{
    if (!QDir().mkpath(outDir)) {
        *error = QStringLiteral("%1: cannot create the folder").arg(outDir);
        return false;
    }
    QTemporaryFile probe(QDir(outDir).filePath(QStringLiteral(".tovel-skin-XXXXXX")));
    if (!probe.open()) {
        *error = QStringLiteral("%1: not writable").arg(outDir);
        return false;
    }
    return true;
}

// A stand-in cover: a square of two colours split on its diagonal with a ring, so
// that its fit, its aspect and where it sits in the box can be seen.
QImage previewCover()
{
    QImage cover(300, 300, QImage::Format_RGB32);
    cover.fill(QColor(200, 120, 40));
    QPainter p(&cover);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 70, 120));
    p.drawPolygon(QPolygon({QPoint(300, 0), QPoint(300, 300), QPoint(0, 300)}));
    p.setPen(QPen(QColor(240, 230, 210), 12));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPoint(150, 150), 90, 90);
    return cover;
}

void setPreviewState(TovelPlayer &window)
{
    play_position = preview::position;
    play_total = preview::total;
    bitrate = preview::bitrate;
    frequency = preview::frequency;
    numberchannels = preview::channels;
    volume = vl = vr = preview::volume;
    mute = false;
    shuffle = preview::shuffle;
    repeat = preview::repeat;
    rw = fw = 0;
    set_pos = preview::settingsRow;
    eq_band = preview::equalizerBand;
    for (int band = 0; band < 10; ++band)
        eq_val[band] = preview::bands[band];
    preamp_val = preview::preamp;

    // What the refresh cycle works out when the entry starts, with the player's
    // answers coming from the simulated player.
    window.titleText = QString::fromUtf8(preview::title);
    window.titleWidth = QFontMetrics(window.nameFont).horizontalAdvance(window.titleText);
    window.titleStep = 1;
    window.titleOffset = preview::titleOffset(window.titleWidth, window.layout.NameText_W);
    trackTime = get_track_time();
    window.progressBarHeight = window.progressBarPixmap.height();
    window.progressBarScale = float(window.progressBarPixmap.width()) / float(preview::lengthMs);
    window.pausedFlag = false;
    window.stoppedFlag = false;
    window.seekDirection = 0;

    // The lists of a card with a few folders, as the generator names them.
    QStringList playlists{looseTracksListName()};
    for (const char *folder : preview::playlistFolders)
        playlists << QString::fromUtf8(folder) + QStringLiteral(".m3u");
    playlists << allTracksListName();
    window.playlistChoice = preview::playlistChoice;
    window.showPlaylists(playlists);

    if (window.coverBox.shown())
        window.coverPixmap =
            QPixmap::fromImage(fitCover(previewCover(), coverFitBox(window.coverBox)));
}

bool save(const TovelPlayer &window, const QString &outDir, const char *name, QString *error)
{
    const QString path = QDir(outDir).filePath(QString::fromLatin1(name));
    if (!window.backBuffer.toImage().save(path, "PNG")) {
        *error = QStringLiteral("%1: cannot write").arg(path);
        return false;
    }
    return true;
}

} // namespace

int previewSkin(int argc, char **argv, const char *skinDirArg, const char *outDirArg)
{
    const QString skinDir = QFile::decodeName(skinDirArg);
    const QString outDir = QFileInfo(QFile::decodeName(outDirArg)).absoluteFilePath();

    const SkinFolderState state = skinFolderState(skinDir);
    if (state != SkinFolderPresent) {
        fail(skinFolderProblem(skinDir, state));
        return 2;
    }
    QString error;
    if (!prepareOutput(outDir, &error)) {
        fail(error);
        return 1;
    }

    PrivateBase base;
    if (!base.create(skinDir, &error)) {
        fail(error);
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    // The control socket path follows g_get_tmp_dir(), which reads TMPDIR once:
    // the private TMPDIR is set above, before this first GLib call.
    SimulatedPlayer player;
    std::string playerError;
    if (!player.start(&playerError)) {
        fail(QString::fromStdString(playerError));
        return 1;
    }
    if (!base.enter()) {
        fail(QStringLiteral("cannot enter the temporary folder"));
        return 1;
    }

    qInstallMessageHandler(quietMessages);
    QApplication app(argc, argv);
    // The application font that tovel's ZApplication sets, so that the window draws as there.
    useSystemFont();
    // The screens in the language the preview is started in, as tovel would show them.
    useUserLanguage();
    TovelPlayer window;
    if (window.backBuffer.isNull()) {
        fail(QStringLiteral("%1: no readable %2: the window is 0 pixels high and shows nothing")
                 .arg(skinDir, QLatin1String(skinPictureFile(&TovelPlayer::bgPlayPixmap))));
        return 1;
    }
    setPreviewState(window);

    for (const ScreenRow *shown : screenRows) {
        window.screen = shown->screen;
        (window.*shown->paint)();
        if (!save(window, outDir, shown->previewFile, &error)) {
            fail(error);
            return 1;
        }
    }
    return 0;
}
