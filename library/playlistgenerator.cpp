#include "playlistgenerator.h"

#include "filesizesignal.h"
#include "texthelpers.h"
#include "tovelsettings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const char defaultMusicRoot[] = "/mmc/mmca1/MyMusic";

// Every list is staged under a short name of this form in the playlist folder, so
// the temporary name fits NAME_MAX whatever the list's own name; the X's are
// replaced by letters and digits.
const char temporaryPattern[] = ".tovel-XXXXXX";
const size_t temporaryStemLength = sizeof ".tovel-" - 1;

} // namespace

TrackPatterns::TrackPatterns(const QStringList &patterns)
{
    for (const QString &pattern : patterns) {
        const QByteArray bytes = QFile::encodeName(pattern);
        // "*.ext", the usual form, is a comparison of the name's end.
        const QByteArray tail = bytes.mid(1);
        if (bytes.startsWith('*') && !tail.isEmpty() && !tail.contains('*') &&
            !tail.contains('?') && !tail.contains('[') && !tail.contains('\\'))
            m_suffixes.push_back(tail.toStdString());
        else if (!bytes.isEmpty())
            m_wildcards.push_back(bytes.toStdString());
    }
}

bool TrackPatterns::matches(const char *name, size_t length) const
{
    for (const std::string &suffix : m_suffixes) {
        if (length >= suffix.size() &&
            strncasecmp(name + length - suffix.size(), suffix.c_str(), suffix.size()) == 0)
            return true;
    }
    for (const std::string &wildcard : m_wildcards) {
        if (fnmatch(wildcard.c_str(), name, FNM_CASEFOLD) == 0)
            return true;
    }
    return false;
}

namespace {

enum class EntryKind { Other, File, Folder, FolderNotScanned };

// The folder being listed and every folder above it, by identity, gathered when
// first needed: a symbolic link to one of them leads back up, and following it as a
// folder would list the same tracks again under another name. Below the root's
// sub-folders, a folder reached through a link has others above it on the way from
// the root than its own parents; `reachedFrom` gives those.
class FoldersAbove
{
public:
    FoldersAbove(int dirFd, const FoldersAbove *reachedFrom)
        : m_dirFd(dirFd), m_reachedFrom(reachedFrom)
    {
    }

    // Whether `folder` is this folder or one above it in the file system.
    bool holds(const struct stat &folder) const
    {
        if (!m_gathered)
            gather();
        return std::find(m_identities.cbegin(), m_identities.cend(),
                         Identity(folder.st_dev, folder.st_ino)) != m_identities.cend();
    }

    // Whether `folder` is one of the folders on the way from the root to this one,
    // or one above any of them.
    bool holdsOnTheWay(const struct stat &folder) const
    {
        return holds(folder) || (m_reachedFrom && m_reachedFrom->holdsOnTheWay(folder));
    }

private:
    using Identity = std::pair<dev_t, ino_t>;

    // Climbs by "..", which leads to the physical parent, until the top, where ".."
    // is the folder itself.
    void gather() const
    {
        m_gathered = true;
        struct stat info;
        for (std::string up = "."; fstatat(m_dirFd, up.c_str(), &info, 0) == 0;
             up = up == "." ? ".." : up + "/..") {
            const Identity identity(info.st_dev, info.st_ino);
            if (!m_identities.empty() && m_identities.back() == identity)
                break;
            m_identities.push_back(identity);
        }
    }

