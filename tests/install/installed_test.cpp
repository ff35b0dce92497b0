// What `cmake --install` puts below a prefix, and that install at work: the files
// and the private "xmms" link, the desktop entry, the software centres' metadata
// and the man pages, a first start of the installed tovel by a desktop user who has
// prepared nothing, and the Debian package holding the same files and passing
// lintian.
#include "processes.h"
#include "sessionbus.h"
#include "skinview.h"
#include "testmain.h"
#include "xdisplay.h"
#include "xmmsctrl.h"

#include <glib.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <csignal>
#include <gtest/gtest.h>
#include <iostream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString scratchDir; // this process's own, below its TMPDIR

const QString prefix = QStringLiteral(TOVEL_INSTALL_PREFIX);
const char *const programNames[] = {"tovel", "tovel-player", "tovel-send", "tovel-skin",
                                    "tovel-ctl"};
const QStringList programs(std::cbegin(programNames), std::cend(programNames));

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Files and links below `dir`, as paths relative to it; folders are left out.
QSet<QString> filesBelow(const QString &dir)
{
    QSet<QString> found;
    QDirIterator it(dir, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.insert(QDir(dir).relativeFilePath(it.next()));
    return found;
}

QString sorted(const QSet<QString> &paths)
{
    QStringList list(paths.cbegin(), paths.cend());
    list.sort();
    return list.join('\n');
}

// The skins that ship, each installed whole.
const QStringList shippedSkins = {"default", "cover"};

QStringList sourceSkinFiles(const QString &skin)
{
    return QDir(TOVEL_SOURCE_DIR "/skins/" + skin).entryList(QDir::Files);
}

// Everything the install should hold, and nothing else.
QSet<QString> expectedFiles()
{
    QSet<QString> files;
    for (const QString &program : programs) {
        files.insert("bin/" + program);
        files.insert("share/man/man1/" + program + ".1.gz");
    }
    files.insert("share/man/man5/tovel-skin.5.gz");
    files.insert("lib/tovel/bin/xmms");
    for (const QString &skin : shippedSkins)
        for (const QString &file : sourceSkinFiles(skin))
            files.insert("share/tovel/skins/" + skin + "/" + file);
    files.insert("share/applications/tovel.desktop");
    files.insert("share/icons/hicolor/scalable/apps/tovel.svg");
    files.insert("share/metainfo/" TOVEL_METAINFO);
    files.insert("share/doc/tovel/copyright");
    files.insert("share/doc/tovel/changelog.gz");
    files.insert("lib/systemd/system/tovel@.service");
    for (const QString &ts :
         QDir(TOVEL_SOURCE_DIR "/translations").entryList({"*.ts"}, QDir::Files))
        files.insert("share/tovel/translations/" + ts.chopped(3) + ".qm");
    return files;
}

bool toolsPresent(std::initializer_list<const char *> tools, std::string *missing)
{
    for (const char *tool : tools) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            *missing = tool;
            return false;
        }
    }
    return true;
}

#define SKIP_WITHOUT(...)                                                                          \
    do {                                                                                           \
        std::string missing;                                                                       \
        if (!toolsPresent({__VA_ARGS__}, &missing))                                                \
            GTEST_SKIP() << missing << " is not installed (scripts/test installs it)";             \
    } while (false)

TEST(Install, PutsEachFileInItsPlaceAndNothingElse)
{
    EXPECT_EQ(sorted(filesBelow(prefix)).toStdString(), sorted(expectedFiles()).toStdString());
    for (const QString &program : programs) {
        const QFileInfo installed(prefix + "/bin/" + program);
        EXPECT_TRUE(installed.isExecutable() && !installed.isSymLink()) << program.toStdString();
    }
    for (const QString &skin : shippedSkins)
        for (const QString &file : sourceSkinFiles(skin))
            EXPECT_EQ(readFile(prefix + "/share/tovel/skins/" + skin + "/" + file),
                      readFile(TOVEL_SOURCE_DIR "/skins/" + skin + "/" + file))
                << (skin + "/" + file).toStdString();
}

