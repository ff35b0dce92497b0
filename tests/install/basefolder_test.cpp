// Setting up a base folder for a tovel started outside one: the config it writes or
// keeps, the skin it copies or leaves, the player folder it puts first on PATH, and
// the whole set-up as the process sees it (working directory, music folder, PATH).
#include "basefolder.h"
#include "playerconfig.h"
#include "tovelsettings.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

// Runs the base folder set-up on temporary trees and compares the files it leaves byte for byte.
// One fixture makes a folder of two shipped skins and a path for a base folder that does not exist
// yet; the config and skin tests call `prepareBaseFolder` on it directly. A second fixture builds
// on the first, moves the skins into an installed layout and runs `setUpBaseFolder`, which changes
// the working directory and the environment, so it saves and restores both. The choice of player
// folder is tested apart, in a temporary folder of its own.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// The marker keeps a file that cannot be opened apart from an empty one, which also reads as no
// bytes.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every file of a flat folder, name and contents.
QMap<QString, QByteArray> folderContents(const QString &dir)
{
    // The map is ordered by name, so two folders compare equal whatever order their listings come
    // in.
    QMap<QString, QByteArray> contents;
    for (const QString &name : QDir(dir).entryList(QDir::Files | QDir::Hidden))
        contents.insert(name, readFile(dir + "/" + name));
    return contents;
}

class BaseFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // half-made tree.
        ASSERT_TRUE(root.isValid());
        // Only the path is set; the folder is left for the code under test to make.
        base = root.path() + "/base";
        skins = root.path() + "/shipped/skins";
        // Two shipped skins, told apart by their bytes.
        for (const char *skin : {"default", "Blue"}) {
            ASSERT_TRUE(writeFile(skins + "/" + skin + "/skin.ini",
                                  QByteArray("[Positions]\n; ") + skin + "\n"));
            ASSERT_TRUE(writeFile(skins + "/" + skin + "/bg_play.png", QByteArray(skin) + " bg"));
        }
    }

    QString config() const { return base + "/.xmms/config"; }
    QString installedSkin(const QString &name) const { return base + "/.xmms/Skins/" + name; }

    QTemporaryDir root;
    QString base, skins;
};

struct ConfigCase
{
    const char *name;
    // Not the same as "", which writes an empty config file.
    const char *before; // nullptr: no config file
    const char *after;
    const char *skin; // the name the config then gives
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const ConfigCase &c, std::ostream *os)
{
    *os << c.name;
}

class ConfigNaming : public BaseFolderTest, public ::testing::WithParamInterface<ConfigCase>
{
};

// A config that names a skin is the user's and stays byte for byte; one that names
// none gets the default skin's group added after what it holds, once.
TEST_P(ConfigNaming, NamesTheDefaultSkinOnlyWhenNoneIsChosen)
{
    const ConfigCase &c = GetParam();
    // Without a config even the base folder is absent at the first start.
    if (c.before) {
        ASSERT_TRUE(writeFile(config(), c.before));
    }

    QString error;
    // The second start reads the config the first one left, so a group added twice would show as a
    // longer file.
    for (int start = 1; start <= 2; ++start) {
        ASSERT_TRUE(prepareBaseFolder(base, skins, &error)) << error.toStdString();
        EXPECT_EQ(readFile(config()).toStdString(), c.after) << "start " << start;
    }
    // For "EmptySkinName" the file holds two CurrentSkin lines, and the empty first one must not
    // hide the added one.
    EXPECT_EQ(readSkinName(config()), c.skin);
    EXPECT_TRUE(QFileInfo(base + "/.xmms/Playlist").isDir());
}

// The whole file when nothing stood in it before. After existing text a blank line comes first, as
// in the "OtherGroupsOnly" case.
const char defaultGroup[] = "[Winskin]\nCurrentSkin=default\n";

