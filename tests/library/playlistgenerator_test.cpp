/*
 * Builds real directory trees in a temporary folder, runs the playlist generator on them and
 * compares the list files it leaves behind byte for byte. The MusicCard fixture holds the music
 * root, the playlist folder and one work object; a test adds files first, generates, then reads
 * the lists back, often several times over the same tree. AlbumLists extends that fixture with a
 * second output folder. Where file contents are not enough, inotify records the names that appear
 * during a run, and forked children run the generator under other permissions or a file size
 * limit. The remaining tests call the pattern, reach, advice and music root functions directly.
 */
#include "playlistgenerator.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

// Readable failure messages for names and list texts.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
// Both overloads stay outside the unnamed namespace: googletest finds PrintTo by
// argument-dependent lookup, which searches the namespace of the Qt types and would not look in
// this file's own.
void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << '"' << bytes.toStdString() << '"';
}

namespace {

// These two constants must stay above deepTrees, which copies them during static initialisation;
// objects in one source file are initialised in the order they are defined.
const QString looseTracksList = QString::fromUtf8("Неназначенные треки.m3u");
const QString allTracksList = QString::fromUtf8("Все треки.m3u");

// A music root and a playlist folder side by side in a directory of the test's own.
class MusicCard : public ::testing::Test
{
protected:
    // Must be declared before root and lists, whose initialisers call it; members are built in
    // declaration order. Its destructor removes the whole tree after the test.
    QTemporaryDir base;
    QString root = base.filePath(QStringLiteral("music"));
    QString lists = base.filePath(QStringLiteral("Playlist"));
    // Reused by every run within one test, so a second generate() also shows that nothing left
    // from the first leaks into the results. Tests read musicFolders, folderTracks and trackCount
    // from it after a run.
    PlaylistWork work;

    // A fatal failure in SetUp keeps the test body from running, so tests can rely on both folders
    // being there.
    void SetUp() override
    {
        ASSERT_TRUE(base.isValid());
        ASSERT_TRUE(QDir().mkpath(root));
        ASSERT_TRUE(QDir().mkpath(lists));
    }

    // Creates an empty file, or a folder when the path ends in "/".
    void add(const QString &relative)
    {
        const QString path = root + QLatin1Char('/') + relative;
        if (relative.endsWith(QLatin1Char('/'))) {
            // An ASSERT in a helper only returns from the helper. The test records the failure but
            // carries on with its next statement.
            ASSERT_TRUE(QDir().mkpath(path)) << relative.toStdString();
            return;
        }
        // Makes the parent folders as well, so adding "Rock/a.wav" is enough to create Rock. An
        // existing folder is not an error.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << relative.toStdString();
    }

    // The same for a name given as raw bytes, which need not be UTF-8.
    void addRaw(const QByteArray &relative)
    {
        // The bytes are joined without passing through QString, which would replace invalid
        // sequences and so create a different name from the one under test.
        const QByteArray path = QFile::encodeName(root) + '/' + relative;
        if (relative.endsWith('/')) {
            // Unlike mkpath in add(), mkdir makes one level only, so the parent folder has to
            // exist before this call.
            ASSERT_EQ(mkdir(path.constData(), 0755), 0) << strerror(errno);
            return;
        }
        const int fd = open(path.constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0) << strerror(errno);
        close(fd);
    }

    // Four tracks, two loose and two in Rock, with an empty folder and two files that are no
    // tracks. The mixed letter case makes case-sensitive and case-ignoring orders give different
    // results.
    void addMainExample()
    {
        for (const char *name :
             {"a.ogg", "B.mp3", "notes.txt", "jazz/", "Rock/a.wav", "Rock/B.mp3", "Rock/cover.jpg"})
            add(QString::fromLatin1(name));
    }

    void generate() { generatePlaylists(root, lists, work); }

    // An absent file gives "(missing)" rather than nothing, so a comparison with an empty
    // QByteArray proves that the list exists and is empty.
    QByteArray list(const QString &name) const
    {
        QFile file(lists + QLatin1Char('/') + name);
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray("(missing)");
        return file.readAll();
    }

    // Hidden entries are included so that a temporary file left in the playlist folder makes a
    // comparison of names fail.
    QStringList listNames() const
    {
        return QDir(lists).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                     QDir::Name);
    }

    // Playlist lines for tracks given relative to the root.
    QByteArray lines(std::initializer_list<const char *> tracks) const
    {
        QByteArray text;
        // Each track becomes the root, a slash, the track and a newline. The literals are taken as
        // raw bytes, and an empty set of tracks gives an empty text.
        for (const char *track : tracks)
            text += QFile::encodeName(root) + '/' + track + '\n';
        return text;
    }
    QByteArray lines(const QStringList &tracks) const
    {
        QByteArray text;
        for (const QString &track : tracks)
            text += (root + QLatin1Char('/') + track).toUtf8() + '\n';
        return text;
    }
};

// Sorts by code unit with case respected, the order listNames() returns, so capitals come before
// small letters: "Rock.m3u" before "jazz.m3u".
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

TEST_F(MusicCard, MainExampleGivesTheFourListsByteForByte)
{
    addMainExample();
    generate();
    EXPECT_EQ(listNames(), sorted({looseTracksList, allTracksList, "jazz.m3u", "Rock.m3u"}));
    // The loose tracks are in code-unit order, where "B" (0x42) precedes "a" (0x61). The list of
    // Rock below ignores case and so puts a.wav before B.mp3.
    EXPECT_EQ(list(looseTracksList), lines({"B.mp3", "a.ogg"}));
    // A folder without tracks still gets a list, with no text in it.
    EXPECT_EQ(list("jazz.m3u"), QByteArray());
    EXPECT_EQ(list("Rock.m3u"), lines({"Rock/a.wav", "Rock/B.mp3"}));
    // Whole relative paths are compared here, so Rock's tracks fall between the loose ones: "B",
    // then "R", then "a".
    EXPECT_EQ(list(allTracksList), lines({"B.mp3", "Rock/B.mp3", "Rock/a.wav", "a.ogg"}));
    EXPECT_EQ(work.musicFolders, QStringList({"jazz", "Rock"}));
    // After a run folderTracks holds the tracks of the last folder in listing order, here Rock,
    // which follows jazz when case is ignored.
    EXPECT_EQ(work.folderTracks, QStringList({"a.wav", "B.mp3"}));
    EXPECT_EQ(work.trackCount, 4);
}

// The names that appear in `lists` while `run` runs, in order, for the inotify
// events in `mask`; nothing when inotify is not to be had.
QStringList namesAppearing(const QString &lists, uint32_t mask, const std::function<void()> &run)
{
    QStringList names;
    // Without IN_NONBLOCK the read loop below would block once the queue is empty; with it, read
    // returns -1 and the loop ends.
    const int watch = inotify_init1(IN_NONBLOCK);
    // The stand-alone text matches no expected list of names, so a test fails visibly instead of
    // passing on an empty result.
    if (watch < 0 || inotify_add_watch(watch, QFile::encodeName(lists).constData(), mask) < 0)
        return {"(no inotify)"};
    // The watch has to exist before this call. The kernel queues the events meanwhile, and they
    // are read only after run has returned.
    run();
    // The buffer is read through inotify_event pointers, so it needs that type's alignment.
    alignas(inotify_event) char buffer[16384];
    ssize_t size;
    while ((size = read(watch, buffer, sizeof buffer)) > 0) {
        // One read can deliver several events of different lengths, so the loop walks from one
        // header to the next.
        for (char *at = buffer; at < buffer + size;) {
            const auto *event = reinterpret_cast<const inotify_event *>(at);
            // Events about the watched folder itself carry no name and have a len of 0.
            if (event->len)
                names << QFile::decodeName(event->name);
            // The len field counts the name with its zero padding, not just the visible
            // characters. With a 16-byte header and a len of 16, the next event starts 32 bytes
            // further on.
            at += sizeof(inotify_event) + event->len;
        }
    }
    close(watch);
    return names;
}