// The link lies in a private folder, not beside the system's programs in bin/, and
// leads to the installed player wherever the prefix is moved.
TEST(Install, LinksXmmsToThePlayerFromAPrivateFolder)
{
    const QFileInfo link(prefix + "/lib/tovel/bin/xmms");
    ASSERT_TRUE(link.isSymLink());
    EXPECT_EQ(link.canonicalFilePath(),
              QFileInfo(prefix + "/bin/tovel-player").canonicalFilePath());
    char target[256] = {};
    ASSERT_GT(readlink(QFile::encodeName(link.filePath()).constData(), target, sizeof target - 1),
              0);
    EXPECT_STREQ(target, "../../../bin/tovel-player");
}

TEST(Install, DesktopEntryValidatesAndStartsTheInstalledTovelWithItsIcon)
{
    SKIP_WITHOUT("desktop-file-validate");
    const QString entry = prefix + "/share/applications/tovel.desktop";
    QString output;
    EXPECT_EQ(runProcess({"desktop-file-validate", entry}, currentEnvironment(), &output), 0);
    EXPECT_EQ(output.toStdString(), "");

    const QStringList lines = QString::fromUtf8(readFile(entry)).split('\n');
    EXPECT_TRUE(lines.contains("Exec=tovel"));
    EXPECT_TRUE(lines.contains("Icon=tovel"));
    EXPECT_TRUE(QFileInfo(prefix + "/bin/tovel").isExecutable());
}

// The metadata validates, strictly and without the network, together with the
// desktop entry it names as its launchable.
TEST(Install, SoftwareCentreMetadataValidatesWithItsDesktopEntry)
{
    SKIP_WITHOUT("appstreamcli");
    QString output;
    EXPECT_EQ(runProcess({"appstreamcli", "validate-tree", "--no-net", "--strict", prefix},
                         currentEnvironment(), &output),
              0)
        << output.toStdString();
}

// The installed programs find the installed translation: the shipped skin's preview
// labels its settings otherwise in English than in Russian.
TEST(Install, ThePreviewFindsTheInstalledTranslation)
{
    const QStringList environment = withVariable(
        withVariable(currentEnvironment(), "LC_ALL", QString()), "QT_QPA_PLATFORM", "offscreen");
    const auto settingsFrame = [&](const QString &lang) {
        const QString out = scratchDir + "/preview-" + lang;
        EXPECT_EQ(runProcess({prefix + "/bin/tovel-skin", "preview",
                              prefix + "/share/tovel/skins/default", out},
                             withVariable(environment, "LANG", lang)),
                  0)
            << lang.toStdString();
        return QImage(out + "/settings.png");
    };
    const QImage english = settingsFrame("en_US.UTF-8");
    const QImage russian = settingsFrame("ru_RU.UTF-8");
    ASSERT_FALSE(english.isNull() || russian.isNull());
    EXPECT_NE(english, russian);
}

// A man page: its name and its section.
struct Page
{
    const char *name;
    char section;
};

// A page for each program, and the skin format's.
const Page pages[] = {{"tovel", '1'},      {"tovel-player", '1'}, {"tovel-send", '1'},
                      {"tovel-skin", '1'}, {"tovel-ctl", '1'},    {"tovel-skin", '5'}};

void PrintTo(const Page &page, std::ostream *out)
{
    *out << page.name << '(' << page.section << ')';
}

class ManPage : public ::testing::TestWithParam<Page>
{
};

// Each page, compressed as man reads it, renders without a warning, has its
// section and names what it is about.
TEST_P(ManPage, RendersCleanlyAndNamesItsSubject)
{
    SKIP_WITHOUT("groff", "gzip");
    const QString name = GetParam().name;
    const QString section(QChar::fromLatin1(GetParam().section));
    const QString page = prefix + "/share/man/man" + section + "/" + name + "." + section + ".gz";
    QString output;
    EXPECT_EQ(runProcess({"sh", "-c", "gzip -dc \"$0\" | groff -k -man -Tutf8 -ww -z 2>&1", page},
                         currentEnvironment(), &output),
              0);
    EXPECT_EQ(output.toStdString(), "");
    QString text;
    ASSERT_EQ(runProcess({"gzip", "-dc", page}, currentEnvironment(), &text), 0);
    EXPECT_TRUE(text.startsWith(".TH " + name.toUpper() + " " + section + " "))
        << text.left(60).toStdString();
    // roff writes a hyphen in a name as "\-".
    QString roffName = name;
    roffName.replace("-", "\\-");
    EXPECT_TRUE(text.contains(".SH NAME\n" + roffName + " \\- ")) << page.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Pages, ManPage, ::testing::ValuesIn(pages),
                         [](const ::testing::TestParamInfo<Page> &info) {
                             std::string name = info.param.name;
                             for (char &c : name)
                                 if (c == '-')
                                     c = '_';
                             return name + "_" + info.param.section;
                         });