// "SkinChosen" shows that lower-case names and spaces around "=" still count as a choice, and
// "UnshippedSkinChosen" that a name absent from the shipped skins is not replaced by the default.
INSTANTIATE_TEST_SUITE_P(
    Configs, ConfigNaming,
    ::testing::Values(ConfigCase{"NoFile", nullptr, defaultGroup, "default"},
                      ConfigCase{"EmptyFile", "", defaultGroup, "default"},
                      ConfigCase{"OtherGroupsOnly", "[Tovel]\nScanDepth=2\n",
                                 "[Tovel]\nScanDepth=2\n\n[Winskin]\nCurrentSkin=default\n",
                                 "default"},
                      ConfigCase{"EmptySkinName", "[Winskin]\nCurrentSkin=\n",
                                 "[Winskin]\nCurrentSkin=\n\n[Winskin]\nCurrentSkin=default\n",
                                 "default"},
                      ConfigCase{"SkinChosen", "; mine\n[winskin]\ncurrentskin = Blue\n",
                                 "; mine\n[winskin]\ncurrentskin = Blue\n", "Blue"},
                      ConfigCase{"UnshippedSkinChosen", "[Winskin]\nCurrentSkin=set1/Mine\n",
                                 "[Winskin]\nCurrentSkin=set1/Mine\n", "set1/Mine"}),
    [](const ::testing::TestParamInfo<ConfigCase> &info) { return std::string(info.param.name); });

TEST_F(BaseFolderTest, AMissingShippedSkinIsCopiedWhole)
{
    for (const char *skin : {"default", "Blue"}) {
        SCOPED_TRACE(skin);
        // Start each round from nothing; otherwise "default" from the first round would still be
        // listed beside "Blue" in the second.
        QDir(base).removeRecursively();
        ASSERT_TRUE(writeFile(config(), QByteArray("[Winskin]\nCurrentSkin=") + skin + "\n"));
        QString error;
        ASSERT_TRUE(prepareBaseFolder(base, skins, &error)) << error.toStdString();
        EXPECT_EQ(folderContents(installedSkin(skin)), folderContents(skins + "/" + skin));
        // Only the skin the config names is copied, not the other shipped one.
        EXPECT_EQ(QDir(base + "/.xmms/Skins").entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                  QStringList{skin});
    }
}

TEST_F(BaseFolderTest, ASkinAlreadyThereIsLeftAsTheUserMadeIt)
{
    // The user's copy has no bg_play.png, so the comparison catches a picture filled in from the
    // shipped skin as well as an overwritten skin.ini.
    ASSERT_TRUE(writeFile(installedSkin("default") + "/skin.ini", "[Positions]\n; changed\n"));
    const auto before = folderContents(installedSkin("default"));

    QString error;
    ASSERT_TRUE(prepareBaseFolder(base, skins, &error)) << error.toStdString();
    EXPECT_EQ(folderContents(installedSkin("default")), before);
}