// The names that lists take their place under while `run` runs, in order: each list
// appears under its final name either by being linked there or by a rename.
QStringList placedLists(const QString &lists, const std::function<void()> &run)
{
    // A link made in the folder reports IN_CREATE and a rename reports IN_MOVED_TO, so both are
    // watched. The filter then drops temporaries, whose names do not end in ".m3u".
    return namesAppearing(lists, IN_CREATE | IN_MOVED_TO, run)
        .filter(QRegularExpression(QStringLiteral("\\.m3u$")));
}

TEST_F(MusicCard, ListsTakeTheirPlaceInWritingOrderWithTheLooseTracksListLast)
{
    addMainExample();
    EXPECT_EQ(placedLists(lists, [&] { generate(); }),
              QStringList({"jazz.m3u", "Rock.m3u", allTracksList, looseTracksList}));

    // Replacing lists keeps the order; a list whose text is unchanged is left alone.
    add("c.mp3");
    // Only the root and Rock get a new track. The list of jazz stays empty and so is not expected
    // among the lists placed by the second run.
    add("Rock/d.mp3");
    EXPECT_EQ(placedLists(lists, [&] { generate(); }),
              QStringList({"Rock.m3u", allTracksList, looseTracksList}));
    EXPECT_EQ(list("Rock.m3u"), lines({"Rock/a.wav", "Rock/B.mp3", "Rock/d.mp3"}));
    EXPECT_EQ(list(looseTracksList), lines({"B.mp3", "a.ogg", "c.mp3"}));
}

TEST_F(MusicCard, ListsChangedByHandAreWrittenAgain)
{
    addMainExample();
    generate();
    // Same size, other text: only a full comparison tells it from the right list.
    QFile edited(lists + "/Rock.m3u");
    // Kept before the file is overwritten, as it is both the source of the size and the expected
    // text after the next run.
    const QByteArray right = list("Rock.m3u");
    ASSERT_TRUE(edited.open(QIODevice::WriteOnly));
    edited.write(QByteArray(right.size(), 'x'));
    // Closing flushes the text to disk. Without it the generator could still find an empty file,
    // which a size check alone would tell apart.
    edited.close();
    QFile::remove(lists + "/jazz.m3u");
    generate();
    EXPECT_EQ(list("Rock.m3u"), right);
    // An empty result rather than "(missing)" shows that the deleted list was made again, although
    // it has no text.
    EXPECT_EQ(list("jazz.m3u"), QByteArray());
}

// Lists many times longer than the part of them the generator holds at once,
// compared and rewritten piece by piece.
TEST_F(MusicCard, LongListsDifferingAnywhereAreWrittenWhole)
{
    // The numbers are padded to four digits, so text order equals number order and the 2999 track
    // is the last line of the list.
    for (int i = 0; i < 3000; ++i)
        add(QString("Big/%1 a track name long enough to fill the list.mp3")
                .arg(i, 4, 10, QChar('0')));
    add("Small/a.mp3");
    generate();
    const QByteArray big = list("Big.m3u");
    // 3 * 64 * 1024 is 196608 bytes, about 65.5 for each of the 3000 lines. The relative path,
    // slash and newline make 56, so the root path must supply at least 10 more.
    ASSERT_GT(big.size(), 3 * 64 * 1024);
    // Three quarters of the way in, so that a comparison which stops after the first part of the
    // file would miss the change.
    const qsizetype late = big.size() * 3 / 4;
    const QString path = lists + "/Big.m3u";
    // Opening with WriteOnly truncates the file first, so a shorter text really leaves a shorter
    // file and nothing of the old end remains.
    const auto write = [&](const QByteArray &text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(text), text.size());
    };
    QByteArray flipped = big;
    // Picks a replacement that differs from the present byte whatever that byte is, and leaves the
    // size as it was.
    flipped[late] = flipped[late] == 'x' ? 'y' : 'x';

    // Each edit starts from the correct list, because the run that follows the previous edit has
    // restored it.
    const struct
    {
        const char *what;
        std::function<void()> edit;
    } edits[] = {
        {"cut short late", [&] { write(big.left(late)); }},
        {"longer", [&] { write(big + "/extra.mp3\n"); }},
        {"one byte changed late", [&] { write(flipped); }},
        {"emptied", [&] { write(QByteArray()); }},
        {"removed", [&] { QFile::remove(path); }},
    };
    for (const auto &edit : edits) {
        edit.edit();
        // Only the damaged list may take its place again; the lists of Small, of all tracks and of
        // loose tracks are unchanged and must be left alone.
        EXPECT_EQ(placedLists(lists, [&] { generate(); }), QStringList({"Big.m3u"})) << edit.what;
        // Comparing inside EXPECT_TRUE keeps a failure from printing two texts of about 200 KB
        // each.
        EXPECT_TRUE(list("Big.m3u") == big) << edit.what;
    }
    // With every list already right, a run places nothing at all.
    EXPECT_EQ(placedLists(lists, [&] { generate(); }), QStringList()) << "all unchanged";

    // The music changes at the end: the old list is longer than the new one, then
    // the new one longer than the old.
    const QString last = "Big/2999 a track name long enough to fill the list.mp3";
    ASSERT_TRUE(QFile::remove(root + '/' + last));
    generate();
    const QByteArray lastLine = lines({qPrintable(last)});
    // Removing the last track shortens the list by exactly one line, so the rest must match the
    // old text up to that point.
    EXPECT_TRUE(list("Big.m3u") == big.chopped(lastLine.size()));
    // 2999 tracks are left in Big and one is in Small.
    EXPECT_EQ(work.trackCount, 3000);
    add(last);
    generate();
    EXPECT_TRUE(list("Big.m3u") == big);
    // "Big" sorts before "Small", and the padded numbers sort alike in both orders, so the full
    // list is simply the two folder lists joined.
    EXPECT_TRUE(list(allTracksList) == big + lines({"Small/a.mp3"}));
    EXPECT_EQ(QDir(lists).entryList(QDir::Files | QDir::Hidden).filter(QRegularExpression("^\\.")),
              QStringList())
        << "no temporary file stays";
}

// A folder's list is named after the folder, so these two would claim the file names of the fixed
// lists. The fixed lists win, yet the folders' tracks still appear among all tracks.
TEST_F(MusicCard, FoldersNamedLikeTheFixedListsLoseToThem)
{
    add("loose.mp3");
    add(QString::fromUtf8("Все треки/x.mp3"));
    add(QString::fromUtf8("Неназначенные треки/y.mp3"));
    generate();
    EXPECT_EQ(list(looseTracksList), lines({"loose.mp3"}));
    // The Cyrillic names follow "loose.mp3" since their code units are higher than ASCII, and "В"
    // (U+0412) precedes "Н" (U+041D).
    EXPECT_EQ(list(allTracksList),
              QByteArray(lines({"loose.mp3"}) + QFile::encodeName(root) + "/Все треки/x.mp3\n" +
                         QFile::encodeName(root) + "/Неназначенные треки/y.mp3\n"));
}

