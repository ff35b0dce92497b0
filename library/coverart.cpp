/*
 * Looks for a track's picture inside its tags first and, failing that, for a picture file in its
 * folder. findCover drives both steps: embeddedCover opens the track, lets TagLib parse it and
 * reduces the format's own picture list to one Candidate, while folderCover ranks the folder's
 * names without opening the files. An embedded picture comes back as bytes, a folder file only as
 * its path. No state is kept between calls.
 */
#include "coverart.h"

#include <taglib/asffile.h>
#include <taglib/asfpicture.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tfilestream.h>
#include <taglib/xiphcomment.h>

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

// TagLib reads from a descriptor known to be a regular file (opening a FIFO could
// wait for good); the stream keeps the track's name, whose extension TagLib chooses
// the format by.
class NamedFileStream : public TagLib::FileStream
{
public:
    // The base class takes over the descriptor and closes it when the stream is destroyed.
    NamedFileStream(int fd, const std::string &name) : TagLib::FileStream(fd, true), m_name(name) {}
    TagLib::FileName name() const override { return m_name.c_str(); }

private:
    std::string m_name;
};

// The type check is made on the open descriptor, not on the path, so the file checked is the very
// one read later. O_NONBLOCK lets the open of a FIFO return at once, so that fstat can then reject
// it.
int openRegular(const std::string &path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

// stat follows symbolic links, so a link to a picture counts, while a folder named cover.jpg does
// not.
bool isRegular(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A picture the tag holds, by whether it is the front cover.
struct Candidate
{
    TagLib::ByteVector data;
    bool front = false;
};

template <typename Pictures, typename IsFront, typename Data>
Candidate bestOf(const Pictures &pictures, IsFront isFront, Data data)
{
    Candidate best;
    for (const auto &picture : pictures) {
        const bool front = isFront(picture);
        // The first picture is only a stopgap until a front cover comes, and the first front cover
        // then stays. For back, front A, front B, the back is taken, A replaces it and B is
        // ignored.
        if (best.data.isEmpty() || (front && !best.front)) {
            best.data = data(picture);
            best.front = front;
        }
    }
    return best;
}

// A null tag gives an empty Candidate, so callers can pass on a missing comment or a failed cast
// unchecked.
Candidate xiphPictures(TagLib::Ogg::XiphComment *tag)
{
    if (!tag)
        return {};
    return bestOf(
        tag->pictureList(),
        [](const TagLib::FLAC::Picture *p) {
            return p->type() == TagLib::FLAC::Picture::FrontCover;
        },
        [](const TagLib::FLAC::Picture *p) { return p->data(); });
}

Candidate embeddedPicture(TagLib::File *file)
{
    if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(file)) {
        if (!mpeg->hasID3v2Tag())
            return {};
        using Frame = TagLib::ID3v2::AttachedPictureFrame;
        return bestOf(
            mpeg->ID3v2Tag()->frameListMap()["APIC"],
            [](const TagLib::ID3v2::Frame *f) {
                // A frame filed under APIC need not be of the picture class; the cast then gives
                // null, and the frame counts as no front cover with no data.
                auto *picture = dynamic_cast<const Frame *>(f);
                return picture && picture->type() == Frame::FrontCover;
            },
            [](const TagLib::ID3v2::Frame *f) {
                auto *picture = dynamic_cast<const Frame *>(f);
                return picture ? picture->picture() : TagLib::ByteVector();
            });
    }
    if (auto *flac = dynamic_cast<TagLib::FLAC::File *>(file)) {
        Candidate found = bestOf(
            flac->pictureList(),
            [](const TagLib::FLAC::Picture *p) {
                return p->type() == TagLib::FLAC::Picture::FrontCover;
            },
            [](const TagLib::FLAC::Picture *p) { return p->data(); });
        // FLAC's own picture blocks come first; the Xiph comment is asked only when they yield
        // nothing.
        return found.data.isEmpty() ? xiphPictures(flac->xiphComment()) : found;
    }
    if (auto *mp4 = dynamic_cast<TagLib::MP4::File *>(file)) {
        TagLib::MP4::Tag *tag = mp4->tag();
        if (!tag || !tag->contains("covr"))
            return {};
        const TagLib::MP4::CoverArtList covers = tag->item("covr").toCoverArtList();
        // MP4 covers carry no picture type, so the first one stands as the front cover.
        return covers.isEmpty() ? Candidate{} : Candidate{covers.front().data(), true};
    }
    if (auto *asf = dynamic_cast<TagLib::ASF::File *>(file)) {
        TagLib::ASF::Tag *tag = asf->tag();
        if (!tag || !tag->contains("WM/Picture"))
            return {};
        return bestOf(
            tag->attribute("WM/Picture"),
            [](const TagLib::ASF::Attribute &a) {
                return a.toPicture().type() == TagLib::ASF::Picture::FrontCover;
            },
            [](const TagLib::ASF::Attribute &a) { return a.toPicture().picture(); });
    }
    // Ogg Vorbis, Opus, Speex and Ogg FLAC keep pictures in their Xiph comment.
    return xiphPictures(dynamic_cast<TagLib::Ogg::XiphComment *>(file ? file->tag() : nullptr));
}

// "/a/b.mp3" gives "/a", "/b.mp3" gives "/" and a bare "b.mp3" gives ".".
std::string folderOf(const std::string &track)
{
    const size_t slash = track.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : track.substr(0, slash);
}

} // namespace

