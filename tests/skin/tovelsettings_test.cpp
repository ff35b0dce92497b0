// The [Tovel] keys: the defaults of each kind of base folder, bad values warned, the
// missing keys written into the user's config without touching anything already
// there, and the manual's list in step with the keys.
#include "tovelsettings.h"

#include "buttonmap.h"
#include "warninglog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives each test a folder of its own and the path of a config in it. The file does not exist
// until write() or writeMissingSettings() makes it.
class Settings : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Replaces the whole content, so a row of a table does not see what the row before it wrote.
    void write(const QByteArray &content) const
    {
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(content), content.size());
    }

    // The marker for a file that cannot be opened keeps a missing config apart from an empty one
    // in comparisons.
    QByteArray read() const
    {
        QFile file(config);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Must stay declared before config, whose initializer asks it for the path.
    QTemporaryDir dir;
    const QString config = dir.path() + "/config";
};

// The kind matters only when the file gives no usable value; a good one in the file wins for
// either kind.
QString value(const QString &config, const char *key, BaseFolderKind kind)
{
    return settingValue(config, settingKey(key), kind);
}

TEST_F(Settings, AMissingKeyTakesTheDefaultOfTheBaseFoldersKind)
{
    write("[Winskin]\nCurrentSkin=default\n");
    const WarningLog log;
    WarningLog::warnings.clear();
    // The table is compared with itself here, so the literal values after the loop pin some of the
    // defaults: a changed entry would pass the loop but not them.
    for (const SettingKey &key : settingKeys()) {
        EXPECT_EQ(value(config, key.name, BaseFolderKind::Prepared), key.phoneDefault) << key.name;
        EXPECT_EQ(value(config, key.name, BaseFolderKind::Owned), key.desktopDefault) << key.name;
    }
    EXPECT_EQ(value(config, "ScanDepth", BaseFolderKind::Prepared), "1");
    EXPECT_EQ(value(config, "Lists", BaseFolderKind::Prepared), "folders");
    EXPECT_EQ(value(config, "TrackTypes", BaseFolderKind::Prepared),
              "*.mp3 *.ogg *.wav *.wma *.aac");
    EXPECT_TRUE(WarningLog::warnings.isEmpty()) << WarningLog::warnings.join('\n').toStdString();
}

TEST_F(Settings, ValuesAreCheckedAndABadOneWarnsAndTakesTheDefault)
{
    // A value comes back tidied: runs of blanks in TrackTypes shrink to one with the letter case
    // kept, Lists turns to lower case, and button pairs are joined by a comma and a blank. One
    // pattern with a slash spoils the whole TrackTypes value, whereas a bad button pair is dropped
    // alone. The Buttons row has two bad pairs, 28:Escape and 0x1c:Up, yet gives one warning.
    const struct
    {
        const char *key;
        const char *written;
        const char *used; // in a folder tovel owns; nullptr: the desktop default
        bool warned;
    } cases[] = {
        {"ScanDepth", "3", "3", false},
        {"ScanDepth", "12", "8", true},
        {"ScanDepth", "0", nullptr, true},
        {"ScanDepth", "two", nullptr, true},
        {"TrackTypes", "*.flac   *.MP3", "*.flac *.MP3", false},
        {"TrackTypes", "", nullptr, true},
        {"TrackTypes", "*.mp3 Rock/*.ogg", nullptr, true},
        {"Lists", "Albums", "albums", false},
        {"Lists", "folders", "folders", false},
        {"Lists", "artists", nullptr, true},
        // An empty map maps nothing; a bad pair costs only itself.
        {"Buttons", "", "", false},
        {"Buttons", "115:pageup  28:Escape,,1:F2 0x1c:Up", "115:pageup, 1:F2", true},
        {"Rotation", " 270", "270", false},
        {"Rotation", "45", nullptr, true},
        {"Rotation", "-90", nullptr, true},
    };
    const WarningLog log;
    for (const auto &c : cases) {
        write(QByteArray("[Tovel]\n") + c.key + "=" + c.written + "\n");
        WarningLog::warnings.clear();
        const QString used = c.used ? c.used : settingKey(c.key).desktopDefault;
        EXPECT_EQ(value(config, c.key, BaseFolderKind::Owned), used) << c.key << "=" << c.written;
        if (c.warned) {
            // Stops the test when no warning came, since first() below needs an element.
            ASSERT_EQ(WarningLog::warnings.size(), 1) << c.key << "=" << c.written;
            EXPECT_TRUE(WarningLog::warnings.first().contains(c.key) &&
                        WarningLog::warnings.first().contains(config))
                << WarningLog::warnings.first().toStdString();
        } else {
            EXPECT_TRUE(WarningLog::warnings.isEmpty())
                << WarningLog::warnings.join('\n').toStdString();
        }
    }
}

