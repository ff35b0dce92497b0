#include "skinfolder.h"

#include <QDir>
#include <QFileInfo>

const char *const skinPictures[20] = {
    "bg_play.png", "bg_eq.png",       "play.png",        "pause.png",   "stop.png",
    "next.png",    "prew.png",        "forward.png",     "rewind.png",  "volumebar.png",
    "volume.png",  "mute.png",        "progressbar.png", "shuffle.png", "repeat.png",
    "equal.png",   "equalcursor.png", "setcursor.png",   "on.png",      "off.png",
};

SkinFolderState skinFolderState(const QString &dir)
{
    if (!QFileInfo(dir).isDir())
        return SkinFolderMissing;
    const QDir folder(dir);
    if (folder.exists(QStringLiteral("skin.ini")))
        return SkinFolderPresent;
    for (const char *picture : skinPictures) {
        if (folder.exists(QString::fromLatin1(picture)))
            return SkinFolderPresent;
    }
    return SkinFolderEmpty;
}

QString skinFolderProblem(const QString &dir, SkinFolderState state)
{
    switch (state) {
    case SkinFolderMissing:
        return QStringLiteral("%1: no such folder").arg(dir);
    case SkinFolderEmpty:
        return QStringLiteral("%1: not a skin: neither skin.ini nor any of its twenty pictures")
            .arg(dir);
    case SkinFolderPresent:
        break;
    }
    return QString();
}
