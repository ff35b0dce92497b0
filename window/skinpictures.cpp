#include "skinpictures.h"

#include "pngworkbound.h"
#include "regularfileopen.h"

#include <QBuffer>
#include <QImageReader>

#include <optional>

namespace {

bool beyond(const QSize &size, const QSize &maxSize)
{
    return size.width() > maxSize.width() || size.height() > maxSize.height();
}

// Qt's allocation limit holds for every reader of the process; a skin's pictures
// are read under the skin's own, and other images keep theirs.
class AllocationLimit
{
public:
    explicit AllocationLimit(int megabytes) : m_previous(QImageReader::allocationLimit())
    {
        QImageReader::setAllocationLimit(megabytes);
    }
    ~AllocationLimit() { QImageReader::setAllocationLimit(m_previous); }
    AllocationLimit(const AllocationLimit &) = delete;
    AllocationLimit &operator=(const AllocationLimit &) = delete;

private:
    int m_previous;
};

} // namespace

SkinPictureRead readSkinPicture(const QString &path)
{
    SkinPictureRead result;
    // Read whole and decoded from memory, so what was checked is what is decoded.
    QByteArray data;
    QString problem;
    switch (readRegularFile(path, skinPictureMaxFileBytes, &data, &problem)) {
    case RegularFileOpen::Opened:
        break;
    case RegularFileOpen::Missing:
        return result;
    case RegularFileOpen::Failed:
        result.outcome = SkinPictureRead::Unreadable;
        result.error = problem;
        return result;
    case RegularFileOpen::NotRegular:
    case RegularFileOpen::TooLarge:
        result.outcome = SkinPictureRead::Refused;
        result.error = problem;
        return result;
    }

    // Before the reader looks at the header: that reads the metadata ahead of the
    // image data too.
    if (!pngWithinWorkBound(data, skinPictureMaxSize, &problem)) {
        result.outcome = SkinPictureRead::Refused;
        result.error = problem;
        return result;
    }

    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    return readBoundedPicture(reader, {skinPictureMaxSize, skinPictureAllocationLimitMB});
}

void warnIfNotLoaded(const char *file, const SkinPictureRead &read)
{
    if (read.outcome == SkinPictureRead::TooLarge)
        qWarning("Skin picture %s is %dx%d pixels, larger than the %dx%d screen: not loaded", file,
                 read.size.width(), read.size.height(), skinPictureMaxSize.width(),
                 skinPictureMaxSize.height());
    else if (read.outcome == SkinPictureRead::Refused)
        qWarning("Skin picture %s not loaded: %s", file, qPrintable(read.error));
}

SkinPictureRead readBoundedPicture(QImageReader &reader, const PictureBounds &bounds)
{
    SkinPictureRead result;
    // A header that gives no size leaves the decision to the allocation limit.
    const QSize announced = reader.size();
    if (announced.isValid() && beyond(announced, bounds.maxSize)) {
        result.outcome = SkinPictureRead::TooLarge;
        result.size = announced;
        return result;
    }
    if (!announced.isValid() && bounds.allocationLimitMB <= 0) {
        result.outcome = SkinPictureRead::Unreadable;
        result.error =
            reader.canRead() ? QStringLiteral("the picture gives no size") : reader.errorString();
        return result;
    }

    std::optional<AllocationLimit> limit;
    if (bounds.allocationLimitMB > 0)
        limit.emplace(bounds.allocationLimitMB);
    const QImage image = reader.read();
    limit.reset();
    if (image.isNull()) {
        result.outcome = SkinPictureRead::Unreadable;
        result.error = reader.errorString();
        return result;
    }
    if (beyond(image.size(), bounds.maxSize)) {
        result.outcome = SkinPictureRead::TooLarge;
        result.size = image.size();
        return result;
    }
    result.outcome = SkinPictureRead::Loaded;
    result.image = image;
    return result;
}
