/*
 * Turns a track's file name into a picture ready for the cover box. loadCoverPicture finds the
 * art, decodes it within coverMaxSize and hands it to fitCover, which takes its size from
 * coverFitSize. The caller passes in the box, worked out by coverFitBox. Failures travel as text
 * in the result, and only QImage is used, never QPixmap, so the work can run outside the window's
 * thread.
 */
#include "coverpicture.h"

#include "coverart.h"
#include "skinpictures.h"
#include "tovelplayer.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

QSize coverFitSize(const QSize &picture, const QSize &box)
{
    // A 600x300 picture in a 100x100 box gives 100x50; a smaller picture is enlarged.
    return picture.scaled(box, Qt::KeepAspectRatio);
}

QSize coverFitBox(const CoverBox &box)
{
    // Each side is limited separately, so an oversized box in a skin cannot demand a huge scaled
    // image.
    return QSize(qMin(box.Cover_W, screenWidth), qMin(box.Cover_H, screenHeight));
}

QImage fitCover(const QImage &picture, const QSize &box)
{
    if (picture.isNull() || box.isEmpty())
        return {};
    // The target size already has the right aspect, so the scaling may ignore it and meet that
    // size exactly.
    return picture
        .scaled(coverFitSize(picture.size(), box), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

CoverPicture loadCoverPicture(const QString &track, const QSize &box)
{
    CoverPicture result;
    const CoverArt art = findCover(QFile::encodeName(track).toStdString());
    // A skipped cover does not end the search's result: another source may still supply an image,
    // and this warning then accompanies it. The shift by 20 turns bytes into MB.
    if (!art.skipped.empty())
        result.warning = QString("Cover %1 is %2 bytes, more than %3 MB: not shown")
                             .arg(QFile::decodeName(art.skipped.c_str()))
                             .arg(qulonglong(art.skippedBytes))
                             .arg(coverMaxBytes >> 20);

    // These outlive the switch because the reader pulls embedded data through buffer from bytes
    // when it decodes below.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QImageReader reader;
    QString where;
    switch (art.source) {
    case CoverArt::None:
        return result;
    case CoverArt::Embedded:
        bytes = QByteArray(art.bytes.data(), qsizetype(art.bytes.size()));
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        where = "The cover in " + track;
        break;
    case CoverArt::FolderFile:
        where = "Cover " + QFile::decodeName(art.file.c_str());
        reader.setFileName(QFile::decodeName(art.file.c_str()));
        break;
    }
    // Embedded data has no file name to tell its format, and a file's suffix may be wrong.
    reader.setDecideFormatFromContent(true);

    // The process-wide allocation limit is the window's to set; a cover must give its
    // size before it is decoded.
    const SkinPictureRead read = readBoundedPicture(reader, {coverMaxSize, 0});
    switch (read.outcome) {
    case SkinPictureRead::Loaded:
        result.image = fitCover(read.image, box);
        break;
    case SkinPictureRead::TooLarge:
        result.warning = QString("%1 is %2x%3 pixels, larger than %4x%5: not shown")
                             .arg(where)
                             .arg(read.size.width())
                             .arg(read.size.height())
                             .arg(coverMaxSize.width())
                             .arg(coverMaxSize.height());
        break;
    case SkinPictureRead::Missing:
    case SkinPictureRead::Unreadable:
        // Replaces a warning about a skipped cover, if there was one.
        result.warning = QString("%1 cannot be read: %2").arg(where, read.error);
        break;
    case SkinPictureRead::Refused:
        result.warning = QString("%1 is not shown: %2").arg(where, read.error);
        break;
    }
    return result;
}