const int waitMs = 20000;

// A desktop user's first start from the menu: a home holding only their music
// (named by user-dirs.dirs, as a desktop sets it up), no XDG variables but the
// runtime folder, the system's PATH, and tovel started in the home folder.
class FirstStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT("Xvfb", "dbus-daemon", "gst-launch-1.0");
        work = scratchDir + "/desktop";
        home = work + "/home";
        const QString runtime = work + "/run";
        ASSERT_TRUE(QDir().mkpath(home + "/Tunes") && QDir().mkpath(home + "/.config"));
        ASSERT_TRUE(
            QDir().mkpath(runtime) &&
            QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QFile dirs(home + "/.config/user-dirs.dirs");
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_MUSIC_DIR=\"$HOME/Tunes\"\n");
        dirs.close();
        makeMusic(home + "/Tunes");
        if (HasFatalFailure() || IsSkipped())
            return;

        QString error;
        ASSERT_TRUE(display.start(240, 320, &error)) << error.toStdString();
        ASSERT_TRUE(bus.start(work, log(), &error)) << error.toStdString();
        ASSERT_TRUE(skin.load(prefix + "/share/tovel/skins/default", &error))
            << error.toStdString();

        QStringList env = currentEnvironment();
        for (const char *name :
             {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "TOVEL_MUSIC_DIR",
              "QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XAUTHORITY", "FONTCONFIG_FILE"})
            env = withVariable(env, name, QString());
        env = withVariable(env, "PATH", "/usr/bin:/bin");
        env = withVariable(env, "HOME", home);
        env = withVariable(env, "DISPLAY", display.name());
        env = withVariable(env, "XAUTHORITY", display.authority());
        env = withVariable(env, "XDG_RUNTIME_DIR", runtime);
        env = withVariable(env, "DBUS_SESSION_BUS_ADDRESS", bus.address());
        // Silent, whatever sound server this machine has. TMPDIR stays this
        // process's: the player's control socket lies there, where the control
        // client here looks.
        env = withVariable(env, "TOVEL_AUDIO_SINK", "fakesink");
        environment = env;
        startTovel();
    }

    // The music the user has.
    virtual void makeMusic(const QString &folder)
    {
        // A minute of quiet tone, small and quick to make, twice.
        ASSERT_EQ(runProcess({"gst-launch-1.0", "-q", "audiotestsrc", "wave=sine",
                              "samplesperbuffer=8000", "num-buffers=60", "!",
                              "audio/x-raw,rate=8000,channels=1", "!", "wavenc", "!", "filesink",
                              "location=" + folder + "/One.wav"},
                             currentEnvironment(), nullptr, 60000),
                  0);
        ASSERT_TRUE(QFile::copy(folder + "/One.wav", folder + "/Two.wav"));
    }

    void startTovel()
    {
        tovel = spawnProcess({prefix + "/bin/tovel"}, environment, home, -1, log());
        ASSERT_GT(tovel, 0);
    }

    // Ends tovel as the desktop ends it and waits for it and its player.
    void endTovel()
    {
        const QList<pid_t> running = players();
        ASSERT_EQ(kill(tovel, SIGTERM), 0);
        int status = -1;
        ASSERT_TRUE(waitForExit(tovel, waitMs, &status));
        tovel = -1;
        for (pid_t pid : running)
            ASSERT_TRUE(waitForExit(pid, waitMs, &status)) << "the player still runs";
    }

    bool playerScreenShown()
    {
        return pollUntil(waitMs, [&] {
            return skin.screenShown(display.grab(skin.windowRect())) ==
                   SkinView::Screen::PlayerScreen;
        });
    }

    bool key(const char *name)
    {
        return runProcess({"xdotool", "key", name}, environment, nullptr, waitMs) == 0;
    }

    void TearDown() override
    {
        if (HasFailure())
            std::cout << "Program output:\n" << readFile(log()).toStdString() << std::endl;
        if (tovel > 0)
            endProcess(tovel);
        for (pid_t pid : players())
            endProcess(pid);
        bus.stop();
    }

    QString log() const { return work + "/programs.log"; }

    QList<pid_t> players() const
    {
        QList<pid_t> found;
        for (pid_t pid : descendants(getpid()))
            if (commandName(pid) == "xmms" || commandName(pid) == "tovel-player")
                found << pid;
        return found;
    }

    QString work, home;
    QStringList environment;
    VirtualDisplay display;
    SessionBus bus;
    SkinView skin;
    pid_t tovel = -1;
};

