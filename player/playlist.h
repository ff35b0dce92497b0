// The daemon's playlist: locations in order, kept compactly, with their tags read
// only when first asked for (so that a long list loads at once) and kept for the
// entries asked about last.
#ifndef TOVEL_PLAYER_PLAYLIST_H
#define TOVEL_PLAYER_PLAYLIST_H

#include "playlistnames.h"
#include "trackinfo.h"

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

// True for "scheme://..." locations other than file:// (those become file names).
bool isUri(const std::string &location);
// The URI a location is played from: a URI as it is, a file name as its file://
// URI, or empty when the name cannot be one.
std::string uriOf(const std::string &location);

class Playlist
{
public:
    // What a list holds, however its entries arrive (by request, on the command
    // line, from an .m3u): a location no longer than a path the system can open
    // (PATH_MAX counts the zero byte), and entries far beyond any music collection.
    // An entry past any of them is not added, and the first such one is reported.
    static constexpr size_t MaxLocationLength = PATH_MAX - 1;
    static constexpr int MaxEntries = 100000;
    // All locations together: some 300 bytes for each of MaxEntries, so that the
    // two caps above cannot multiply into hundreds of megabytes. An .m3u is read
    // no further than twice this.
    static constexpr size_t MaxTotalLocationBytes = size_t(32) << 20;

    // Tags kept at once: those of the entries asked about last, which are those a
    // screen or a desktop shows; any other is read again when asked for.
    static constexpr size_t KeptInfos = 256;
    // A line of an .m3u longer than this is no entry: even spelled with "./" and
    // escapes it would make a location longer than a path.
    static constexpr size_t MaxLineLength = 16 * (MaxLocationLength + 1);

    int size() const { return int(names.size()); }
    bool contains(int index) const { return index >= 0 && index < size(); }
    std::string location(int index) const { return names.at(size_t(index)); }
    TrackInfo info(int index);

    // Adds a file, a URI, or every entry of an .m3u playlist. Relative names are
    // taken from the current directory. Returns the number of entries added.
    int add(const std::string &name);
    void clear();
    // The first entry at `location`, or -1.
    int find(const std::string &location) const;

    // The .m3u (an absolute path) that this list is a copy of: set when a list is
    // read into an empty playlist, cleared once anything else is added. Empty for
    // a list built by other means.
    const std::string &source() const { return copiedFrom; }
    void setSource(const std::string &path) { copiedFrom = path; }

    // Reads an .m3u file (comments skipped, relative lines taken from the file's
    // folder) up to a full list; false when it is no regular file or cannot be read.
    bool addM3u(const std::string &path);
    // Writes every location, one per line, through a temporary file that takes the
    // list's place once it is whole.
    bool saveM3u(const std::string &path) const;

private:
    struct KeptInfo
    {
        int index;
        uint64_t lastAsked;
        TrackInfo info;
    };
    void append(const std::string &location, const std::string &baseDir);
    bool refusedAsFull(size_t addedBytes = 0);
    void reportTooLong();
    PlaylistNames names;
    std::vector<KeptInfo> infos;
    uint64_t asked = 0;
    size_t locationBytes = 0;
    std::string copiedFrom;
    bool reportedFull = false;
    bool reportedTooLong = false;
};

#endif