// What the first start writes: every key with its comment, in the last [Tovel]
// group or a new one, and everything the user wrote byte for byte.
TEST_F(Settings, MissingKeysAreWrittenAroundWhatTheUserWrote)
{
    // Written out in full so that a change to a comment, a default or the order of the keys shows
    // up here; only the button map is taken from the code.
    const QByteArray all =
        QByteArray("; How many folder levels below the music folder the lists take in "
                   "(1 to 8)\nScanDepth=8\n"
                   "; Which files are tracks: name patterns separated by blanks, any "
                   "letter case\nTrackTypes=*.mp3 *.ogg *.wav *.wma *.aac *.flac *.opus "
                   "*.oga *.m4a *.wv *.spx *.mp2 *.ac3 *.mka\n"
                   "; folders: one list per folder of the music folder; albums: also one "
                   "per album folder\nLists=albums\n"
                   "; on: the screens show what other controllers do to the player, for "
                   "one request every third tick\nFollowPlayer=on\n"
                   "; The volume set at start (0 to 100), or keep: the one the player "
                   "has\nStartVolume=keep\n"
                   "; Button map: pairs of an evdev key code and a keypad key (CODE:KEY), "
                   "apart by commas or blanks\nButtons=") +
        QByteArray(defaultButtonMapText) +
        "\n; How far the screen is turned clockwise for a panel mounted "
        "sideways: 0, 90, 180 or 270\nRotation=0\n";
    // From FollowPlayer to the end: what is still missing when ScanDepth, TrackTypes and Lists are
    // dealt with.
    const QByteArray following = all.mid(all.indexOf("; on:"));
    // Everything but ScanDepth, for the row where the user has that key already.
    const QByteArray tracksAndLists = all.mid(all.indexOf("; Which"));
    // A new group is set off by a blank line unless the file was empty, and an unfinished last
    // line is ended first. Keys added to a group go before the blank line that parts it from the
    // next one, and the user's CR LF line ends stay. In the last row Lists stands in the first
    // [tovel] and scandepth in the second; both count as present, so the last group gets
    // TrackTypes, cut out by the position and length given to mid(), and then the keys from
    // FollowPlayer on.
    const struct
    {
        const char *name;
        const char *before; // nullptr: no file
        QByteArray after;
    } cases[] = {
        {"no file", nullptr, "[Tovel]\n" + all},
        {"empty", "", "[Tovel]\n" + all},
        {"other group", "[Winskin]\nCurrentSkin=default\n",
         "[Winskin]\nCurrentSkin=default\n\n[Tovel]\n" + all},
        {"no final line feed", "[Winskin]\nCurrentSkin=default",
         "[Winskin]\nCurrentSkin=default\n\n[Tovel]\n" + all},
        {"a key of the user's, even a bad one, before another group",
         "[Tovel]\r\nScanDepth=abc ; mine\r\n\n[Winskin]\nCurrentSkin=x\n",
         "[Tovel]\r\nScanDepth=abc ; mine\r\n" + tracksAndLists + "\n[Winskin]\nCurrentSkin=x\n"},
        {"group and key in other letter case, the last group of two",
         "[tovel]\nLists=folders\n[Winskin]\n[TOVEL]\nscandepth = 2",
         "[tovel]\nLists=folders\n[Winskin]\n[TOVEL]\nscandepth = 2\n" +
             all.mid(all.indexOf("; Which"), all.indexOf("; folders") - all.indexOf("; Which")) +
             following},
    };
    for (const auto &c : cases) {
        // Keeps each row independent of the rows before it.
        QFile::remove(config);
        if (c.before)
            write(c.before);
        QString error;
        ASSERT_TRUE(writeMissingSettings(config, &error)) << c.name << ": " << error.toStdString();
        EXPECT_EQ(QString(read()), QString(c.after)) << c.name;
        // Written once: a second start finds nothing missing.
        const QByteArray once = read();
        ASSERT_TRUE(writeMissingSettings(config, &error)) << c.name;
        EXPECT_EQ(QString(read()), QString(once)) << c.name;
    }
}