TEST_F(MusicCard, OnlyTwoLevelsAreScanned)
{
    add("Rock/a.mp3");
    // This track lies two folders below the root, one further than the default scan goes. It must
    // be missing from Rock's list and the full list, and its folder gets no list of its own.
    add("Rock/Live/c.mp3");
    generate();
    EXPECT_EQ(list("Rock.m3u"), lines({"Rock/a.mp3"}));
    EXPECT_EQ(list(allTracksList), lines({"Rock/a.mp3"}));
    EXPECT_FALSE(listNames().contains("Live.m3u"));
}

TEST_F(MusicCard, WhatCountsAsATrack)
{
    // Covers letter case, a folder named like a track, a name without a dot, a track suffix in the
    // middle, unlisted suffixes and hidden entries both as files and as folders.
    for (const char *name :
         {"TRACK.MP3", "Song.Ogg", "x.mp3/inner.ogg", "keep.aac", "keep.wma", "mp3", "a.mp3.txt",
          "a.mp4", "a.flac", ".a.mp3", ".hidden/b.mp3", "Rock/.c.wav", "Rock/d.WAV"})
        add(QString::fromLatin1(name));
    // A relative link target is resolved from the folder that holds the link, so plain names are
    // enough here.
    ASSERT_EQ(symlink("keep.aac", QFile::encodeName(root + "/link.mp3").constData()), 0);
    ASSERT_EQ(symlink("nowhere", QFile::encodeName(root + "/dangling.mp3").constData()), 0);
    ASSERT_EQ(symlink("Rock", QFile::encodeName(root + "/Linked").constData()), 0);
    // A pipe has a track's name but is no regular file; opening it to look inside could block, and
    // it must stay out of the lists.
    ASSERT_EQ(mkfifo(QFile::encodeName(root + "/pipe.ogg").constData(), 0644), 0);
    generate();

    // The folder x.mp3 appears here as a track because the one-level scan judges it by name, and
    // it gets a list of its own as well. The link to a file counts, the dangling one does not.
    EXPECT_EQ(list(looseTracksList),
              lines({"Song.Ogg", "TRACK.MP3", "keep.aac", "keep.wma", "link.mp3", "x.mp3"}));
    EXPECT_EQ(list("x.mp3.m3u"), lines({"x.mp3/inner.ogg"}));
    EXPECT_EQ(list("Rock.m3u"), lines({"Rock/d.WAV"}));
    // Tracks reached through a linked folder are written under the link's name, so d.WAV appears
    // twice in the full list, once for each path.
    EXPECT_EQ(list("Linked.m3u"), lines({"Linked/d.WAV"}));
    EXPECT_EQ(listNames(),
              sorted({looseTracksList, allTracksList, "Linked.m3u", "Rock.m3u", "x.mp3.m3u"}));
    EXPECT_EQ(list(allTracksList),
              lines({"Linked/d.WAV", "Rock/d.WAV", "Song.Ogg", "TRACK.MP3", "keep.aac", "keep.wma",
                     "link.mp3", "x.mp3", "x.mp3/inner.ogg"}));
}

TEST_F(MusicCard, NamesThatCannotBeOneLineOfUtf8AreLeftOut)
{
    add("good.mp3");
    add("Folder/fine.ogg");
    // A list holds one path per line, so a line feed or carriage return inside a name would break
    // it into two entries.
    add("line\nbreak.mp3");
    add("carriage\rreturn.mp3");
    add("Folder/two\nlines.wav");
    // A lone 0xE9 opens a three-byte sequence in UTF-8, but the dot that follows is no
    // continuation byte.
    addRaw("latin1-caf\xe9.mp3");
    // 0xC0 0xAF is an overlong form of "/", which UTF-8 forbids even though its bit pattern looks
    // like a two-byte character.
    addRaw("Folder/overlong-\xc0\xaf.mp3");
    // The byte 0xFF never occurs in UTF-8. The folder is made first because addRaw does not create
    // parents.
    addRaw("Bad\xff/");
    addRaw("Bad\xff/inside.mp3");
    add("Broken\nFolder/inside.mp3");
    // A leading byte-order mark is still UTF-8 and must keep its bytes.
    addRaw("\xef\xbb\xbf"
           "bom.mp3");
    generate();

    // The literal is split after the mark because a hex escape takes in all hex digits that
    // follow, and the "b" of "bom" is one of them.
    EXPECT_EQ(list(looseTracksList), lines({"good.mp3", "\xef\xbb\xbf"
                                                        "bom.mp3"}));
    EXPECT_EQ(list("Folder.m3u"), lines({"Folder/fine.ogg"}));
    EXPECT_EQ(list(allTracksList), lines({"Folder/fine.ogg", "good.mp3",
                                          "\xef\xbb\xbf"
                                          "bom.mp3"}));
    // A folder with an unusable name gets no list, and the tracks inside it are lost to the full
    // list too, however good their own names are.
    EXPECT_EQ(listNames(), sorted({looseTracksList, allTracksList, "Folder.m3u"}));
    EXPECT_EQ(work.musicFolders, QStringList({"Folder"}));
}

TEST_F(MusicCard, SecondRunReplacesTheListsWithIdenticalOnes)
{
    addMainExample();
    generate();
    QMap<QString, QByteArray> first;
    for (const QString &name : listNames())
        first[name] = list(name);
    generate();
    // QMap returns its keys in QString order, which is the order listNames() gives, so the two can
    // be compared without sorting.
    EXPECT_EQ(listNames(), first.keys());
    for (const QString &name : listNames())
        EXPECT_EQ(list(name), first[name]) << name.toStdString();
}

TEST_F(MusicCard, MissingRootGivesTwoEmptyLists)
{
    // Points the fixture's root at a folder that is never made; generate() reads the member on
    // each call.
    root = base.filePath(QStringLiteral("no-such-root"));
    generate();
    EXPECT_EQ(listNames(), sorted({looseTracksList, allTracksList}));
    EXPECT_EQ(list(looseTracksList), QByteArray());
    EXPECT_EQ(list(allTracksList), QByteArray());
}

TEST_F(MusicCard, MissingPlaylistFolderCreatesNothing)
{
    addMainExample();
    ASSERT_TRUE(QDir(lists).removeRecursively());
    // Taken after the playlist folder is removed, so any entry the run adds beside the music root
    // shows up as a difference.
    const QStringList before = QDir(base.path()).entryList(QDir::AllEntries | QDir::Hidden);
    generate();
    EXPECT_FALSE(QFileInfo::exists(lists));
    EXPECT_EQ(QDir(base.path()).entryList(QDir::AllEntries | QDir::Hidden), before);
    // The scan itself still runs and fills the work object, even though there is nowhere to write
    // a list.
    EXPECT_EQ(work.musicFolders, QStringList({"jazz", "Rock"}));
}