    int m_dirFd;
    const FoldersAbove *m_reachedFrom;
    mutable bool m_gathered = false;
    mutable std::vector<Identity> m_identities;
};

// How a folder's entries are taken.
struct ScanRules
{
    const TrackPatterns &trackTypes;
    // A one-level scan cannot loop, and takes every link as what it leads to.
    bool guardLoops;
};

// Symbolic links count as what they point to, except, when loops are guarded, a
// link to the listed folder or a folder above it; such a link, a dangling link, a
// device, a pipe or a socket counts as neither file nor folder. A guarded link to a
// folder on the way from the root, or one above those, counts as a folder that is
// not scanned.
EntryKind entryKind(int dirFd, const dirent *entry, const FoldersAbove &foldersAbove,
                    bool guardLoops)
{
    switch (entry->d_type) {
    case DT_REG:
        return EntryKind::File;
    case DT_DIR:
        // Never a folder on the way or one above them: folders have no hard links.
        return EntryKind::Folder;
    case DT_LNK:
    case DT_UNKNOWN:
        break;
    default:
        return EntryKind::Other;
    }
    struct stat info;
    if (fstatat(dirFd, entry->d_name, &info, 0) != 0)
        return EntryKind::Other;
    if (S_ISREG(info.st_mode))
        return EntryKind::File;
    if (S_ISDIR(info.st_mode) && !guardLoops)
        return EntryKind::Folder;
    if (!S_ISDIR(info.st_mode) || foldersAbove.holds(info))
        return EntryKind::Other;
    return foldersAbove.holdsOnTheWay(info) ? EntryKind::FolderNotScanned : EntryKind::Folder;
}

// Decodes a file-system name, or gives a null text when the name cannot stand on
// one line of a UTF-8 playlist: a line break, or bytes that are not UTF-8 (which a
// lenient decoding would replace, giving a path that does not exist). A leading
// byte-order mark is kept, so the text encodes back to the very same bytes.
QString oneLineName(const char *name, size_t length)
{
    if (std::memchr(name, '\n', length) || std::memchr(name, '\r', length))
        return QString();
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString decoded = utf8(QByteArrayView(name, qsizetype(length)));
    return utf8.hasError() ? QString() : decoded;
}

// The entries of one folder that the lists take, each in QDir's Name|IgnoreCase
// order.
struct FolderEntries
{
    QStringList tracks;  // files and folders named like tracks
    QStringList folders; // the sub-folders to scan, when asked for
};

// A folder open for scanning; it stays open while the folders below it are scanned,
// so that they can tell the links leading back up to it.
class ScannedFolder
{
public:
    ScannedFolder(const QString &path, const ScannedFolder *reachedFrom)
        : m_dir(opendir(QFile::encodeName(path).constData())),
          m_foldersAbove(m_dir ? dirfd(m_dir) : -1,
                         reachedFrom ? &reachedFrom->m_foldersAbove : nullptr)
    {
    }

    ~ScannedFolder()
    {
        if (m_dir)
            closedir(m_dir);
    }

    ScannedFolder(const ScannedFolder &) = delete;
    ScannedFolder &operator=(const ScannedFolder &) = delete;

    // The non-hidden entries: QDir compares lower-cased names and sorts with
    // std::sort, so sorting the readdir order the same way gives the same order,
    // even for names that differ only in case. An unreadable folder has none.
    FolderEntries list(bool withFolders, const ScanRules &rules) const
    {
        struct Entry
        {
            QString sortKey;
            QString name;
        };
        std::vector<Entry> tracks, folders;
        if (m_dir) {
            rewinddir(m_dir);
            const int dirFd = dirfd(m_dir);
            while (const dirent *entry = readdir(m_dir)) {
                const char *name = entry->d_name;
                if (name[0] == '.')
                    continue;
                const size_t length = std::strlen(name);
                const bool trackName = rules.trackTypes.matches(name, length);
                if (!trackName && !withFolders)
                    continue;
                const EntryKind kind = entryKind(dirFd, entry, m_foldersAbove, rules.guardLoops);
                const bool track = trackName && kind != EntryKind::Other;
                const bool folder = withFolders && kind == EntryKind::Folder;
                if (!track && !folder)
                    continue;
                QString decoded = oneLineName(name, length);
                if (decoded.isNull())
                    continue;
                Entry listed{decoded.toLower(), std::move(decoded)};
                if (track && folder)
                    folders.push_back(listed);
                (track ? tracks : folders).push_back(std::move(listed));
            }
        }
        return {sortedNames(std::move(tracks)), sortedNames(std::move(folders))};
    }

private:
    template <typename Entry> static QStringList sortedNames(std::vector<Entry> entries)
    {
        std::sort(entries.begin(), entries.end(),
                  [](const Entry &a, const Entry &b) { return a.sortKey < b.sortKey; });
        QStringList names;
        names.reserve(qsizetype(entries.size()));
        for (Entry &entry : entries)
            names.append(std::move(entry.name));
        return names;
    }