TEST_F(Settings, AConfigLackingNothingIsNotTouched)
{
    // Has to name every key: one added to the table but not here would be missing, and the
    // function would then want to write. The empty Buttons counts as present.
    const QByteArray full = "[Tovel]\nScanDepth=3\nTrackTypes=*.mp3\nLists=folders\n"
                            "FollowPlayer=off\nStartVolume=50\nButtons=\nRotation=0\n";
    write(full);
    struct stat before;
    ASSERT_EQ(stat(QFile::encodeName(config).constData(), &before), 0);
    // The mode stops a write in place, but not a new file renamed over this one, which needs only
    // the folder's permission. The inode compared below would show that.
    ASSERT_EQ(chmod(QFile::encodeName(config).constData(), 0400), 0) << "read only, so a write "
                                                                        "would fail";
    QString error;
    EXPECT_TRUE(writeMissingSettings(config, &error)) << error.toStdString();
    struct stat after;
    ASSERT_EQ(stat(QFile::encodeName(config).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(read(), full);
}

TEST_F(Settings, AConfigThatIsALinkStaysOneAndKeepsItsMode)
{
    const QString target = dir.path() + "/elsewhere";
    // link() fails when something already stands at the new name.
    QFile::remove(config);
    {
        // The inner block closes the file, so its buffered text is on disk before the config is
        // read through the link.
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Winskin]\nCurrentSkin=default\n");
    }
    // Differs from the 0644 a newly made file gets under the common umask 022, so a replacement
    // that does not carry the mode over is noticed.
    ASSERT_EQ(chmod(QFile::encodeName(target).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(target, config));
    QString error;
    ASSERT_TRUE(writeMissingSettings(config, &error)) << error.toStdString();
    // Renaming a new file onto the link's own path would have put a plain file in its place.
    EXPECT_TRUE(QFileInfo(config).isSymLink());
    // Reading goes through the link, so this also shows that the target got the new group.
    EXPECT_TRUE(read().startsWith("[Winskin]\nCurrentSkin=default\n\n[Tovel]\n"));
    struct stat info;
    ASSERT_EQ(stat(QFile::encodeName(target).constData(), &info), 0);
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(Settings, AConfigThatCannotBeWrittenIsReportedAndKept)
{
    // Permission bits do not hold root back, so the failure this test waits for would not come.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder";
    write("[Winskin]\nCurrentSkin=default\n");
    // The config itself stays writable; what is barred is making or renaming files in the folder.
    // The expected failure therefore depends on the function writing through a new file beside the
    // config.
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0500), 0);
    QString error;
    // These two are EXPECTs so that a failure still reaches the chmod below, without which the
    // temporary folder could not be emptied at the end.
    EXPECT_FALSE(writeMissingSettings(config, &error));
    EXPECT_TRUE(error.contains(config)) << error.toStdString();
    ASSERT_EQ(chmod(QFile::encodeName(dir.path()).constData(), 0700), 0);
    EXPECT_EQ(read(), "[Winskin]\nCurrentSkin=default\n");
}

// Every desktop default passes its own key's check, as a value the user wrote would.
TEST_F(Settings, WrittenDefaultsReadBackAsThemselves)
{
    QString error;
    ASSERT_TRUE(writeMissingSettings(config, &error));
    const WarningLog log;
    WarningLog::warnings.clear();
    // Asks for the prepared kind on purpose: its own defaults differ, as ScanDepth 1 against the 8
    // written, so a desktop default can only have come from the file.
    for (const SettingKey &key : settingKeys())
        EXPECT_EQ(value(config, key.name, BaseFolderKind::Prepared), key.desktopDefault)
            << key.name;
    EXPECT_TRUE(WarningLog::warnings.isEmpty()) << WarningLog::warnings.join('\n').toStdString();
}

// The manual's list of keys: an entry for every key, with both defaults as written.
TEST(SettingsTable, TheManualHasAnEntryForEveryKey)
{
    QFile page(QStringLiteral(TOVEL_SOURCE_DIR "/man/tovel.1"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(page.readAll()).split('\n');
    for (const SettingKey &key : settingKeys()) {
        // An entry is ".TP", the key in bold, and its text up to the next entry.
        auto entry = lines.cbegin();
        // The check against cbegin() comes before the look at the line above, which the first line
        // does not have. Asking for .TP there passes over a bold key name elsewhere in the page.
        while (entry != lines.cend() &&
               !(*entry == QStringLiteral(".B %1").arg(key.name) && entry != lines.cbegin() &&
                 *(entry - 1) == QStringLiteral(".TP")))
            ++entry;
        // Must end the test when the entry is not found, as entry + 1 would then lie past the end.
        ASSERT_NE(entry, lines.cend()) << key.name;
        // Stopping at the next entry or section keeps a neighbour's defaults from being taken for
        // this key's. For the last entry of the page this is the end of the lines.
        const auto end = std::find_if(entry + 1, lines.cend(), [](const QString &line) {
            return line == QStringLiteral(".TP") || line.startsWith(QStringLiteral(".SH"));
        });
        // An empty default is spelt "none".
        const auto spelt = [](const char *value) {
            // The page holds a single backslash before fB and fP, the roff marks that turn bold on
            // and off.
            return *value ? QStringLiteral("\\fB%1\\fP").arg(value) : QStringLiteral("none");
        };
        // For ScanDepth this is "Defaults: \fB1\fP in a prepared folder, \fB8\fP in the folder
        // tovel owns."
        const QString defaults =
            QStringLiteral("Defaults: %1 in a prepared folder, %2 in the folder tovel owns.")
                .arg(spelt(key.phoneDefault), spelt(key.desktopDefault));
        // Whole lines are compared, so the sentence must stand unbroken on a line of its own in
        // the page.
        EXPECT_NE(std::find(entry, end, defaults), end)
            << key.name << ": " << defaults.toStdString();
    }
}

} // namespace
