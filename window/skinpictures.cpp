#include "skinpictures.h"

#include <QFileInfo>
#include <QImageReader>

namespace {

bool beyondScreen(const QSize &size)
{
    return size.width() > skinPictureMaxSize.width() || size.height() > skinPictureMaxSize.height();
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
    if (!QFileInfo::exists(path))
        return result;

    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    // A header that gives no size leaves the decision to the allocation limit.
    const QSize announced = reader.size();
    if (announced.isValid() && beyondScreen(announced)) {
        result.outcome = SkinPictureRead::TooLarge;
        result.size = announced;
        return result;
    }

    QImage image;
    {
        const AllocationLimit limit(skinPictureAllocationLimitMB);
        image = reader.read();
    }
    if (image.isNull()) {
        result.outcome = SkinPictureRead::Unreadable;
        result.error = reader.errorString();
        return result;
    }
    if (beyondScreen(image.size())) {
        result.outcome = SkinPictureRead::TooLarge;
        result.size = image.size();
        return result;
    }
    result.outcome = SkinPictureRead::Loaded;
    result.image = image;
    return result;
}
