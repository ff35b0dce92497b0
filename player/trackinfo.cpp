/*
 * Builds a title, length and audio details for one playlist entry. A local file is opened first as
 * a descriptor, which a stream hands to TagLib under the entry's own name, and a URI skips that
 * step. Whatever the tags leave without a title then gets one made from the location, so an
 * unreadable entry still has something to show.
 */
#include "trackinfo.h"

#include "playlist.h"
#include "regularfile.h"

#include <glib.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tfilestream.h>
#include <unistd.h>

namespace {

// TagLib reads from a descriptor known to be a regular file. The stream keeps
// the entry's own name, whose extension TagLib chooses the format by.
class NamedFileStream : public TagLib::FileStream
{
public:
    NamedFileStream(int fd, const std::string &name) : TagLib::FileStream(fd, true), fileName(name)
    {
    }
    TagLib::FileName name() const override { return fileName.c_str(); }

private:
    std::string fileName;
};

void readTags(TagLib::IOStream &stream, TrackInfo &info)
{
    // FileRef only borrows the stream, so the caller's stream has to outlive this call.
    TagLib::FileRef file(&stream, true, TagLib::AudioProperties::Fast);
    if (file.isNull())
        return;
    if (TagLib::Tag *tag = file.tag()) {
        std::string artist = tag->artist().stripWhiteSpace().to8Bit(true);
        std::string title = tag->title().stripWhiteSpace().to8Bit(true);
        info.artistTag = artist;
        info.titleTag = title;
        info.albumTag = tag->album().stripWhiteSpace().to8Bit(true);
        info.trackNumber = tag->track();
        // An artist without a title leaves the title empty, and readTrackInfo then falls back to
        // the file name.
        if (!artist.empty() && !title.empty())
            info.title = artist + " - " + title;
        else
            info.title = title;
    }
    if (TagLib::AudioProperties *audio = file.audioProperties()) {
        info.lengthMs = audio->lengthInMilliseconds();
        // 320 kb/s is stored as 320000.
        info.bitrate = audio->bitrate() * 1000; // kb/s
        info.sampleRate = audio->sampleRate();
        info.channels = audio->channels();
    }
}

} // namespace

std::string titleFromName(const std::string &location)
{
    std::string name = location;
    if (isUri(location)) {
        // The query goes first, since it may hold slashes or dots of its own: "radio/live/?id=1.2"
        // becomes "radio/live" and then "live".
        size_t end = name.find_first_of("?#");
        name = name.substr(0, end);
        while (!name.empty() && name.back() == '/')
            name.pop_back();
    }
    // Shown to the user as UTF-8 whatever the file name's bytes are.
    gchar *display = g_filename_display_basename(name.c_str());
    std::string title = display;
    g_free(display);
    size_t dot = title.rfind('.');
    // Only the last extension goes, so "01.Intro.flac" gives "01.Intro", while a name like ".flac"
    // stays whole.
    if (dot != std::string::npos && dot > 0)
        title.erase(dot);
    return title.empty() ? location : title;
}

TrackInfo readTrackInfo(const std::string &location)
{
    TrackInfo info;
    int fd = isUri(location) ? -1 : openRegularFile(location);
    if (fd >= 0) {
        NamedFileStream stream(fd, location);
        if (stream.isOpen())
            readTags(stream, info);
        else
            close(fd); // the stream could not take it over
    }
    if (info.title.empty())
        info.title = titleFromName(location);
    return info;
}