    DIR *m_dir;
    FoldersAbove m_foldersAbove;
};

// A folder below a sub-folder of the root that directly holds tracks: its path
// below that sub-folder and its own tracks.
struct Album
{
    QString path;
    QStringList tracks;
};

// Appends to `tracks` the tracks of the folder at `path`, then those of each of its
// sub-folders in listing order down to `levelsBelow` further levels, each as
// `prefix` + its path below the folder. With `albums`, every folder below the
// first (a non-empty `prefix`) that holds tracks is noted there too.
void collectTracks(const QString &path, const QString &prefix, int levelsBelow,
                   const ScannedFolder &reachedFrom, const ScanRules &rules, QStringList &tracks,
                   std::vector<Album> *albums)
{
    const ScannedFolder folder(path, &reachedFrom);
    const FolderEntries entries = folder.list(levelsBelow > 0, rules);
    if (prefix.isEmpty())
        tracks += entries.tracks;
    else
        for (const QString &track : entries.tracks)
            tracks.append(prefix + track);
    if (albums && !prefix.isEmpty() && !entries.tracks.isEmpty())
        albums->push_back({prefix.chopped(1), entries.tracks});
    for (const QString &subFolder : entries.folders)
        collectTracks(path + QLatin1Char('/') + subFolder, prefix + subFolder + QLatin1Char('/'),
                      levelsBelow - 1, folder, rules, tracks, albums);
}

// Track order within an album: names compared with their runs of digits by value
// ("2 b" before "10 a"), the rest regardless of letter case, then as they are.
bool beforeInTrackOrder(const QString &a, const QString &b)
{
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            qsizetype endA = i, endB = j;
            while (endA < a.size() && isDigit(a[endA]))
                ++endA;
            while (endB < b.size() && isDigit(b[endB]))
                ++endB;
            // Leading zeros aside, the longer number is the greater.
            qsizetype startA = i, startB = j;
            while (startA + 1 < endA && a[startA] == u'0')
                ++startA;
            while (startB + 1 < endB && b[startB] == u'0')
                ++startB;
            if (endA - startA != endB - startB)
                return endA - startA < endB - startB;
            const int digits = QStringView(a)
                                   .sliced(startA, endA - startA)
                                   .compare(QStringView(b).sliced(startB, endB - startB));
            if (digits != 0)
                return digits < 0;
            i = endA;
            j = endB;
            continue;
        }
        const QChar ca = a[i].toLower(), cb = b[j].toLower();
        if (ca != cb)
            return ca < cb;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return j < b.size();
    return a < b;
}