TEST_F(FirstStart, SetsUpTheBaseFolderShowsThePlayerScreenAndPlays)
{
    ASSERT_TRUE(pollUntil(waitMs, [&] {
        return skin.screenShown(display.grab(skin.windowRect())) == SkinView::Screen::PlayerScreen;
    })) << "the player screen never appeared";
    ASSERT_TRUE(pollUntil(waitMs, [] { return xmms_remote_is_playing(0) != 0; }))
        << "the player does not play";
    EXPECT_EQ(xmms_remote_get_playlist_length(0), 2);

    // The player is the installed one, started through the private link, at home
    // in the base folder.
    const QString base = home + "/.local/share/tovel";
    const QList<pid_t> running = players();
    ASSERT_EQ(running.size(), 1);
    const QString proc = QString("/proc/%1/").arg(running.first());
    EXPECT_EQ(commandName(running.first()), "xmms");
    EXPECT_EQ(QFile::symLinkTarget(proc + "exe"),
              QFileInfo(prefix + "/bin/tovel-player").canonicalFilePath());
    EXPECT_EQ(QFile::symLinkTarget(proc + "cwd"), QFileInfo(base).canonicalFilePath());

    const QByteArray config = readFile(base + "/.xmms/config");
    EXPECT_TRUE(config.startsWith("[Winskin]\nCurrentSkin=default\n\n[Tovel]\n")) << config.data();
    EXPECT_EQ(QDir(base + "/.xmms/Skins/default").entryList(QDir::Files),
              sourceSkinFiles("default"));
    EXPECT_EQ(readFile(base + "/.xmms/Skins/default/skin.ini"),
              readFile(prefix + "/share/tovel/skins/default/skin.ini"));
    EXPECT_EQ(readFile(base + QString::fromUtf8("/.xmms/Playlist/Все треки.m3u")),
              (home + "/Tunes/One.wav\n" + home + "/Tunes/Two.wav\n").toUtf8());

    // Ended as the desktop ends it, tovel tells its player to quit.
    ASSERT_EQ(kill(tovel, SIGTERM), 0);
    int status = -1;
    ASSERT_TRUE(waitForExit(tovel, waitMs, &status));
    tovel = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    ASSERT_TRUE(waitForExit(running.first(), waitMs, &status)) << "the player still runs";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

// The first start with a library laid out Artist/Album/NN Title in six formats:
// every track is listed, every album has its list, the config holds the desktop's
// keys, the keys reach an album and the player plays its first track; a second
// start keeps what the user changed in the config.
class FirstStartWithAlbums : public FirstStart
{
protected:
    void makeMusic(const QString &folder) override
    {
        SKIP_WITHOUT("xdotool");
        const struct
        {
            const char *path;
            std::vector<const char *> encoding;
        } tracks[] = {
            {"Alpha/First/01 One.flac", {"flacenc"}},
            {"Alpha/First/02 Two.opus", {"audioresample", "!", "opusenc", "!", "oggmux"}},
            {"Alpha/Second/01 Three.m4a", {"avenc_aac", "!", "aacparse", "!", "mp4mux"}},
            {"Beta/Only/01 Four.ogg", {"vorbisenc", "!", "oggmux"}},
            {"Beta/Only/02 Five.mp3", {"lamemp3enc", "!", "id3v2mux"}},
            {"Beta/Other/1 Six.wav", {"wavenc"}},
        };
        for (const auto &track : tracks) {
            const QString path = folder + "/" + track.path;
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            // Long enough to be playing when looked at.
            QStringList pipeline = {"gst-launch-1.0",
                                    "-q",
                                    "audiotestsrc",
                                    "wave=sine",
                                    "volume=0.1",
                                    "samplesperbuffer=4410",
                                    "num-buffers=300",
                                    "!",
                                    "audio/x-raw,rate=44100,channels=1",
                                    "!",
                                    "audioconvert",
                                    "!"};
            for (const char *word : track.encoding)
                pipeline << word;
            pipeline << "!"
                     << "filesink"
                     << "location=" + path;
            ASSERT_EQ(runProcess(pipeline, currentEnvironment(), nullptr, 60000), 0) << track.path;
        }
    }
};

TEST_F(FirstStartWithAlbums, ListsEveryAlbumAndPlaysTheOneChosenByKeys)
{
    ASSERT_TRUE(playerScreenShown()) << "the player screen never appeared";
    const QString base = home + "/.local/share/tovel";
    const QString music = home + "/Tunes/";
    const QByteArray config = readFile(base + "/.xmms/config");
    for (const char *line : {"\nScanDepth=8\n", "\nLists=albums\n", "\nTrackTypes=*.mp3 "})
        EXPECT_TRUE(config.contains(line)) << config.data();

    QByteArray all;
    for (const char *track :
         {"Alpha/First/01 One.flac", "Alpha/First/02 Two.opus", "Alpha/Second/01 Three.m4a",
          "Beta/Only/01 Four.ogg", "Beta/Only/02 Five.mp3", "Beta/Other/1 Six.wav"})
        all += (music + track + "\n").toUtf8();
    EXPECT_EQ(readFile(base + QString::fromUtf8("/.xmms/Playlist/Все треки.m3u")), all);
    EXPECT_EQ(QDir(base + "/.xmms/Albums/Alpha").entryList(QDir::Files),
              QStringList({"First.m3u", "Second.m3u"}));
    EXPECT_EQ(QDir(base + "/.xmms/Albums/Beta").entryList(QDir::Files),
              QStringList({"Only.m3u", "Other.m3u"}));

    // Return: the lists (Alpha, Beta, all tracks; the empty loose tracks' list is
    // not offered); Down, Return: Beta's own list and its albums'; Down, Return:
    // the album Only plays.
    for (const char *name : {"Return", "Down", "Return", "Down", "Return"})
        ASSERT_TRUE(key(name)) << name;
    const std::string first = (music + "Beta/Only/01 Four.ogg").toStdString();
    ASSERT_TRUE(pollUntil(waitMs, [&] {
        gchar *file = xmms_remote_get_playlist_file(0, 0);
        const bool loaded = file && first == file;
        g_free(file);
        return loaded && xmms_remote_get_playlist_length(0) == 2 &&
               xmms_remote_get_playlist_pos(0) == 0 && xmms_remote_is_playing(0) &&
               xmms_remote_get_output_time(0) > 0;
    })) << "the album's first track does not play";

    // The user scans one level only; the next start keeps that and writes back a
    // key that was taken out.
    endTovel();
    QByteArray edited = readFile(base + "/.xmms/config");
    edited.replace("\nScanDepth=8\n", "\nScanDepth=1\n");
    edited.replace("\nLists=albums\n", "\n");
    {
        QFile file(base + "/.xmms/config");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(edited);
    }
    startTovel();
    ASSERT_TRUE(playerScreenShown());
    const QByteArray again = readFile(base + "/.xmms/config");
    EXPECT_TRUE(again.contains("\nScanDepth=1\n")) << again.data();
    EXPECT_TRUE(again.endsWith("\nLists=albums\n")) << again.data();
    EXPECT_EQ(readFile(base + "/.xmms/Playlist/Alpha.m3u"), "") << "one level holds no track";
}

// Makes the package from the build, as the README does, into a folder of this
// test's own; `deb` is its path.
void makePackage(QString *deb)
{
    const QString out = scratchDir + "/deb";
    ASSERT_EQ(
        runProcess({TOVEL_CPACK_COMMAND, "-G", "DEB", "--config", TOVEL_CPACK_CONFIG, "-B", out},
                   currentEnvironment(), nullptr, 240000),
        0);
    const QStringList debs = QDir(out).entryList({"*.deb"}, QDir::Files);
    ASSERT_EQ(debs.size(), 1) << debs.join(' ').toStdString();
    *deb = out + "/" + debs.first();
}

// The package made from the build holds exactly the install's files, below /usr,
// and depends on the libraries the programs link and on what they load at run time.
TEST(DebianPackage, HoldsTheInstalledFilesAndNamesItsDependencies)
{
    SKIP_WITHOUT("dpkg-deb", "dpkg-shlibdeps");
    QString deb;
    ASSERT_NO_FATAL_FAILURE(makePackage(&deb));

    QString listing;
    ASSERT_EQ(runProcess({"dpkg-deb", "-c", deb}, currentEnvironment(), &listing), 0);
    QSet<QString> packaged;
    QString linkTarget;
    for (const QString &line : listing.split('\n', Qt::SkipEmptyParts)) {
        // "-rwxr-xr-x root/root 1234 2024-01-01 00:00 ./usr/bin/tovel"
        const QString entry = line.section(' ', 5, -1, QString::SectionSkipEmpty);
        const QString path = entry.section(" -> ", 0, 0);
        if (path.endsWith('/'))
            continue;
        ASSERT_TRUE(path.startsWith("./usr/")) << line.toStdString();
        packaged.insert(path.mid(6));
        if (path.endsWith("/xmms"))
            linkTarget = entry.section(" -> ", 1);
    }
    EXPECT_EQ(sorted(packaged).toStdString(), sorted(filesBelow(prefix)).toStdString());
    EXPECT_EQ(linkTarget, "../../../bin/tovel-player");

    QString depends;
    ASSERT_EQ(runProcess({"dpkg-deb", "-f", deb, "Depends"}, currentEnvironment(), &depends), 0);
    for (const char *package :
         {"libqt6widgets6", "libgstreamer1.0-0", "libc6", "gstreamer1.0-plugins-base",
          "gstreamer1.0-plugins-good", "gstreamer1.0-plugins-ugly", "gstreamer1.0-libav",
          "fonts-dejavu-core", "fonts-dejavu-extra", "qt6-qpa-plugins"}) {
        const QRegularExpression named(
            QString("(^|, )%1( |,|$)").arg(QRegularExpression::escape(package)));
        EXPECT_TRUE(depends.contains(named)) << package << " not in: " << depends.toStdString();
    }
}

// lintian finds no error and no warning, and of its hints for information only
// the one that cannot apply: the player is built with fortified functions, but
// each of its calls that glibc could fortify (poll, read, recv) writes to a buffer
// whose size is known only when it runs, so no checked variant is linked.
TEST(DebianPackage, PassesLintian)
{
    SKIP_WITHOUT("dpkg-deb", "dpkg-shlibdeps", "lintian");
    QString deb;
    ASSERT_NO_FATAL_FAILURE(makePackage(&deb));
    const QStringList allowed = {"I: tovel: hardening-no-fortify-functions [usr/bin/tovel-player]"};

    QString report;
    EXPECT_EQ(runProcess({"lintian", "--display-info", deb}, currentEnvironment(), &report, 240000),
              0);
    QStringList unexpected;
    for (const QString &line : report.split('\n', Qt::SkipEmptyParts))
        if (!allowed.contains(line))
            unexpected << line;
    EXPECT_EQ(unexpected.join('\n').toStdString(), "");
}

} // namespace

// TMPDIR and the runtime folder are this process's own before GLib reads them; the
// offscreen platform is only for reading the skin's pictures, tovel gets the private
// display.
const TestProcess testProcess = {"tovel-install", TestProcess::WorkingDir::Unchanged,
                                 TestProcess::Offscreen, runInside<QGuiApplication>,
                                 [](const TestFolders &folders) {
                                     scratchDir = QString::fromStdString(folders.root());
                                     becomeSubreaper();
                                     return true;
                                 }};