// A skin that cannot be found is not a failure: the call succeeds, the config keeps its choice,
// and not even an empty Skins folder is made.
TEST_F(BaseFolderTest, ASkinThatIsNotShippedStaysMissing)
{
    ASSERT_TRUE(writeFile(config(), "[Winskin]\nCurrentSkin=set1/Mine\n"));
    QString error;
    ASSERT_TRUE(prepareBaseFolder(base, skins, &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(base + "/.xmms/Skins"));
}

TEST_F(BaseFolderTest, ABaseFolderThatCannotBeMadeIsReported)
{
    // A plain file at the base path means no folder can be made there or below it, and the error
    // text must name that path.
    ASSERT_TRUE(writeFile(base, "a file where the folder should be"));
    QString error;
    EXPECT_FALSE(prepareBaseFolder(base, skins, &error));
    EXPECT_TRUE(error.contains(base)) << error.toStdString();
}

// Which folder's "xmms" tovel starts.
struct PlayerCase
{
    const char *name;
    // The first two say which folder holds an "xmms"; settingUp is passed on to `playerFolder` as
    // it is.
    bool inPrivate, inOwn, settingUp;
    enum { Private, Own, None } expected;
};

void PrintTo(const PlayerCase &c, std::ostream *os)
{
    *os << c.name;
}

class PlayerFolder : public ::testing::Test, public ::testing::WithParamInterface<PlayerCase>
{
};

TEST_P(PlayerFolder, PrefersThePrivateFolderAndTovelsOwnOnlyWhenSettingUp)
{
    const PlayerCase &c = GetParam();
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const InstalledFiles files{root.path() + "/skins", root.path() + "/private",
                               root.path() + "/bin"};
    // Both folders are made in each case, so the answer depends on the "xmms" inside and not on
    // whether the folder exists.
    for (const auto &[holds, dir] :
         {std::pair(c.inPrivate, files.privateBinDir), std::pair(c.inOwn, files.ownBinDir)}) {
        ASSERT_TRUE(QDir().mkpath(dir));
        if (holds) {
            ASSERT_TRUE(writeFile(dir + "/xmms", "#!/bin/sh\n"));
            ASSERT_TRUE(QFile::setPermissions(dir + "/xmms", QFile::ReadOwner | QFile::ExeOwner));
        }
    }
    // None expects a null string, which QString treats as equal to an empty one.
    const QString expected = c.expected == PlayerCase::Private ? files.privateBinDir
                             : c.expected == PlayerCase::Own   ? files.ownBinDir
                                                               : QString();
    EXPECT_EQ(playerFolder(files, c.settingUp), expected);
}

// The two "BuildTree" cases have the same files and differ only in settingUp, which alone turns
// the answer from tovel's own folder to none.
INSTANTIATE_TEST_SUITE_P(
    Folders, PlayerFolder,
    ::testing::Values(
        PlayerCase{"InstalledInAPreparedFolder", true, true, false, PlayerCase::Private},
        PlayerCase{"InstalledSettingUp", true, true, true, PlayerCase::Private},
        PlayerCase{"BuildTreeSettingUp", false, true, true, PlayerCase::Own},
        PlayerCase{"BuildTreeInAPreparedFolder", false, true, false, PlayerCase::None},
        PlayerCase{"NoPlayerAnywhere", false, false, true, PlayerCase::None}),
    [](const ::testing::TestParamInfo<PlayerCase> &info) { return std::string(info.param.name); });

// The whole set-up in this process: it changes the working directory and the
// environment, so each test puts them back.
class SetUpInProcess : public BaseFolderTest
{
protected:
    void SetUp() override
    {
        // Must come first: it makes the temporary root's contents and the skins that are moved
        // below.
        BaseFolderTest::SetUp();
        savedDir = QDir::currentPath();
        // qgetenv gives a null array for an unset variable and an empty one for a variable set to
        // nothing; TearDown relies on that difference.
        for (const char *name : variables)
            saved.insert(name, qgetenv(name));

        home = root.path() + "/home";
        start = root.path() + "/start";
        ASSERT_TRUE(QDir().mkpath(home) && QDir().mkpath(start));
        qputenv("HOME", QFile::encodeName(home));
        qputenv("PATH", "/usr/bin:/bin");
        // Values from the caller's environment would otherwise steer the set-up away from the
        // temporary home.
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "TOVEL_MUSIC_DIR"})
            qunsetenv(name);

        // An installed layout below a prefix, with the player in its private folder.
        binDir = root.path() + "/prefix/bin";
        files = installedFiles(binDir);
        // Only the parent of the skins folder is made, because the rename needs its target to be
        // absent.
        ASSERT_TRUE(QDir().mkpath(binDir) && QDir().mkpath(QFileInfo(files.skinsDir).path()));
        // From here on `skins` names a folder that is gone; the tests read the shipped skins
        // through `files.skinsDir`.
        ASSERT_TRUE(QDir().rename(skins, files.skinsDir));
        ASSERT_TRUE(writeFile(files.privateBinDir + "/xmms", "#!/bin/sh\n"));
        ASSERT_TRUE(QFile::setPermissions(files.privateBinDir + "/xmms",
                                          QFile::ReadOwner | QFile::ExeOwner));
    }

    void TearDown() override
    {
        setBaseFolderKind(BaseFolderKind::Prepared);
        QDir::setCurrent(savedDir);
        for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
            if (it.value().isNull())
                qunsetenv(it.key().constData());
            else
                qputenv(it.key().constData(), it.value());
        }
    }

    // Enters `dir` and sets up from there; if the folder cannot be entered, the set-up is not run
    // and the result is false. An error text fails the test even when the call reports success.
    bool setUpFrom(const QString &dir)
    {
        QString error;
        const bool done = QDir::setCurrent(dir) && setUpBaseFolder(binDir, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return done;
    }

    // The variables saved and restored around each test. One that a test changes but that is not
    // listed would leak into the tests after it.
    static constexpr const char *variables[] = {"HOME", "PATH", "XDG_DATA_HOME", "XDG_CONFIG_HOME",
                                                "TOVEL_MUSIC_DIR"};
    QMap<QByteArray, QByteArray> saved;
    QString savedDir, home, start, binDir;
    InstalledFiles files;
};