std::string embeddedCover(const std::string &track, std::size_t limit, std::size_t *size)
{
    if (size)
        *size = 0;
    const int fd = openRegular(track);
    if (fd < 0)
        return {};
    NamedFileStream stream(fd, track);
    if (!stream.isOpen())
        return {};
    // The reference does not own the stream, which must outlive it, hence their order of
    // declaration. False skips the audio properties, which are not needed here.
    TagLib::FileRef ref(&stream, false);
    if (ref.isNull())
        return {};
    const Candidate picture = embeddedPicture(ref.file());
    // Set before the limit is tested, so an empty result with a non-zero size tells findCover that
    // a picture exists but is too large.
    if (size)
        *size = picture.data.size();
    if (picture.data.isEmpty() || picture.data.size() > limit)
        return {};
    return std::string(picture.data.data(), picture.data.size());
}

std::string folderCover(const std::string &folder)
{
    std::unique_ptr<DIR, int (*)(DIR *)> dir(opendir(folder.c_str()), closedir);
    if (!dir)
        return {};
    // The best match so far as its place in the order of names, then extensions.
    constexpr int extensions = int(std::size(coverFileExtensions));
    // Ranks run from 0 for cover.jpg to 8 for front.png, so the starting value 9 loses to every
    // match. folder.png, for instance, is 1 * 3 + 2 = 5.
    int bestRank = int(std::size(coverFileNames)) * extensions;
    std::string best;
    while (const dirent *entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        const size_t dot = name.rfind('.');
        if (dot == std::string::npos)
            continue;
        for (int n = 0; n < int(std::size(coverFileNames)); ++n) {
            // The comparison covers just the letters before the dot, so "cov.jpg" would pass for
            // "cover"; the terminator test rejects it. That index stays in range, since a shorter
            // preferred name has already failed the comparison.
            if (strncasecmp(name.c_str(), coverFileNames[n], dot) != 0 ||
                coverFileNames[n][dot] != '\0')
                continue;
            for (int e = 0; e < extensions; ++e) {
                const int rank = n * extensions + e;
                const std::string path = folder + "/" + name;
                // The file system is asked last, only for a name that would improve the result.
                // Names differing only in case share a rank, and the first one read stays.
                if (rank < bestRank &&
                    strcasecmp(name.c_str() + dot + 1, coverFileExtensions[e]) == 0 &&
                    isRegular(path)) {
                    bestRank = rank;
                    best = path;
                }
            }
        }
    }
    return best;
}

CoverArt findCover(const std::string &track)
{
    CoverArt cover;
    size_t size = 0;
    cover.bytes = embeddedCover(track, coverMaxBytes, &size);
    if (!cover.bytes.empty()) {
        cover.source = CoverArt::Embedded;
        return cover;
    }
    // The oversized picture is noted even if a folder file is then found, so a result can carry
    // both a cover and a skipped source.
    if (size > coverMaxBytes) {
        cover.skipped = track;
        cover.skippedBytes = size;
    }

    const std::string file = folderCover(folderOf(track));
    if (file.empty())
        return cover;
    struct stat st;
    if (stat(file.c_str(), &st) == 0 && std::size_t(st.st_size) > coverMaxBytes) {
        // An embedded picture already noted keeps its place, as only one skipped source is
        // reported.
        if (cover.skipped.empty()) {
            cover.skipped = file;
            cover.skippedBytes = std::size_t(st.st_size);
        }
        return cover;
    }
    cover.source = CoverArt::FolderFile;
    cover.file = file;
    return cover;
}
