#include "playlistgenerator.h"

#include "texthelpers.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace {

const char defaultMusicRoot[] = "/mmc/mmca1/MyMusic";

// The five track patterns "*.mp3 *.ogg *.wav *.wma *.aac", matched regardless of
// letter case like QDir's name filters.
bool hasTrackSuffix(const char *name, size_t length)
{
    static const char *const suffixes[] = {".mp3", ".ogg", ".wav", ".wma", ".aac"};
    if (length < 4)
        return false;
    const char *tail = name + length - 4;
    for (const char *suffix : suffixes) {
        if (strncasecmp(tail, suffix, 4) == 0)
            return true;
    }
    return false;
}

enum class EntryKind { Other, File, Folder };

// Symbolic links count as what they point to; a dangling link, a device, a pipe or a
// socket counts as neither file nor folder.
EntryKind entryKind(int dirFd, const dirent *entry)
{
    switch (entry->d_type) {
    case DT_REG:
        return EntryKind::File;
    case DT_DIR:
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
    if (S_ISDIR(info.st_mode))
        return EntryKind::Folder;
    return EntryKind::Other;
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

enum class Listing { Tracks, Folders };

// Lists the non-hidden entries of `folder` in QDir's Name|IgnoreCase order: QDir
// compares lower-cased names and sorts with std::sort, so sorting the readdir order
// the same way gives the same order, even for names that differ only in case.
QStringList listFolder(const QString &folder, Listing listing)
{
    struct Entry
    {
        QString sortKey;
        QString name;
    };
    std::vector<Entry> entries;
    if (DIR *dir = opendir(QFile::encodeName(folder).constData())) {
        const int dirFd = dirfd(dir);
        while (const dirent *entry = readdir(dir)) {
            const char *name = entry->d_name;
            if (name[0] == '.')
                continue;
            const size_t length = std::strlen(name);
            if (listing == Listing::Tracks && !hasTrackSuffix(name, length))
                continue;
            const EntryKind kind = entryKind(dirFd, entry);
            if (kind == EntryKind::Other ||
                (listing == Listing::Folders && kind != EntryKind::Folder))
                continue;
            QString decoded = oneLineName(name, length);
            if (!decoded.isNull())
                entries.push_back({decoded.toLower(), std::move(decoded)});
        }
        closedir(dir);
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry &a, const Entry &b) { return a.sortKey < b.sortKey; });
    QStringList names;
    names.reserve(qsizetype(entries.size()));
    for (Entry &entry : entries)
        names.append(std::move(entry.name));
    return names;
}

// One playlist file. Its text is gathered in memory; on commit a list whose file
// already holds exactly that text is left alone (a card rarely changes between two
// starts, and rewriting a thousand lists costs far more than reading them), any
// other is written to a temporary file and renamed into place, so that a failed
// write leaves the previous list whole. The temporary file is written unbuffered in
// one go: a buffered QSaveFile commits even when its final flush could write only
// part of the text (a full card), leaving a cut list.
class Playlist
{
public:
    Playlist(const QString &path, const QString &linePrefix)
        : m_path(path), m_prefix(QFile::encodeName(linePrefix))
    {
    }

    // Adds the line prefix, `track` in UTF-8 and a line feed.
    void addLine(QStringView track)
    {
        m_text += m_prefix;
        const qsizetype used = m_text.size();
        m_text.resize(used + track.size() * 3 + 1);
        char *end = m_utf8.appendToBuffer(m_text.data() + used, track);
        *end++ = '\n';
        m_text.truncate(end - m_text.constData());
    }
    void commit()
    {
        if (holdsText())
            return;
        QSaveFile file(m_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        if (file.write(m_text) == m_text.size())
            file.commit();
        else
            file.cancelWriting();
    }

private:
    bool holdsText() const
    {
        QFile existing(m_path);
        return existing.open(QIODevice::ReadOnly) && existing.size() == m_text.size() &&
               existing.readAll() == m_text;
    }

    QString m_path;
    QByteArray m_prefix;
    QByteArray m_text;
    QStringEncoder m_utf8{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
};

// All tracks in plain code-unit order. The paths are distinct, so the order is the
// same whatever the sort; sorting each folder's tracks and the folders (each
// followed by its "/", which ends every comparison between two folders' paths)
// and merging the result with the loose tracks is much cheaper than sorting
// every full path.
QStringList allTracksInOrder(const QStringList &looseTracks,
                             std::vector<std::pair<QString, QStringList>> folders)
{
    std::sort(folders.begin(), folders.end());
    QStringList inFolders;
    for (auto &[folderKey, tracks] : folders) {
        tracks.sort(Qt::CaseSensitive);
        for (const QString &track : std::as_const(tracks))
            inFolders.append(folderKey + track);
    }
    QStringList all;
    all.reserve(looseTracks.size() + inFolders.size());
    std::merge(looseTracks.cbegin(), looseTracks.cend(), inFolders.cbegin(), inFolders.cend(),
               std::back_inserter(all));
    return all;
}

} // namespace

QString musicRoot()
{
    const QString fromEnvironment = qEnvironmentVariable("TOVEL_MUSIC_DIR");
    return fromEnvironment.isEmpty() ? QString::fromLatin1(defaultMusicRoot) : fromEnvironment;
}

void generatePlaylists(const QString &root, const QString &playlistDir, PlaylistWork &work)
{
    const QString linePrefix = root + QLatin1Char('/');
    const QString listDir = playlistDir + QLatin1Char('/');

    work.allTracks = listFolder(root, Listing::Tracks);
    work.allTracks.sort(Qt::CaseSensitive);

    // The loose-tracks list is gathered first and put in place last.
    Playlist looseTracks(listDir + UTF("Неназначенные треки.m3u"), linePrefix);
    for (const QString &track : std::as_const(work.allTracks))
        looseTracks.addLine(track);

    work.musicFolders = listFolder(root, Listing::Folders);
    work.folderTracks.clear();
    std::vector<std::pair<QString, QStringList>> folders;
    for (const QString &folder : std::as_const(work.musicFolders)) {
        const QString folderPrefix = folder + QLatin1Char('/');
        work.folderTracks = listFolder(linePrefix + folder, Listing::Tracks);
        Playlist folderList(listDir + folder + QStringLiteral(".m3u"), linePrefix + folderPrefix);
        for (const QString &track : std::as_const(work.folderTracks))
            folderList.addLine(track);
        folderList.commit();
        folders.emplace_back(folderPrefix, work.folderTracks);
    }

    work.allTracks = allTracksInOrder(work.allTracks, std::move(folders));
    Playlist everyTrack(listDir + UTF("Все треки.m3u"), linePrefix);
    for (const QString &track : std::as_const(work.allTracks))
        everyTrack.addLine(track);
    everyTrack.commit();

    looseTracks.commit();
}