TEST_F(SetUpInProcess, ElsewhereTheDesktopBaseFolderIsSetUpAndEntered)
{
    ASSERT_TRUE(writeFile(home + "/.config/user-dirs.dirs",
                          "# written by xdg-user-dirs-update\nXDG_MUSIC_DIR=\"$HOME/Tunes\"\n"));
    ASSERT_TRUE(setUpFrom(start));

    const QString desktopBase = home + "/.local/share/tovel";
    EXPECT_EQ(QDir::currentPath(), desktopBase);
    // The skin's group, then every [Tovel] key with its desktop default, which the
    // process then reads for keys that are missing.
    const QByteArray config = readFile(desktopBase + "/.xmms/config");
    EXPECT_TRUE(config.startsWith(QByteArray(defaultGroup) + "\n[Tovel]\n")) << config.data();
    EXPECT_TRUE(config.contains("\nScanDepth=8\n") && config.contains("\nLists=albums\n"))
        << config.data();
    EXPECT_EQ(baseFolderKind(), BaseFolderKind::Owned);
    EXPECT_EQ(folderContents(desktopBase + "/.xmms/Skins/default"),
              folderContents(files.skinsDir + "/default"));
    EXPECT_TRUE(QFileInfo(desktopBase + "/.xmms/Playlist").isDir());
    EXPECT_EQ(qEnvironmentVariable("TOVEL_MUSIC_DIR"), home + "/Tunes");
    EXPECT_EQ(qEnvironmentVariable("PATH"), files.privateBinDir + ":/usr/bin:/bin");
    EXPECT_TRUE(QDir(start).isEmpty());
}

TEST_F(SetUpInProcess, ASecondStartKeepsWhatTheUserChanged)
{
    ASSERT_TRUE(setUpFrom(start));
    const QString config = home + "/.local/share/tovel/.xmms/config";
    QByteArray edited = readFile(config);
    edited.replace("ScanDepth=8", "ScanDepth=3");
    edited.replace("\nLists=albums\n", "\n");
    ASSERT_TRUE(writeFile(config, edited));
    ASSERT_TRUE(setUpFrom(start));
    const QByteArray again = readFile(config);
    EXPECT_TRUE(again.contains("\nScanDepth=3\n")) << again.data();
    EXPECT_FALSE(again.contains("ScanDepth=8")) << again.data();
    EXPECT_TRUE(again.endsWith("\nLists=albums\n")) << "a removed key is written again";
    EXPECT_EQ(readScanDepth(config), 3);
}

