#include "basefolder.h"
#include "filesizesignal.h"
#include "playerconfig.h"
#include "regularfileopen.h"
#include "tovelsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const char defaultSkin[] = "default";

bool holdsPlayer(const QString &dir)
{
    const QFileInfo player(dir + QStringLiteral("/xmms"));
    return player.isFile() && player.isExecutable();
}

// Configs are small; one larger than this is not the front end's.
constexpr qint64 maxConfigBytes = 1 << 20;

// A config that names no skin gets a group naming ours; a later group of the same
// name wins, so the user's other settings stay as they are. Written through a
// temporary file and renamed into place, so a failed write leaves the old config.
bool nameDefaultSkin(const QString &configPath, QString *error)
{
    QByteArray text;
    QString problem;
    switch (readRegularFile(configPath, maxConfigBytes, &text, &problem)) {
    case RegularFileOpen::Opened:
    case RegularFileOpen::Missing:
        break;
    default:
        *error = QStringLiteral("cannot read %1: %2").arg(configPath, problem);
        return false;
    }
    if (!readSkinName(configPath).isEmpty())
        return true;
    const QByteArray group =
        QByteArrayLiteral("[Winskin]\nCurrentSkin=") + defaultSkin + QByteArrayLiteral("\n");
    text += text.isEmpty() ? group : "\n" + group;
    // Unbuffered: QSaveFile commits a file whose buffered write failed at the flush.
    QSaveFile config(configPath);
    if (!config.open(QIODevice::WriteOnly | QIODevice::Unbuffered) ||
        config.write(text) != text.size() || !config.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(configPath, config.errorString());
        return false;
    }
    return true;
}

// A skin is one flat folder of pictures and skin.ini. It is copied beside its place
// and renamed into it whole.
bool copySkin(const QString &from, const QString &to, QString *error)
{
    const QString part = to + QStringLiteral(".part");
    QDir(part).removeRecursively();
    if (!QDir().mkpath(part)) {
        *error = QStringLiteral("cannot make %1").arg(part);
        return false;
    }
    const QStringList files = QDir(from).entryList(QDir::Files);
    for (const QString &file : files) {
        QFile source(from + QLatin1Char('/') + file);
        if (!source.copy(part + QLatin1Char('/') + file)) {
            *error = QStringLiteral("cannot copy %1 to %2: %3")
                         .arg(source.fileName(), to, source.errorString());
            QDir(part).removeRecursively();
            return false;
        }
    }
    if (!QDir().rename(part, to)) {
        *error = QStringLiteral("cannot rename %1 to %2").arg(part, to);
        QDir(part).removeRecursively();
        return false;
    }
    return true;
}

void putFirstOnPath(const QString &dir)
{
    const QByteArray path = qgetenv("PATH");
    const QByteArray first = QFile::encodeName(dir);
    qputenv("PATH", path.isEmpty() ? first : first + ':' + path);
}

} // namespace

InstalledFiles installedFiles(const QString &binDir)
{
    return {QDir::cleanPath(binDir + QStringLiteral("/" TOVEL_SKINS_FROM_BIN)),
            QDir::cleanPath(binDir + QStringLiteral("/" TOVEL_PRIVATE_BIN_FROM_BIN)), binDir};
}

bool isPreparedBaseFolder(const QString &dir)
{
    return QFileInfo(dir + QLatin1Char('/') + QLatin1String(preparedBaseMarker)).isFile();
}

QString desktopBaseFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/tovel");
}

bool prepareBaseFolder(const QString &baseDir, const QString &skinsDir, QString *error)
{
    const FileSizeSignalIgnored fileSizeLimitReported;
    const QString xmms = baseDir + QStringLiteral("/.xmms");
    if (!QDir().mkpath(xmms + QStringLiteral("/Playlist"))) {
        *error = QStringLiteral("cannot make %1/Playlist").arg(xmms);
        return false;
    }
    const QString config = xmms + QStringLiteral("/config");
    if (!nameDefaultSkin(config, error))
        return false;

    // Only a skin we ship can be supplied; the name is the user's and is matched
    // against the shipped folders, never used to build a path into them.
    const QString skin = readSkinName(config);
    const QString skinDir = xmms + QStringLiteral("/Skins/") + skin;
    const QStringList shipped = QDir(skinsDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (!QFileInfo::exists(skinDir) && shipped.contains(skin))
        return copySkin(skinsDir + QLatin1Char('/') + skin, skinDir, error);
    return true;
}

QString userMusicFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
}

QString playerFolder(const InstalledFiles &files, bool settingUp)
{
    // The private folder holds nothing but our player, so it may go first even
    // where a launcher chose the rest; tovel's own folder may hold other programs.
    if (holdsPlayer(files.privateBinDir))
        return files.privateBinDir;
    if (settingUp && holdsPlayer(files.ownBinDir))
        return files.ownBinDir;
    return QString();
}

bool setUpBaseFolder(const QString &binDir, QString *error)
{
    const InstalledFiles files = installedFiles(binDir);
    const bool settingUp = !isPreparedBaseFolder(QDir::currentPath());
    if (settingUp) {
        const FileSizeSignalIgnored fileSizeLimitReported;
        const QString base = desktopBaseFolder();
        if (!prepareBaseFolder(base, files.skinsDir, error) ||
            !writeMissingSettings(base + QStringLiteral("/.xmms/config"), error))
            return false;
        setBaseFolderKind(BaseFolderKind::Owned);
        if (!QDir::setCurrent(base)) {
            *error = QStringLiteral("cannot change into %1").arg(base);
            return false;
        }
        if (qEnvironmentVariableIsEmpty("TOVEL_MUSIC_DIR"))
            qputenv("TOVEL_MUSIC_DIR", QFile::encodeName(userMusicFolder()));
    }
    const QString player = playerFolder(files, settingUp);
    if (!player.isEmpty())
        putFirstOnPath(player);
    return true;
}
