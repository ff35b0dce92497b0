/*
 * Classifies a path by which file names exist in it, opening none of them, and words the refusal
 * that previewSkin prints before it stops.
 */
#include "skinfolder.h"

#include "skinpictures.h"

#include <QDir>
#include <QFileInfo>

#include <iterator>

SkinFolderState skinFolderState(const QString &dir)
{
    // A path that names a regular file also counts as missing.
    if (!QFileInfo(dir).isDir())
        return SkinFolderMissing;
    const QDir folder(dir);
    if (folder.exists(QStringLiteral("skin.ini")))
        return SkinFolderPresent;
    for (const SkinPicture &picture : skinPictures) {
        // One picture is enough without skin.ini, and even an unreadable one counts.
        if (folder.exists(QString::fromLatin1(picture.file)))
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
        return QStringLiteral("%1: not a skin: neither skin.ini nor any of its %2 pictures")
            .arg(dir)
            .arg(std::size(skinPictures));
    case SkinFolderPresent:
        break;
    }
    return QString();
}