// Writes all of `text` to `fd`, across partial writes; false on any failure.
bool writeAll(int fd, const char *text, size_t length)
{
    while (length > 0) {
        const ssize_t written = write(fd, text, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        text += written;
        length -= size_t(written);
    }
    return true;
}

// One playlist file, written as its lines come. A list whose file already holds
// exactly that text is left alone (a card rarely changes between two starts, and
// rewriting a thousand lists costs far more than reading them): the lines are
// compared with the file as they come, and only from the first difference on is
// a hidden temporary file beside it written, starting with the part that was the
// same, to be renamed into place later, so that a failed write (a full card)
// leaves the previous list whole. The temporary file goes with the list when it
// was not put in place. Only one buffer of the text is held at a time.
class Playlist
{
public:
    Playlist(const QString &directory, const QString &name, const QString &linePrefix)
        : m_directory(QFile::encodeName(directory)), m_path(QFile::encodeName(directory + name)),
          m_prefix(QFile::encodeName(linePrefix)),
          m_existingFd(open(m_path.constData(), O_RDONLY | O_CLOEXEC))
    {
    }

    ~Playlist()
    {
        closeExisting();
        if (m_temporaryFd >= 0)
            close(m_temporaryFd);
        removeTemporary();
    }

    Playlist(const Playlist &) = delete;
    Playlist &operator=(const Playlist &) = delete;

    // Adds the line prefix, `track` in UTF-8 and a line feed.
    void addLine(QStringView track)
    {
        m_buffer += m_prefix;
        const qsizetype used = m_buffer.size();
        m_buffer.resize(used + track.size() * 3 + 1);
        char *end = m_utf8.appendToBuffer(m_buffer.data() + used, track);
        *end++ = '\n';
        m_buffer.truncate(end - m_buffer.constData());
        flushWhenFull();
    }

    // Adds the line prefix, `head`, `tail` (both UTF-8 already) and a line feed.
    void addLine(QByteArrayView head, QByteArrayView tail)
    {
        m_buffer += m_prefix;
        m_buffer += head;
        m_buffer += tail;
        m_buffer += '\n';
        flushWhenFull();
    }

    // Completes the temporary file; false when there is nothing to put in place (the
    // file held the text already, or writing failed). The buffers are let go either
    // way: a thousand lists wait for their place together.
    bool stage()
    {
        flush();
        m_buffer = QByteArray();
        if (m_state == State::Same) {
            char extra;
            if (m_existingFd >= 0 && readSome(m_existingFd, &extra, 1) == 0) {
                closeExisting();
                return false;
            }
            diverge(); // the file is longer than the list, or unreadable
        }
        if (m_state == State::Written) {
            const bool closed = close(m_temporaryFd) == 0;
            m_temporaryFd = -1;
            if (closed)
                return true;
        } else if (m_temporaryFd >= 0) {
            close(m_temporaryFd);
            m_temporaryFd = -1;
        }
        m_state = State::Failed;
        removeTemporary();
        return false;
    }

    void putInPlace()
    {
        if (rename(m_temporaryPath.constData(), m_path.constData()) == 0)
            m_temporaryPath.clear();
        else
            removeTemporary();
    }

private:
    static constexpr qsizetype bufferSize = 64 * 1024;

    // Same: every byte so far is the file's own. Written: the text goes to the
    // temporary file. Failed: nothing will be put in place.
    enum class State { Same, Written, Failed };

    void flushWhenFull()
    {
        if (m_buffer.size() >= bufferSize)
            flush();
    }

    void flush()
    {
        if (m_buffer.isEmpty())
            return;
        if (m_state == State::Same) {
            if (sameAsExisting())
                m_sameLength += size_t(m_buffer.size());
            else
                diverge();
        }
        if (m_state == State::Written &&
            !writeAll(m_temporaryFd, m_buffer.constData(), size_t(m_buffer.size())))
            m_state = State::Failed;
        m_buffer.clear();
    }

    // Whether the file's next bytes are those of the buffer.
    bool sameAsExisting()
    {
        if (m_existingFd < 0)
            return false;
        m_existing.resize(m_buffer.size());
        return readSome(m_existingFd, m_existing.data(), size_t(m_existing.size())) ==
                   ssize_t(m_buffer.size()) &&
               m_existing == m_buffer;
    }

    // Starts the temporary file with the part of the text that was the file's own.
    void diverge()
    {
        QByteArray temporaryPath = m_directory + temporaryPattern;
        // Created with 0666 less the umask, the mode a list written directly gets.
        m_temporaryFd = g_mkstemp_full(temporaryPath.data(), O_WRONLY | O_CLOEXEC, 0666);
        if (m_temporaryFd < 0) {
            m_state = State::Failed;
            closeExisting();
            return;
        }
        m_temporaryPath = std::move(temporaryPath);
        m_state = copySame() ? State::Written : State::Failed;
        closeExisting();
    }

    bool copySame()
    {
        m_existing.resize(std::min<qsizetype>(bufferSize, qsizetype(m_sameLength)));
        for (off_t done = 0; done < off_t(m_sameLength);) {
            const size_t wanted = std::min(size_t(m_existing.size()), m_sameLength - size_t(done));
            const ssize_t got = pread(m_existingFd, m_existing.data(), wanted, done);
            if (got <= 0 && !(got < 0 && errno == EINTR))
                return false;
            if (got > 0 && !writeAll(m_temporaryFd, m_existing.constData(), size_t(got)))
                return false;
            done += std::max<ssize_t>(got, 0);
        }
        return true;
    }

    // Reads up to `length` bytes, across partial reads; the count read, or -1.
    static ssize_t readSome(int fd, char *into, size_t length)
    {
        size_t done = 0;
        while (done < length) {
            const ssize_t got = read(fd, into + done, length - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return -1;
            if (got == 0)
                break;
            done += size_t(got);
        }
        return ssize_t(done);
    }

    void closeExisting()
    {
        if (m_existingFd >= 0)
            close(m_existingFd);
        m_existingFd = -1;
        m_existing = QByteArray();
    }

    void removeTemporary()
    {
        if (m_temporaryPath.isEmpty())
            return;
        unlink(m_temporaryPath.constData());
        m_temporaryPath.clear();
    }

    QByteArray m_directory;
    QByteArray m_path;
    QByteArray m_temporaryPath;
    QByteArray m_prefix;
    QByteArray m_buffer;   // the lines not yet compared or written
    QByteArray m_existing; // the file's bytes compared with them
    int m_existingFd;
    int m_temporaryFd = -1;
    size_t m_sameLength = 0; // bytes of the text that are the file's own
    State m_state = State::Same;
    QStringEncoder m_utf8{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
};

// Earlier versions staged each list as "." + its name + ".tmp" and could leave
// them behind when a write failed; they are swept as our own too.
bool isEarlierTemporaryName(const char *name)
{
    static const char suffix[] = ".m3u.tmp";
    const size_t length = std::strlen(name);
    return length > sizeof suffix && name[0] == '.' &&
           std::strcmp(name + length - (sizeof suffix - 1), suffix) == 0;
}

// Whether `name` is one of the names `temporaryPattern` gives, or an earlier
// version's temporary list.
bool isTemporaryName(const char *name)
{
    if (isEarlierTemporaryName(name))
        return true;
    if (std::strlen(name) != sizeof temporaryPattern - 1 ||
        std::strncmp(name, temporaryPattern, temporaryStemLength) != 0)
        return false;
    return std::all_of(name + temporaryStemLength, name + sizeof temporaryPattern - 1,
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// Removes the temporary lists that a run ended before it put them in place (a
// killed process cannot clean up): regular files under our temporary names only,
// never a link, a folder or any other name.
void removeLeftoverTemporaries(const QString &directory)
{
    DIR *dir = opendir(QFile::encodeName(directory).constData());
    if (!dir)
        return;
    const int dirFd = dirfd(dir);
    while (const dirent *entry = readdir(dir)) {
        struct stat info;
        if (isTemporaryName(entry->d_name) &&
            fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            unlinkat(dirFd, entry->d_name, 0);
    }
    closedir(dir);
}

// The staged lists, put in place in the order they were written once their data is
// on the card: one flush of the file system for all of them rather than one per
// list, which a card with a thousand folders would feel at every start.
class Placement
{
public:
    explicit Placement(const QString &directory) : m_directory(QFile::encodeName(directory)) {}

    void stage(std::unique_ptr<Playlist> list)
    {
        if (list->stage())
            m_staged.push_back(std::move(list));
    }

    void putAllInPlace()
    {
        if (m_staged.empty())
            return;
        const int fd = open(m_directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            syncfs(fd);
            close(fd);
        }
        for (const auto &list : m_staged)
            list->putInPlace();
        m_staged.clear();
    }

private:
    QByteArray m_directory;
    std::vector<std::unique_ptr<Playlist>> m_staged;
};

// The album lists: one folder per sub-folder of the root, beside the playlist
// folder, which the generator owns whole.
class AlbumFolders
{
public:
    explicit AlbumFolders(const QString &dir) : m_dir(QFile::encodeName(dir))
    {
        if (wanted())
            mkdir(m_dir.constData(), 0777);
    }

    bool wanted() const { return !m_dir.isEmpty(); }

    // Stages the list of `album`, below the root's sub-folder `folder`, whose tracks'
    // lines start with `linePrefix`.
    void stage(Placement &placement, const QString &folder, const QString &linePrefix, Album album)
    {
        const QByteArray folderName = QFile::encodeName(folder);
        const QString folderDir = QFile::decodeName(m_dir + '/' + folderName) + QLatin1Char('/');
        std::set<QByteArray> &written = m_written[folderName];
        if (written.empty())
            mkdir(QFile::encodeName(folderDir).constData(), 0777);
        // Two paths may join into one name ("A - B" and "A/B"): the later one is
        // numbered.
        const QString joined = album.path.split(QLatin1Char('/')).join(QStringLiteral(" - "));
        QString name = joined + QStringLiteral(".m3u");
        for (int n = 2; written.count(QFile::encodeName(name)); ++n)
            name = joined + QStringLiteral(" (%1).m3u").arg(n);
        written.insert(QFile::encodeName(name));

        std::sort(album.tracks.begin(), album.tracks.end(), beforeInTrackOrder);
        auto list =
            std::make_unique<Playlist>(folderDir, name, linePrefix + album.path + QLatin1Char('/'));
        for (const QString &track : std::as_const(album.tracks))
            list->addLine(track);
        placement.stage(std::move(list));
    }

    // Removes the lists this run did not write (of albums and folders gone since) and
    // what a killed run left, then the folders left empty: regular files only, of
    // our own names, never a link or anything else put there.
    void removeOthers() const
    {
        if (!wanted())
            return;
        DIR *dir = opendir(m_dir.constData());
        if (!dir)
            return;
        const int dirFd = dirfd(dir);
        while (const dirent *entry = readdir(dir)) {
            struct stat info;
            if (entry->d_name[0] == '.' ||
                fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISDIR(info.st_mode))
                continue;
            const auto written = m_written.find(QByteArray(entry->d_name));
            removeListsBut(dirFd, entry->d_name,
                           written == m_written.cend() ? std::set<QByteArray>() : written->second);
            if (written == m_written.cend())
                unlinkat(dirFd, entry->d_name, AT_REMOVEDIR);
        }
        closedir(dir);
    }

private:
    static void removeListsBut(int parentFd, const char *name, const std::set<QByteArray> &keep)
    {
        const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        DIR *dir = fd >= 0 ? fdopendir(fd) : nullptr;
        if (!dir) {
            if (fd >= 0)
                close(fd);
            return;
        }
        while (const dirent *entry = readdir(dir)) {
            const QByteArray file(entry->d_name);
            const bool ours =
                isTemporaryName(entry->d_name) || (file.endsWith(".m3u") && !keep.count(file));
            struct stat info;
            if (ours && fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(info.st_mode))
                unlinkat(fd, entry->d_name, 0);
        }
        closedir(dir);
    }

    QByteArray m_dir;
    std::map<QByteArray, std::set<QByteArray>> m_written; // list names by folder
};

// The tracks of a sub-folder of the root, in plain code-unit order, compactly:
// UTF-8 lines, each ended by a line feed.
struct FolderInOrder
{
    QString key; // the folder's name and "/"
    QByteArray tracks;
};

FolderInOrder folderInOrder(const QString &key, QStringList tracks)
{
    tracks.sort(Qt::CaseSensitive);
    FolderInOrder folder{key, QByteArray()};
    qsizetype length = 0;
    for (const QString &track : std::as_const(tracks))
        length += track.size() * 3 + 1;
    folder.tracks.reserve(length);
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    for (const QString &track : std::as_const(tracks)) {
        folder.tracks += utf8.encode(track);
        folder.tracks += '\n';
    }
    folder.tracks.squeeze();
    return folder;
}

// Writes all tracks in plain code-unit order. The paths are distinct, so the order
// is the same whatever the sort. The paths below one folder are next to each other
// in that order, as every one starts with the folder's name and "/", which no loose
// track holds: the folders' tracks, each sorted on its own, follow each other in
// their folders' order, and each loose track goes before the first folder whose
// key is greater, which is much cheaper than sorting every full path and holds
// no full path in memory.
void writeAllTracks(Playlist &list, const QStringList &looseTracks,
                    std::vector<FolderInOrder> folders)
{
    std::sort(folders.begin(), folders.end(),
              [](const FolderInOrder &a, const FolderInOrder &b) { return a.key < b.key; });
    auto loose = looseTracks.cbegin();
    for (FolderInOrder &folder : folders) {
        for (; loose != looseTracks.cend() && *loose < folder.key; ++loose)
            list.addLine(*loose);
        const QByteArray key = folder.key.toUtf8();
        for (qsizetype start = 0; start < folder.tracks.size();) {
            const qsizetype end = folder.tracks.indexOf('\n', start);
            list.addLine(key, QByteArrayView(folder.tracks).sliced(start, end - start));
            start = end + 1;
        }
        folder.tracks = QByteArray();
    }
    for (; loose != looseTracks.cend(); ++loose)
        list.addLine(*loose);
}

} // namespace

QString musicRoot()
{
    const QString fromEnvironment = qEnvironmentVariable("TOVEL_MUSIC_DIR");
    return fromEnvironment.isEmpty() ? QString::fromLatin1(defaultMusicRoot) : fromEnvironment;
}

QString albumListsFolder(const QString &playlistDir)
{
    return QDir::cleanPath(playlistDir + QStringLiteral("/../Albums"));
}

void generatePlaylists(const QString &root, const QString &playlistDir, PlaylistWork &work,
                       int scanDepth)
{
    LibraryScan scan;
    scan.depth = scanDepth;
    generatePlaylists(root, playlistDir, work, scan);
}

void generatePlaylists(const QString &root, const QString &playlistDir, PlaylistWork &work,
                       const LibraryScan &scan)
{
    const int scanDepth = std::clamp(scan.depth, 1, maxScanDepth);
    const TrackPatterns trackTypes(scan.trackTypes);
    const ScanRules rules{trackTypes, scanDepth > 1};
    const QString linePrefix = root + QLatin1Char('/');
    const QString listDir = playlistDir + QLatin1Char('/');
    const FileSizeSignalIgnored fileSizeSignalIgnored;
    removeLeftoverTemporaries(playlistDir);
    Placement placement(playlistDir);
    // Like the lists, the album lists are written only where the playlist folder is.
    AlbumFolders albumFolders(QFileInfo(playlistDir).isDir() ? scan.albumListDir : QString());

    const ScannedFolder rootFolder(root, nullptr);
    FolderEntries rootEntries = rootFolder.list(true, rules);
    QStringList loose = std::move(rootEntries.tracks);
    loose.sort(Qt::CaseSensitive);
    work.trackCount = loose.size();

    // The loose-tracks list is written first and put in place last.
    auto looseTracks = std::make_unique<Playlist>(listDir, looseTracksListName(), linePrefix);
    for (const QString &track : std::as_const(loose))
        looseTracks->addLine(track);

    work.musicFolders = std::move(rootEntries.folders);
    work.folderTracks.clear();
    std::vector<FolderInOrder> folders;
    folders.reserve(size_t(work.musicFolders.size()));
    std::vector<Album> albums;
    for (const QString &folder : std::as_const(work.musicFolders)) {
        const QString folderPrefix = folder + QLatin1Char('/');
        work.folderTracks.clear();
        albums.clear();
        collectTracks(linePrefix + folder, QString(), scanDepth - 1, rootFolder, rules,
                      work.folderTracks, albumFolders.wanted() ? &albums : nullptr);
        auto folderList = std::make_unique<Playlist>(listDir, folder + QStringLiteral(".m3u"),
                                                     linePrefix + folderPrefix);
        for (const QString &track : std::as_const(work.folderTracks))
            folderList->addLine(track);
        placement.stage(std::move(folderList));
        for (Album &album : albums)
            albumFolders.stage(placement, folder, linePrefix + folderPrefix, std::move(album));
        work.trackCount += work.folderTracks.size();
        folders.push_back(folderInOrder(folderPrefix, work.folderTracks));
    }

    auto everyTrack = std::make_unique<Playlist>(listDir, allTracksListName(), linePrefix);
    writeAllTracks(*everyTrack, loose, std::move(folders));
    placement.stage(std::move(everyTrack));

    placement.stage(std::move(looseTracks));
    placement.putAllInPlace();
    albumFolders.removeOthers();
}

namespace {

void reachBelow(const QString &path, int depth, const ScannedFolder *reachedFrom,
                const ScanRules &rules, ScanReach &reach)
{
    const ScannedFolder folder(path, reachedFrom);
    const FolderEntries entries = folder.list(depth < maxScanDepth, rules);
    if (!entries.tracks.isEmpty()) {
        reach.shallowest = reach.shallowest < 0 ? depth : std::min(reach.shallowest, depth);
        reach.deepest = std::max(reach.deepest, depth);
    }
    for (const QString &sub : entries.folders)
        reachBelow(path + QLatin1Char('/') + sub, depth + 1, &folder, rules, reach);
}

} // namespace

ScanReach scanReach(const QString &root, const QStringList &trackTypes)
{
    const TrackPatterns patterns(trackTypes);
    ScanReach reach;
    reachBelow(root, 0, nullptr, ScanRules{patterns, true}, reach);
    return reach;
}

QString noTracksAdvice(const QString &root, const LibraryScan &scan, const QString &configPath)
{
    const int depth = std::clamp(scan.depth, 1, maxScanDepth);
    const QString scanned =
        QStringLiteral("no track within reach: %1 scanned %2 %3 deep for %4")
            .arg(root)
            .arg(depth)
            .arg(depth == 1 ? QStringLiteral("level") : QStringLiteral("levels"))
            .arg(scan.trackTypes.join(QLatin1Char(' ')));
    if (!QFileInfo(root).isDir())
        return scanned + QStringLiteral("; the folder is not there (TOVEL_MUSIC_DIR names it)");
    const ScanReach reach = scanReach(root, scan.trackTypes);
    if (reach.deepest > depth)
        return scanned +
               QStringLiteral("; tracks lie %1 levels deep: set [Tovel] ScanDepth=%1 in %2")
                   .arg(reach.deepest)
                   .arg(configPath);
    // Every type the player is known to play, as the desktop default names them.
    const QStringList otherTypes =
        QString::fromLatin1(settingKey("TrackTypes").desktopDefault).split(QLatin1Char(' '));
    if (scanReach(root, otherTypes).shallowest >= 0)
        return scanned + QStringLiteral("; files of other audio types are there: add their "
                                        "patterns to [Tovel] TrackTypes in %1")
                             .arg(configPath);
    return scanned + QStringLiteral("; no file there is named like a track within %1 levels "
                                    "([Tovel] ScanDepth and TrackTypes in %2 reach further)")
                         .arg(maxScanDepth)
                         .arg(configPath);
}