// The variable replaces ~/.local/share, so the base folder is "tovel" directly below it. With no
// user-dirs.dirs in this home, the music folder is Music below the home, which the test never
// creates.
TEST_F(SetUpInProcess, XdgDataHomeHoldsTheBaseFolderAndMusicFallsBackToTheHomeMusicFolder)
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.path() + "/data"));
    ASSERT_TRUE(setUpFrom(start));
    EXPECT_EQ(QDir::currentPath(), root.path() + "/data/tovel");
    EXPECT_EQ(qEnvironmentVariable("TOVEL_MUSIC_DIR"), home + "/Music");
}

TEST_F(SetUpInProcess, AMusicFolderGivenIsKept)
{
    qputenv("TOVEL_MUSIC_DIR", "/srv/music");
    ASSERT_TRUE(setUpFrom(start));
    EXPECT_EQ(qEnvironmentVariable("TOVEL_MUSIC_DIR"), "/srv/music");
}

// A launcher's folder is used as it is: nothing is written there or in the
// desktop base folder, and the music folder stays the launcher's; only the
// installed player goes first on PATH.
TEST_F(SetUpInProcess, APreparedFolderIsUsedAsItIs)
{
    const QString prepared = root.path() + "/phone";
    ASSERT_TRUE(QDir().mkpath(prepared + "/.xmms/Playlist"));
    ASSERT_TRUE(writeFile(prepared + "/" + preparedBaseMarker, ""));
    ASSERT_TRUE(setUpFrom(prepared));

    EXPECT_EQ(QDir::currentPath(), prepared);
    EXPECT_EQ(QDir(prepared + "/.xmms").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{"Playlist", "tovel-base"}));
    EXPECT_TRUE(QDir(prepared + "/.xmms/Playlist").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home + "/.local"));
    EXPECT_EQ(baseFolderKind(), BaseFolderKind::Prepared);
    EXPECT_TRUE(qEnvironmentVariableIsEmpty("TOVEL_MUSIC_DIR"));
    EXPECT_EQ(qEnvironmentVariable("PATH"), files.privateBinDir + ":/usr/bin:/bin");
}

// tovel-player started by hand in a home folder keeps its state in ~/.xmms; that
// folder holds nothing the front end reads, so the desktop base folder is used.
TEST_F(SetUpInProcess, APlayersOwnSavedStateDoesNotMakeAPreparedFolder)
{
    // The .xmms folder exists but has no Playlist in it, unlike the prepared folder above, so its
    // presence alone must not decide.
    ASSERT_TRUE(QDir().mkpath(start + "/.xmms"));
    ASSERT_TRUE(writeFile(start + "/.xmms/tovel-player.m3u", "/music/a.mp3\n"));
    ASSERT_TRUE(setUpFrom(start));
    EXPECT_EQ(QDir::currentPath(), home + "/.local/share/tovel");
}

// Everything below `dir`: each entry's kind, size, modification time and contents.
QStringList snapshot(const QString &dir)
{
    QStringList entries;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString modified = QString::number(info.lastModified().toMSecsSinceEpoch());
        entries << QDir(dir).relativeFilePath(path) + (info.isDir() ? " dir " : " file ") +
                       QString::number(info.size()) + " " + modified + " " +
                       QString::fromLatin1(readFile(path).toHex());
    }
    entries.sort();
    return entries;
}

// Another program's ~/.xmms holds a config, skins and lists as a prepared folder
// would: the menu's start in that home neither takes it nor touches it.
TEST_F(SetUpInProcess, AnotherProgramsOldXmmsFolderIsNeitherUsedNorChanged)
{
    for (const char *file :
         {"config", "Skins/Winamp/main.bmp", "Playlist/old.m3u", "xmms.m3u", "menurc"})
        ASSERT_TRUE(writeFile(home + "/.xmms/" + file, QByteArray("old ") + file + "\n"));
    ASSERT_TRUE(writeFile(home + "/.xmms/config", "[xmms]\nskin=/usr/share/xmms/Skins/x\n"));
    // An old folder's times, so a rewrite with the same bytes still shows.
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1000000000, Qt::UTC);
    QDirIterator it(home + "/.xmms", QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite) &&
                    file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    const QStringList before = snapshot(home);

    ASSERT_TRUE(setUpFrom(home));
    EXPECT_EQ(QDir::currentPath(), home + "/.local/share/tovel");
    EXPECT_EQ(readSkinName(home + "/.local/share/tovel/.xmms/config"), "default");
    const QStringList after = snapshot(home).filter(QRegularExpression("^\\.xmms"));
    EXPECT_EQ(after, before) << qPrintable(after.join('\n'));
}

