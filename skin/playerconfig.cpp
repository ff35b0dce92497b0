#include "playerconfig.h"

#include "tovelsettings.h"
#include "zconfig.h"

QString readSkinName(const QString &configPath)
{
    const ZConfig config(configPath, true);
    return config.readEntry(QStringLiteral("Winskin"), QStringLiteral("CurrentSkin"), QString());
}

// The name comes from the user's own configuration and names a folder, nested ones
// included ("set1/Blue"), so it is taken as it is.
QString skinDirectory(const QString &baseDir, const QString &skinName)
{
    return baseDir + QStringLiteral(".xmms/Skins/") + skinName + QLatin1Char('/');
}

int readScanDepth(const QString &configPath)
{
    // The table's check leaves nothing but a number in range.
    return settingValue(configPath, settingKey("ScanDepth")).toInt();
}

QStringList readTrackTypes(const QString &configPath)
{
    return settingValue(configPath, settingKey("TrackTypes")).split(QLatin1Char(' '));
}

bool readAlbumLists(const QString &configPath)
{
    return settingValue(configPath, settingKey("Lists")) == QLatin1String("albums");
}

bool readFollowPlayer(const QString &configPath)
{
    return settingValue(configPath, settingKey("FollowPlayer")) == QLatin1String("on");
}

int readStartVolume(const QString &configPath)
{
    // The table's check leaves "keep" or a number in range.
    const QString value = settingValue(configPath, settingKey("StartVolume"));
    return value == QLatin1String("keep") ? keepStartVolume : value.toInt();
}

int readRotation(const QString &configPath)
{
    return settingValue(configPath, settingKey("Rotation")).toInt();
}
