#include "playerconfig.h"

#include "zconfig.h"

#include <QtDebug>

#include <algorithm>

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
    const ZConfig config(configPath, true);
    const QString group = QStringLiteral("Tovel");
    const QString key = QStringLiteral("ScanDepth");
    if (!config.hasEntry(group, key))
        return defaultScanDepth;
    const QString text = config.readEntry(group, key);
    // Digits only: toInt alone would also take a sign and surrounding blanks.
    const bool digits = !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c >= u'0' && c <= u'9';
    });
    bool fits = false;
    const int depth = digits ? text.toInt(&fits) : 0;
    if (digits && (!fits || depth > maxScanDepth)) {
        qWarning("tovel: %s: [Tovel] ScanDepth=%s is more than %d, the deepest scan; scanning "
                 "%d levels",
                 qPrintable(configPath), qPrintable(text), maxScanDepth, maxScanDepth);
        return maxScanDepth;
    }
    if (depth < 1) {
        qWarning("tovel: %s: [Tovel] ScanDepth=\"%s\" is not a whole number from 1 to %d; "
                 "scanning %d level",
                 qPrintable(configPath), qPrintable(text), maxScanDepth, defaultScanDepth);
        return defaultScanDepth;
    }
    return depth;
}