// Runs `body` in a child process, as the user "nobody" when the test runs as root,
// and gives its exit status (128 + the signal that ended it, as a shell says); 77
// when the child could not become that user.
int inChild(const std::function<int()> &body, bool asOtherUser)
{
    // The child works on a copy of memory, so whatever it changes in the fixture's members is
    // lost. Only the files it writes and its exit status come back to the parent.
    const pid_t child = fork();
    if (child == 0) {
        // The group has to change first: once the user is no longer root, setgid would be refused.
        if (asOtherUser && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(77);
        // _exit skips destructors and exit handlers. An ordinary exit path could let the child's
        // copy of the fixture remove the temporary tree that the parent is still using.
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A signal has no exit status of its own, so it is moved above 128: signal 25 gives 153, which
    // stays apart from the small codes returned by the bodies.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(MusicCard, UnreadableFolderGetsAnEmptyList)
{
    add("Open/a.mp3");
    add("Closed/b.mp3");
    // The other user needs to reach the tree and write the lists.
    ASSERT_EQ(chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
    ASSERT_EQ(chmod(QFile::encodeName(lists).constData(), 0777), 0);
    // With no permission bits left, the owner is kept out as well; only a privileged user can
    // still list the folder.
    ASSERT_EQ(chmod(QFile::encodeName(root + "/Closed").constData(), 0), 0);
    const int status = inChild(
        [&] {
            // The test makes sense only if Open can be listed and Closed cannot. Otherwise 77
            // tells the parent to skip rather than report a false result.
            if (access(QFile::encodeName(root + "/Open").constData(), R_OK | X_OK) != 0 ||
                access(QFile::encodeName(root + "/Closed").constData(), R_OK) == 0)
                return 77;
            generate();
            return 0;
        },
        true);
    // Restored before any check that may leave the test early, so that the temporary tree can be
    // removed afterwards.
    chmod(QFile::encodeName(root + "/Closed").constData(), 0755);
    if (status == 77)
        GTEST_SKIP() << "no user here that the folder's permissions keep out";
    ASSERT_EQ(status, 0);
    // The folder is known by name though its content cannot be read, so it gets a list without
    // text, and the rest of the scan is not disturbed.
    EXPECT_EQ(list("Closed.m3u"), QByteArray());
    EXPECT_EQ(list("Open.m3u"), lines({"Open/a.mp3"}));
    EXPECT_EQ(list(allTracksList), lines({"Open/a.mp3"}));
}

TEST_F(MusicCard, FailedWriteKeepsTheOldLists)
{
    addMainExample();
    generate();
    QMap<QString, QByteArray> old;
    for (const QString &name : listNames())
        old[name] = list(name);
    // Changes the right text of every list, so a run without the limit would replace them all.
    add("c.mp3");
    add("jazz/d.mp3");
    add("Rock/e.mp3");
    // A file size limit makes every write of a list fail, even for root, as a full
    // card would.
    const int status = inChild(
        [&] {
            // One byte is less than any track line. The limit is set in the child only, so it ends
            // with that process and does not hamper the other tests.
            const rlimit limit{1, 1};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 1;
            generate();
            return 0;
        },
        false);
    ASSERT_EQ(status, 0);
    // Since hidden names are compared as well, this also catches temporaries that the failed
    // writes did not clean up.
    EXPECT_EQ(listNames(), old.keys()) << "no temporary file may be left behind";
    for (const QString &name : listNames())
        EXPECT_EQ(list(name), old[name]) << name.toStdString();
}

TEST_F(MusicCard, ListsPastTheFileSizeLimitKeepTheirOldTextAndTheProgramRuns)
{
    const qint64 sizeLimit = 4096;
    for (int i = 0; i < 100; ++i)
        add(QStringLiteral("Big/track number %1 of the long folder.mp3").arg(i));
    add("jazz/");
    generate();
    const QByteArray oldBig = list("Big.m3u");
    const QByteArray oldAll = list(allTracksList);
    // The lines pass the limit even without the root path: ten of 43 bytes and ninety of 44 make
    // 4390, against 4096.
    ASSERT_GT(oldBig.size(), sizeLimit);
    // One long and one short list change in the same run, so the test can tell a failure of one
    // list from a failure of the whole run.
    add("Big/new.mp3");
    add("jazz/d.mp3");

    // The child keeps the default action of SIGXFSZ, which ends a process that
    // writes past the limit, as the front end does.
    const int status = inChild(
        [&] {
            // Signal actions are inherited across fork, so the default is set here explicitly
            // rather than taken from whatever the test runner uses.
            signal(SIGXFSZ, SIG_DFL);
            const rlimit limit{rlim_t(sizeLimit), rlim_t(sizeLimit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 1;
            generate();
            struct sigaction after;
            // A null new action makes this a pure query. It checks that the generator, whatever it
            // did with the signal while writing, has put the caller's action back.
            sigaction(SIGXFSZ, nullptr, &after);
            return after.sa_handler == SIG_DFL ? 0 : 2;
        },
        false);
    ASSERT_EQ(status, 0) << "153 is death by SIGXFSZ; 2, its action not given back";
    EXPECT_EQ(listNames(), sorted({looseTracksList, allTracksList, "Big.m3u", "jazz.m3u"}))
        << "no temporary file may be left behind";
    // The new text of these two would exceed the limit, so the old lists must stay whole rather
    // than be cut at 4096 bytes.
    EXPECT_EQ(list("Big.m3u"), oldBig);
    EXPECT_EQ(list(allTracksList), oldAll);
    EXPECT_EQ(list("jazz.m3u"), lines({"jazz/d.mp3"})) << "a list within the limit is replaced";
}

// The names of the files other than lists that `run` creates in `lists`.
QStringList createdTemporaries(const QString &lists, const std::function<void()> &run)
{
    QStringList created;
    // Only IN_CREATE is watched, so a later rename to the final name adds no second entry. Lists
    // that are linked into place do report a creation, and the suffix check drops them.
    for (const QString &name : namesAppearing(lists, IN_CREATE, run))
        if (!name.endsWith(QLatin1String(".m3u")))
            created << name;
    return created;
}

TEST_F(MusicCard, TemporariesOfAKilledRunGoAtTheNextRun)
{
    addMainExample();
    const QStringList temporaries = createdTemporaries(lists, [&] { generate(); });
    // The main example writes four lists, and each is expected to go through one temporary file.
    ASSERT_EQ(temporaries.size(), 4) << temporaries.join(' ').toStdString();
    const QStringList finished = listNames();

    // A run killed before it put its lists in place leaves their temporaries, with
    // any text. Names like theirs that the generator never makes are someone else's.
    for (const QString &name : temporaries) {
        QFile leftover(lists + '/' + name);
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        leftover.write("/half/written/lis");
    }
    // An earlier version staged each list as ".<list>.tmp".
    for (const QString &name :
         {QStringLiteral(".Все треки.m3u.tmp"), QStringLiteral(".A.m3u.tmp")}) {
        QFile earlier(lists + '/' + name);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("/half/written/lis");
    }
    // Without its last six characters a temporary's name leaves the common beginning from which
    // the near misses below are built.
    const QString stem = temporaries.first().chopped(6);
    // Each name breaks the pattern in one way: an ending of three or seven characters instead of
    // six, an underscore, an added suffix, a missing first character, or only part of the
    // ".<list>.tmp" form.
    const QStringList othersFiles = {
        stem + "abc",           stem + "abc1234", stem + "ab_123", stem + "abc123.m3u",
        stem.mid(1) + "abc123", ".m3u.tmp",       "A.m3u.tmp",     ".A.m3u"};
    for (const QString &name : othersFiles) {
        QFile file(lists + '/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // This folder and the link after it have endings of the right length, so only their type, not
    // being regular files, keeps them from removal.
    const QString folder = stem + "Dir456";
    const QString link = stem + "Lnk789";
    const QString target = base.filePath("target");
    ASSERT_TRUE(QDir(lists).mkdir(folder));
    QFile targetFile(target);
    ASSERT_TRUE(targetFile.open(QIODevice::WriteOnly));
    targetFile.close();
    ASSERT_EQ(symlink(QFile::encodeName(target).constData(),
                      QFile::encodeName(lists + '/' + link).constData()),
              0);

    generate();
    // The leftover temporaries and both ".tmp" files must be gone, while the finished lists and
    // everything foreign remain.
    EXPECT_EQ(listNames(), sorted(finished + othersFiles + QStringList{folder, link}));
    // The link's target must survive too; clearing up may not reach through a link.
    EXPECT_TRUE(QFileInfo::exists(target));
}

TEST_F(MusicCard, EveryFolderWhoseListNameFitsGetsItsList)
{
    // The list names of the first two are 255 and 254 bytes, the longest a file
    // name may be; the third's would be 256.
    const QString fits = QString(251, QLatin1Char('L'));
    // Each of these letters takes two bytes in UTF-8, so 125 of them make 250 bytes and ".m3u"
    // brings the list name to 254.
    const QString fitsInTwoByteLetters = QString(125, QChar(u'Ж'));
    const QString tooLong = QString(252, QLatin1Char('T'));
    // Guards the arithmetic above, which holds only if file names are encoded as UTF-8.
    ASSERT_EQ(QFile::encodeName(fitsInTwoByteLetters).size(), 250);
    for (const QString &folder : {fits, fitsInTwoByteLetters, tooLong})
        add(folder + "/a.mp3");
    generate();

    EXPECT_EQ(list(fits + ".m3u"), QByteArray(QFile::encodeName(root + '/' + fits) + "/a.mp3\n"));
    EXPECT_EQ(list(fitsInTwoByteLetters + ".m3u"),
              QByteArray(QFile::encodeName(root + '/' + fitsInTwoByteLetters) + "/a.mp3\n"));
    EXPECT_EQ(listNames(), sorted({looseTracksList, allTracksList, fits + ".m3u",
                                   fitsInTwoByteLetters + ".m3u"}))
        << "the list that cannot be named leaves no temporary file";
    // Only the list name is too long, not the folder's, so the track in the third folder still
    // belongs in the full list.
    EXPECT_EQ(list(allTracksList), lines(QStringList({fits + "/a.mp3", tooLong + "/a.mp3",
                                                      fitsInTwoByteLetters + "/a.mp3"})));
}

// A one-level scan takes a link as the folder it leads to, as the phone's listing
// did, since it cannot loop; a deeper scan follows no link back up.
TEST_F(MusicCard, LinksLeadingBackUpAreListedAtDepthOneAndNotFollowedDeeper)
{
    add("a.mp3");
    add("Rock/b.mp3");
    ASSERT_TRUE(QDir().mkpath(base.filePath("other")));
    QFile elsewhereTrack(base.filePath("other/c.mp3"));
    ASSERT_TRUE(elsewhereTrack.open(QIODevice::WriteOnly));
    const std::pair<const char *, QString> links[] = {
        {"selfloop", "."},         // the root itself
        {"again", root},           // the same, by its absolute path
        {"up", ".."},              // the folder above the root
        {"loop.mp3", "."},         // named like a track
        {"Rock/back.mp3", ".."},   // from a sub-folder to the root above it
        {"Rock/here.ogg", "."},    // a sub-folder to itself
        {"elsewhere", "../other"}, // a folder outside the root: followed
    };
    // The targets are stored as given, so all but the absolute one are resolved from the folder in
    // which the link lies.
    for (const auto &[name, target] : links)
        ASSERT_EQ(symlink(QFile::encodeName(target).constData(),
                          QFile::encodeName(root + '/' + name).constData()),
                  0)
            << name;

    generatePlaylists(root, lists, work, 1);
    EXPECT_EQ(listNames(), sorted({looseTracksList, allTracksList, "Rock.m3u", "again.m3u",
                                   "elsewhere.m3u", "loop.mp3.m3u", "selfloop.m3u", "up.m3u"}));
    // loop.mp3 leads to a folder, yet at depth one its name makes it a loose track; the other
    // links at the root carry no track suffix.
    EXPECT_EQ(list(looseTracksList), lines({"a.mp3", "loop.mp3"}));
    EXPECT_EQ(list("Rock.m3u"), lines({"Rock/b.mp3", "Rock/back.mp3", "Rock/here.ogg"}));
    EXPECT_EQ(list("selfloop.m3u"), lines({"selfloop/a.mp3", "selfloop/loop.mp3"}));
    EXPECT_EQ(list("again.m3u"), lines({"again/a.mp3", "again/loop.mp3"}));
    EXPECT_EQ(list("loop.mp3.m3u"), lines({"loop.mp3/a.mp3", "loop.mp3/loop.mp3"}));
    EXPECT_EQ(list("up.m3u"), "") << "the base folder holds no track";
    EXPECT_EQ(list("elsewhere.m3u"), lines({"elsewhere/c.mp3"}));

    // The generator keeps lists of folders it no longer lists, so those of the first scan would
    // otherwise spoil the comparison of names below.
    for (const QString &name : listNames())
        ASSERT_TRUE(QFile::remove(lists + '/' + name));
    generatePlaylists(root, lists, work, 2);
    // Links that lead back to the root or above it are dropped both as folders and as tracks,
    // while the one leading outside is still followed.
    EXPECT_EQ(listNames(), sorted({looseTracksList, allTracksList, "Rock.m3u", "elsewhere.m3u"}));
    EXPECT_EQ(list(looseTracksList), lines({"a.mp3"}));
    EXPECT_EQ(list("Rock.m3u"), lines({"Rock/b.mp3"}));
    EXPECT_EQ(list("elsewhere.m3u"), lines({"elsewhere/c.mp3"}));
    EXPECT_EQ(list(allTracksList), lines({"Rock/b.mp3", "a.mp3", "elsewhere/c.mp3"}));
}

TEST_F(MusicCard, ListingOrderIsThatOfQDir)
{
    // The names bring together case pairs, letters with unusual case mappings, punctuation between
    // the two ASCII alphabets and a character beyond the basic plane. A simple byte comparison or
    // ASCII lowering would order some of them differently.
    const char *const names[] = {
        "b.mp3",  "B.mp3",  "A.MP3",    "a.mp3",    "ς.mp3",   "σ.mp3", "Σ.mp3", "ſ.mp3",  "s.mp3",
        "t.mp3",  "ß.mp3",  "ss.mp3",   "İ.mp3",    "i.mp3",   "ı.mp3", "I.mp3", "K.mp3",  "k.mp3",
        "_a.mp3", "[a.mp3", "Z.mp3",    "z.mp3",    "Я.mp3",   "я.mp3", "x.Mp3", "10.mp3", "9.mp3",
        " a.mp3", "c.mP3",  "C.mp3",    "Ä.mp3",    "ä.mp3",   "é.mp3", "É.mp3", "e.mp3",  "𝒜.mp3",
        "ﬀ.mp3",  "ff.mp3", "Dir.ogg/", "dir.OGG/", "skip.txt"};
    // Every name goes both into the root and into Mixed, so the loose tracks and a folder's tracks
    // face the same set.
    for (const char *name : names) {
        add(QString::fromUtf8(name));
        add(QStringLiteral("Mixed/") + QString::fromUtf8(name));
    }
    // Folder names that are prefixes of others, next to loose tracks that sort
    // between them.
    for (const char *name : {"Ab/t.mp3", "Ab c/t.mp3", "Ab0/t.mp3", "Ab.mp3", "Ab!.mp3", "Ab~.mp3",
                             "Ab/~.mp3", "Ab c/!.mp3"})
        add(QString::fromLatin1(name));
    generate();

    const QStringList patterns = QString("*.mp3 *.ogg *.wav *.wma *.aac").split(' ');
    const QStringList byQDir =
        QDir(root + "/Mixed").entryList(patterns, QDir::Filters(7), QDir::SortFlags(0x10));
    // There are 41 names, and only skip.txt matches no pattern. The two folders ending in ".ogg"
    // count. The check also fails if the file system merges names that differ in case alone.
    ASSERT_EQ(byQDir.size(), 40);
    // Mixed comes last among the folders when case is ignored, so folderTracks still holds its
    // tracks after the run.
    EXPECT_EQ(work.folderTracks, byQDir);

    QStringList foldersByQDir = QDir(root).entryList(QDir::Dirs, QDir::SortFlags(0x10));
    // This listing includes the two special entries, which the generator does not report as music
    // folders.
    foldersByQDir.removeAll(".");
    foldersByQDir.removeAll("..");
    EXPECT_EQ(work.musicFolders, foldersByQDir);

    // All tracks in code-unit order, "/" between folder and track included.
    QStringList allByQDir = QDir(root).entryList(patterns, QDir::Filters(7), QDir::SortFlags(0x10));
    for (const QString &folder : std::as_const(foldersByQDir)) {
        for (const QString &track :
             QDir(root + '/' + folder).entryList(patterns, QDir::Filters(7), QDir::SortFlags(0x10)))
            allByQDir << folder + '/' + track;
    }
    // Sorting whole paths mixes loose tracks with folders: "Ab!.mp3", "Ab.mp3", "Ab/t.mp3",
    // "Ab0/t.mp3", since "!" is 0x21, "." 0x2E, "/" 0x2F and "0" 0x30. Sorting each folder by
    // itself and joining the results would get this wrong.
    allByQDir.sort(Qt::CaseSensitive);
    // Code-unit order is not byte order: "𝒜" starts with the unit 0xD835 and precedes "ﬀ"
    // (0xFB00), though its UTF-8 form starts with the higher byte.
    EXPECT_EQ(list(allTracksList), lines(allByQDir));
    EXPECT_EQ(work.trackCount, allByQDir.size());
}

// One music card and what the lists hold at each scan depth.
struct DeepTree
{
    // Shown in the failure trace to tell which tree a mismatch belongs to.
    const char *name;
    // Below the base folder: the music root is "music"; a path ending in "/" is a folder.
    std::vector<const char *> entries;
    std::vector<std::pair<const char *, const char *>> links; // link, target
    struct Lists
    {
        int depth;
        // Every list written, with its tracks as paths below the root.
        std::vector<std::pair<QString, std::vector<const char *>>> tracks;
    };
    // The depths are run one after another over the same tree and the same playlist folder.
    std::vector<Lists> byDepth;
};

// A sub-folder's list holds its own tracks, then each sub-folder's in listing order
// (case ignored), each followed by those below it; the all-tracks list keeps plain
// character-code order. At depth 1 the lists are those of a one-level scan.
const DeepTree deepTrees[] = {
    {"flat",
     {"music/a.mp3", "music/B.ogg", "music/notes.txt"},
     {},
     {{1, {{looseTracksList, {"B.ogg", "a.mp3"}}, {allTracksList, {"B.ogg", "a.mp3"}}}},
      {3, {{looseTracksList, {"B.ogg", "a.mp3"}}, {allTracksList, {"B.ogg", "a.mp3"}}}}}},
    {"artist/album",
     {"music/Artist/solo.mp3", "music/Artist/b Album/02.mp3", "music/Artist/b Album/01.mp3",
      "music/Artist/A Album/x.ogg", "music/Artist/A Album/CD1/c.mp3",
      "music/Artist/A Album/CD1/Bonus/four levels down.mp3", "music/Other/Album/t.wav"},
     {},
     {{1,
       {{looseTracksList, {}},
        {"Artist.m3u", {"Artist/solo.mp3"}},
        {"Other.m3u", {}},
        {allTracksList, {"Artist/solo.mp3"}}}},
      {3,
       {{looseTracksList, {}},
        {"Artist.m3u",
         {"Artist/solo.mp3", "Artist/A Album/x.ogg", "Artist/A Album/CD1/c.mp3",
          "Artist/b Album/01.mp3", "Artist/b Album/02.mp3"}},
        {"Other.m3u", {"Other/Album/t.wav"}},
        {allTracksList,
         {"Artist/A Album/CD1/c.mp3", "Artist/A Album/x.ogg", "Artist/b Album/01.mp3",
          "Artist/b Album/02.mp3", "Artist/solo.mp3", "Other/Album/t.wav"}}}}}},
    {"mixed",
     {"music/z.mp3", "music/A.mp3", "music/Rock/b.mp3", "music/Rock/a Live.mp3/inner.ogg",
      "music/Rock/B Sides/c.ogg", "music/Rock/.hidden/h.mp3", "music/Rock/B Sides/.h.mp3",
      "music/Rock/cover.jpg", "music/Rock/Live/notes.txt", "music/Jazz/",
      "music/Pop/Deep/Deeper/d.mp3"},
     {},
     {{1,
       {{looseTracksList, {"A.mp3", "z.mp3"}},
        {"Jazz.m3u", {}},
        {"Pop.m3u", {}},
        {"Rock.m3u", {"Rock/a Live.mp3", "Rock/b.mp3"}},
        {allTracksList, {"A.mp3", "Rock/a Live.mp3", "Rock/b.mp3", "z.mp3"}}}},
      {3,
       {{looseTracksList, {"A.mp3", "z.mp3"}},
        {"Jazz.m3u", {}},
        {"Pop.m3u", {"Pop/Deep/Deeper/d.mp3"}},
        {"Rock.m3u",
         {"Rock/a Live.mp3", "Rock/b.mp3", "Rock/a Live.mp3/inner.ogg", "Rock/B Sides/c.ogg"}},
        {allTracksList,
         {"A.mp3", "Pop/Deep/Deeper/d.mp3", "Rock/B Sides/c.ogg", "Rock/a Live.mp3",
          "Rock/a Live.mp3/inner.ogg", "Rock/b.mp3", "z.mp3"}}}}}},
    {"symlink loops",
     {"music/a.mp3", "music/Rock/b.mp3", "music/Rock/Live/c.mp3", "other/o.mp3",
      "other/inner/e.mp3", "third/t.mp3"},
     {
         {"music/Rock/back", ".."},             // the root, the folder's parent
         {"music/Rock/Live/loop", "../.."},     // the root, two up
         {"music/Rock/Live/self", "."},         // the folder itself
         {"music/Rock/Live/up.mp3", ".."},      // its parent, named like a track
         {"music/elsewhere", "../other/inner"}, // outside the root: followed
         {"other/inner/home", "../../music"},   // the root, on the way, not above
         {"other/inner/home.mp3", "../../music"},
         {"other/inner/jump", "../../third"}, // outside again: followed
         {"third/back", "../other"},          // above a folder on the way
     },
     {{1,
       {{looseTracksList, {"a.mp3"}},
        {"Rock.m3u", {"Rock/b.mp3"}},
        {"elsewhere.m3u", {"elsewhere/e.mp3", "elsewhere/home.mp3"}},
        {allTracksList, {"Rock/b.mp3", "a.mp3", "elsewhere/e.mp3", "elsewhere/home.mp3"}}}},
      {3,
       {{looseTracksList, {"a.mp3"}},
        {"Rock.m3u", {"Rock/b.mp3", "Rock/Live/c.mp3"}},
        {"elsewhere.m3u", {"elsewhere/e.mp3", "elsewhere/home.mp3", "elsewhere/jump/t.mp3"}},
        {allTracksList,
         {"Rock/Live/c.mp3", "Rock/b.mp3", "a.mp3", "elsewhere/e.mp3", "elsewhere/home.mp3",
          "elsewhere/jump/t.mp3"}}}}}},
};

TEST_F(MusicCard, DeeperScansTakeInEveryFolderUpToTheirDepth)
{
    for (const DeepTree &tree : deepTrees) {
        SCOPED_TRACE(tree.name);
        // Clears what SetUp or the previous tree left. Removing a folder that does not exist
        // counts as success, so the first round passes as well.
        for (const char *folder : {"music", "other", "third", "Playlist"}) {
            ASSERT_TRUE(QDir(base.filePath(folder)).removeRecursively());
        }
        ASSERT_TRUE(QDir().mkpath(root));
        ASSERT_TRUE(QDir().mkpath(lists));
        for (const char *entry : tree.entries) {
            const QString path = base.filePath(QString::fromUtf8(entry));
            ASSERT_TRUE(QDir().mkpath(path.endsWith('/') ? path : QFileInfo(path).path()));
            QFile file(path);
            // For a folder the first half is already true, so no attempt is made to open it as a
            // file.
            ASSERT_TRUE(path.endsWith('/') || file.open(QIODevice::WriteOnly)) << entry;
        }
        // Links come after the entries because the folder that holds a link must exist by then.
        for (const auto &[link, target] : tree.links)
            ASSERT_EQ(symlink(target, QFile::encodeName(base.filePath(link)).constData()), 0)
                << link;

        for (const DeepTree::Lists &expected : tree.byDepth) {
            SCOPED_TRACE(testing::Message() << "depth " << expected.depth);
            // The playlist folder is not emptied between depths. That works because each tree
            // expects the same list names at all its depths, and only the texts change.
            generatePlaylists(root, lists, work, expected.depth);
            QStringList names;
            for (const auto &[name, tracks] : expected.tracks) {
                names << name;
                QByteArray text;
                for (const char *track : tracks)
                    text += QFile::encodeName(root) + '/' + track + '\n';
                EXPECT_EQ(list(name), text) << name.toStdString();
            }
            // The loop above checks the expected lists one by one; this also rejects a list that
            // nobody expected.
            EXPECT_EQ(listNames(), sorted(names));
        }
    }
}

TEST_F(MusicCard, ScanDepthIsBoundedByItsMaximum)
{
    // Top holds a track at every level, one level further than the deepest scan.
    QString folder = QStringLiteral("Top/");
    add(folder + "at 1.mp3");
    for (int level = 2; level <= maxScanDepth + 1; ++level) {
        // The path grows by one folder per round, so level 3 adds "Top/L2/L3/at 3.mp3".
        folder += QStringLiteral("L%1/").arg(level);
        add(folder + QStringLiteral("at %1.mp3").arg(level));
    }
    // Values below one act as one and values above the maximum act as the maximum, so the track
    // one level too deep never shows up.
    const struct
    {
        int depth;
        int reached; // the deepest level whose track the list of Top holds
    } cases[] = {{0, 1},
                 {-2, 1},
                 {1, 1},
                 {2, 2},
                 {maxScanDepth, maxScanDepth},
                 {maxScanDepth + 1, maxScanDepth},
                 {1000, maxScanDepth}};
    for (const auto &c : cases) {
        generatePlaylists(root, lists, work, c.depth);
        QStringList expected = {"at 1.mp3"};
        QString below;
        // Builds paths relative to Top. For a reach of 3 they are "at 1.mp3", "L2/at 2.mp3" and
        // "L2/L3/at 3.mp3".
        for (int level = 2; level <= c.reached; ++level) {
            below += QStringLiteral("L%1/").arg(level);
            expected << below + QStringLiteral("at %1.mp3").arg(level);
        }
        // Top is the only music folder, so folderTracks is its complete list, with sub-folders
        // kept in the names.
        EXPECT_EQ(work.folderTracks, expected) << "depth " << c.depth;
    }
}

TEST(TrackTypes, PatternsMatchNamesInAnyLetterCase)
{
    const TrackPatterns patterns(
        {"*.flac", "*.mp3", "track??.*", "*.[ow]v"}); // a suffix, wildcards of other forms
    // "Track1.ogg" fails because the two "?" use up "1." and the pattern then wants a dot where
    // "o" stands. ".flac" passes because "*" may match nothing.
    const struct
    {
        const char *name;
        bool track;
    } cases[] = {
        {"a.flac", true}, {"A.FLAC", true}, {"a.flac.txt", false}, {".flac", true},
        {"flac", false},  {"b.Mp3", true},  {"track01.ogg", true}, {"Track1.ogg", false},
        {"x.wv", true},   {"x.ov", true},   {"x.av", false},       {"notes.txt", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(patterns.matches(c.name, std::strlen(c.name)), c.track) << c.name;
}

// The desktop's scan: every track type, every album a list of its own, beside
// lists that are byte for byte those of the same scan without album lists.
class AlbumLists : public MusicCard
{
protected:
    // The base class is built first, so lists already has its value here.
    QString albums = albumListsFolder(lists);

    void SetUp() override
    {
        MusicCard::SetUp();
        // X/Y and "X - Y" are chosen to ask for the same album list name, the numbered tracks to
        // tell number order from text order, and the last track lies four folders deep, one past
        // the scan.
        for (const char *track :
             {"loose.opus", "Artist/solo.mp3", "Artist/Album A/2 b.flac", "Artist/Album A/10 a.mp3",
              "Artist/Album A/1 c.m4a", "Artist/Album A/notes.txt", "Artist/Album A/CD2/x.opus",
              "Artist/X/Y/t.mp3", "Artist/X - Y/t.mp3", "Artist/Empty/", "Other/Album/t.oga",
              "Other/Album/Deep1/Deep2/too deep.mp3"})
            add(QString::fromUtf8(track));
    }

    LibraryScan desktopScan(bool withAlbums) const
    {
        // Without album lists albumListDir keeps its default, which makes the run write the
        // ordinary lists only.
        LibraryScan scan;
        scan.depth = 3;
        scan.trackTypes = QStringList{"*.mp3", "*.flac", "*.opus", "*.oga", "*.m4a"};
        if (withAlbums)
            scan.albumListDir = albums;
        return scan;
    }

    QStringList albumFiles(const QString &folder) const
    {
        return QDir(albums + '/' + folder)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QByteArray albumList(const QString &folder, const QString &name) const
    {
        QFile file(albums + '/' + folder + '/' + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }

    // Every list in the playlist folder with its text.
    QMap<QString, QByteArray> specifiedLists() const
    {
        QMap<QString, QByteArray> texts;
        for (const QString &name : listNames())
            texts.insert(name, list(name));
        return texts;
    }
};

TEST_F(AlbumLists, EveryAlbumGetsAListInTrackOrderBesideTheSpecifiedLists)
{
    generatePlaylists(root, lists, work, desktopScan(false));
    // The reference for the second run: turning album lists on may not change a single byte of the
    // ordinary lists.
    const QMap<QString, QByteArray> withoutAlbums = specifiedLists();
    EXPECT_FALSE(QFileInfo::exists(albums));
    // Within a folder the ordinary list goes by plain text, so "10 a" comes before "2 b". The
    // album list further down counts instead: 1, 2, 10.
    EXPECT_EQ(list("Artist.m3u"),
              lines({"Artist/solo.mp3", "Artist/Album A/1 c.m4a", "Artist/Album A/10 a.mp3",
                     "Artist/Album A/2 b.flac", "Artist/Album A/CD2/x.opus", "Artist/X/Y/t.mp3",
                     "Artist/X - Y/t.mp3"}));
    EXPECT_EQ(list(looseTracksList), lines({"loose.opus"}));

    generatePlaylists(root, lists, work, desktopScan(true));
    EXPECT_EQ(specifiedLists(), withoutAlbums);
    EXPECT_EQ(QDir(albums).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"Artist", "Other"}));
    // An album's list is named by its path below the artist, with " - " for each slash. Artist
    // itself, the empty folder and X, which holds no track directly, get none.
    EXPECT_EQ(albumFiles("Artist"),
              QStringList({"Album A - CD2.m3u", "Album A.m3u", "X - Y (2).m3u", "X - Y.m3u"}));
    EXPECT_EQ(
        albumList("Artist", "Album A.m3u"),
        lines({"Artist/Album A/1 c.m4a", "Artist/Album A/2 b.flac", "Artist/Album A/10 a.mp3"}));
    EXPECT_EQ(albumList("Artist", "Album A - CD2.m3u"), lines({"Artist/Album A/CD2/x.opus"}));
    // "X/Y" comes first in listing order; the folder named "X - Y" gets the number.
    EXPECT_EQ(albumList("Artist", "X - Y.m3u"), lines({"Artist/X/Y/t.mp3"}));
    EXPECT_EQ(albumList("Artist", "X - Y (2).m3u"), lines({"Artist/X - Y/t.mp3"}));
    EXPECT_EQ(albumFiles("Other"), QStringList({"Album.m3u"})) << "beyond the depth: no list";
}

TEST_F(AlbumLists, ListsOfAlbumsGoneSinceAreRemovedAndNothingElse)
{
    generatePlaylists(root, lists, work, desktopScan(true));
    ASSERT_TRUE(QDir(root + "/Artist/Album A/CD2").removeRecursively());
    ASSERT_TRUE(QDir(root + "/Other").removeRecursively());
    // What the user put there stays.
    {
        // The inner block ends the file's life before the next run, so it is closed by then.
        QFile mine(albums + "/Artist/mine.txt");
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    }
    // The link has the suffix of a list but is no regular file, so the clearing of old album lists
    // must pass it by.
    ASSERT_EQ(symlink("/dev/null", QFile::encodeName(albums + "/Artist/link.m3u").constData()), 0);

    generatePlaylists(root, lists, work, desktopScan(true));
    // The list of the removed CD2 is gone, while the lists of remaining albums keep their names,
    // the numbered one included.
    EXPECT_EQ(albumFiles("Artist"),
              QStringList({"Album A.m3u", "X - Y (2).m3u", "X - Y.m3u", "link.m3u", "mine.txt"}));
    // A folder that loses its last album list is removed as well; Artist still has content and
    // stays.
    EXPECT_FALSE(QFileInfo::exists(albums + "/Other"));
    // The specified lists of removed folders stay, as ever.
    EXPECT_EQ(list("Other.m3u"), lines({"Other/Album/t.oga"}));
}

TEST_F(AlbumLists, NoPlaylistFolderNoAlbumLists)
{
    ASSERT_TRUE(QDir(lists).removeRecursively());
    generatePlaylists(root, lists, work, desktopScan(true));
    // Album lists depend on the playlist folder: when it is absent, their own folder is not
    // created either.
    EXPECT_FALSE(QFileInfo::exists(albums));
    EXPECT_FALSE(QFileInfo::exists(lists));
}

TEST_F(MusicCard, ScanReachTellsTheLevelsThatHoldTracks)
{
    const QStringList phone = phoneTrackTypes();
    // -1 means that no matching track was found; an empty root and a missing one give the same
    // answer.
    EXPECT_EQ(scanReach(root, phone).shallowest, -1);
    EXPECT_EQ(scanReach(root + "/missing", phone).deepest, -1);
    add("A/B/C/deep.mp3");
    add("A/B/lossless.flac");
    add("Z/notes.txt");
    const ScanReach reach = scanReach(root, phone);
    // The level counts the folders between the root and the track: A, B and C make 3. The FLAC
    // file at level 2 is not among the phone's types and does not count.
    EXPECT_EQ(reach.shallowest, 3);
    EXPECT_EQ(reach.deepest, 3);
    const ScanReach withFlac = scanReach(root, {"*.mp3", "*.flac"});
    EXPECT_EQ(withFlac.shallowest, 2);
    EXPECT_EQ(withFlac.deepest, 3);
    add("top.wav");
    // A track lying directly in the root is at level 0.
    EXPECT_EQ(scanReach(root, phone).shallowest, 0);
    // A loop is walked once, and the walk ends at the deepest scan.
    ASSERT_EQ(symlink("..", QFile::encodeName(root + "/A/B/C/up").constData()), 0);
    QString folder = "Long/";
    for (int level = 2; level <= maxScanDepth + 2; ++level)
        folder += QStringLiteral("L%1/").arg(level);
    add(folder + "past the end.mp3");
    // The track under Long lies beyond the deepest scan and the new link leads back to a folder
    // above it, so neither may raise the result.
    EXPECT_EQ(scanReach(root, phone).deepest, 3);
}

TEST_F(MusicCard, NoTracksAdviceNamesTheKeyThatReachesFurther)
{
    // Each case leaves another reason for finding nothing: tracks too deep, tracks of other types,
    // or no tracks at all. For the first, the advice names the deeper of the two levels, 3, so
    // that both tracks come within reach.
    const struct
    {
        const char *name;
        std::vector<const char *> entries;
        const char *advice;
    } cases[] = {
        {"deeper",
         {"A/B/C/t.mp3", "A/B/u.mp3"},
         "tracks lie 3 levels deep: set [Tovel] ScanDepth=3 in cfg"},
        {"other types", {"A/t.flac", "b.opus"}, "add their patterns to [Tovel] TrackTypes in cfg"},
        {"nothing", {"A/notes.txt"}, "no file there is named like a track within 8 levels"},
    };
    for (const auto &c : cases) {
        // The root is emptied for each case, since files left from an earlier one would change the
        // advice.
        ASSERT_TRUE(QDir(root).removeRecursively() && QDir().mkpath(root));
        for (const char *entry : c.entries)
            add(QString::fromUtf8(entry));
        // The default scan goes one level deep with the phone's track types, which the opening
        // words of the advice repeat.
        const QString advice = noTracksAdvice(root, LibraryScan{}, "cfg");
        EXPECT_TRUE(advice.startsWith("no track within reach: " + root +
                                      " scanned 1 level deep for *.mp3 *.ogg *.wav *.wma *.aac; "))
            << c.name << ": " << advice.toStdString();
        EXPECT_TRUE(advice.contains(c.advice)) << c.name << ": " << advice.toStdString();
    }
    EXPECT_TRUE(noTracksAdvice(root + "/gone", LibraryScan{}, "cfg").contains("not there"));
}

TEST(MusicRoot, ComesFromTheEnvironmentWhenSetAndNotEmpty)
{
    const QByteArray saved = qgetenv("TOVEL_MUSIC_DIR");
    // Needed beside the saved text, because an empty value alone does not tell a variable that was
    // empty from one that was not set.
    const bool wasSet = qEnvironmentVariableIsSet("TOVEL_MUSIC_DIR");
    qunsetenv("TOVEL_MUSIC_DIR");
    EXPECT_EQ(musicRoot(), "/mmc/mmca1/MyMusic");
    // An empty value counts as not set and gives the built-in root.
    qputenv("TOVEL_MUSIC_DIR", "");
    EXPECT_EQ(musicRoot(), "/mmc/mmca1/MyMusic");
    qputenv("TOVEL_MUSIC_DIR", "/home/me/Музыка");
    EXPECT_EQ(musicRoot(), QString::fromUtf8("/home/me/Музыка"));
    // The environment belongs to the whole process, so it is put back for the tests that follow.
    // The checks above are all EXPECTs, which do not leave the function early.
    if (wasSet)
        qputenv("TOVEL_MUSIC_DIR", saved);
    else
        qunsetenv("TOVEL_MUSIC_DIR");
}

} // namespace