// A file size limit below the config's size stands for a full disk: the set-up
// fails naming the config, and leaves no empty config or half skin behind.
TEST_F(SetUpInProcess, AFullDiskFailsTheSetUpAndLeavesNoHalfWrittenFiles)
{
    struct rlimit previous;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    struct rlimit tiny = previous;
    tiny.rlim_cur = 8;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    QString error;
    const bool done = QDir::setCurrent(start) && setUpBaseFolder(binDir, &error);
    setrlimit(RLIMIT_FSIZE, &previous);

    EXPECT_FALSE(done);
    const QString desktopBase = home + "/.local/share/tovel";
    EXPECT_TRUE(error.contains(desktopBase + "/.xmms/config")) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(desktopBase + "/.xmms/config"));
    EXPECT_FALSE(QFileInfo::exists(desktopBase + "/.xmms/Skins"));

    // With room again the next start sets the folder up whole.
    ASSERT_TRUE(setUpFrom(start));
    EXPECT_TRUE(readFile(desktopBase + "/.xmms/config").startsWith(defaultGroup));
    EXPECT_EQ(folderContents(desktopBase + "/.xmms/Skins/default"),
              folderContents(files.skinsDir + "/default"));
}

// A limit that lets the skin's name and the skin through but not the settings'
// lines leaves the config as it was before them, not cut short.
TEST_F(SetUpInProcess, SettingsThatCannotBeWrittenLeaveTheConfigWhole)
{
    struct rlimit previous;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    struct rlimit limited = previous;
    limited.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    QString error;
    const bool done = QDir::setCurrent(start) && setUpBaseFolder(binDir, &error);
    setrlimit(RLIMIT_FSIZE, &previous);

    EXPECT_FALSE(done);
    const QString config = home + "/.local/share/tovel/.xmms/config";
    EXPECT_TRUE(error.contains(config)) << error.toStdString();
    EXPECT_EQ(readFile(config), defaultGroup);
}

// The skin is copied whole or not at all: a limit that lets the config through
// but not the skin's pictures leaves no skin folder to pass for a whole one.
TEST_F(SetUpInProcess, ASkinCopyCutShortLeavesNoSkinFolder)
{
    ASSERT_TRUE(writeFile(files.skinsDir + "/default/bg_play.png", QByteArray(4096, 'p')));
    struct rlimit previous;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
    struct rlimit limited = previous;
    limited.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    QString error;
    const bool done = QDir::setCurrent(start) && setUpBaseFolder(binDir, &error);
    setrlimit(RLIMIT_FSIZE, &previous);

    EXPECT_FALSE(done);
    EXPECT_TRUE(error.contains("bg_play.png")) << error.toStdString();
    const QString skins = home + "/.local/share/tovel/.xmms/Skins";
    EXPECT_EQ(QDir(skins).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

TEST_F(SetUpInProcess, AFileNamedXmmsDoesNotMakeAPreparedFolder)
{
    // An empty plain file with the right name: a check that only asks whether the path exists
    // would take this folder as prepared.
    ASSERT_TRUE(writeFile(start + "/.xmms", ""));
    ASSERT_TRUE(setUpFrom(start));
    EXPECT_EQ(QDir::currentPath(), home + "/.local/share/tovel");
}

} // namespace
