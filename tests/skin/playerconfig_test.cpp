/*
 * Writes small configuration files and checks what the readers of the skin name, the scan depth,
 * FollowPlayer and StartVolume make of them. The fixture moves the process into a temporary
 * directory, so the relative paths given to the readers and to write() meet in the same files
 * there. Tables of cases reuse one directory, so each row first removes the file the row before it
 * left. Warnings gather in a static list, which has to be emptied before the readers run for its
 * size to belong to one row.
 */
#include "playerconfig.h"
#include "skinlayout.h"
#include "warninglog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test works in a base directory of its own, reached as "./" like the window.
class BaseDirectory : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // Taken while the fixture is constructed, so before SetUp changes the directory. TearDown goes
    // back there before dir is destroyed, and the process is not left standing in a removed
    // directory.
    QString previous = QDir::currentPath();

    void SetUp() override { ASSERT_TRUE(QDir::setCurrent(dir.path())); }
    void TearDown() override { QDir::setCurrent(previous); }

    // Creates the missing parent folders as well. A failed ASSERT here leaves only this function;
    // the calling test goes on.
    static void write(const QString &path, const QByteArray &content)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
};

TEST_F(BaseDirectory, SkinNameFromConfigGivesTheSkinDirectory)
{
    const struct
    {
        const char *config; // nullptr: no configuration file
        const char *skinDir;
    } cases[] = {
        {"[Winskin]\nCurrentSkin=Blue\n", "./.xmms/Skins/Blue/"},
        {"[Winskin]\nCurrentSkin=set1/Blue\n", "./.xmms/Skins/set1/Blue/"},
        {"[Winskin]\nOtherKey=Blue\n", "./.xmms/Skins//"},
        {"[Other]\nCurrentSkin=Blue\n", "./.xmms/Skins//"},
        {"", "./.xmms/Skins//"},
        {nullptr, "./.xmms/Skins//"},
    };
    for (const auto &c : cases) {
        // Without this the row with no file would read the config of the row before it.
        QFile::remove(QStringLiteral(".xmms/config"));
        if (c.config)
            write(QStringLiteral(".xmms/config"), c.config);
        const QString skinName = readSkinName(QStringLiteral("./.xmms/config"));
        // An empty name still stands between the two slashes, which gives the expected "Skins//".
        EXPECT_EQ(skinDirectory(QStringLiteral("./"), skinName), QString::fromLatin1(c.skinDir))
            << (c.config ? c.config : "(no file)");
    }
}

TEST_F(BaseDirectory, ConfigIsNeverWrittenNorCreated)
{
    EXPECT_TRUE(readSkinName(QStringLiteral("./.xmms/config")).isEmpty());
    EXPECT_FALSE(QFile::exists(QStringLiteral(".xmms/config")));

    // The blanks around the equals sign are not part of the value read, but must stay in the file:
    // a reader that saved the config in a form of its own would fail the byte comparison below.
    const QByteArray content = "[Winskin]\nCurrentSkin = Blue\n";
    write(QStringLiteral(".xmms/config"), content);
    EXPECT_EQ(readSkinName(QStringLiteral("./.xmms/config")), "Blue");
    QFile file(QStringLiteral(".xmms/config"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), content);
}

TEST_F(BaseDirectory, SkinDefinitionIsFoundThroughTheConfiguredNestedName)
{
    write(QStringLiteral(".xmms/config"), "[Winskin]\nCurrentSkin=set1/Blue\n");
    write(QStringLiteral(".xmms/Skins/set1/Blue/skin.ini"), "[Positions]\nPlayPauseButton_X=10\n");
    // The directory ends in a slash, so the file name is simply appended.
    const QString skinDir =
        skinDirectory(QStringLiteral("./"), readSkinName(QStringLiteral("./.xmms/config")));
    EXPECT_EQ(readSkinDefinition(skinDir + QStringLiteral("skin.ini")).layout.PlayPauseButton_X,
              10);
}

TEST_F(BaseDirectory, ScanDepthFromConfigWithBadValuesWarned)
{
    // The group and key match in any letter case, and the last of two values counts. 08 is read as
    // decimal 8, without a warning. Too large a number, even one beyond 64 bits, is cut to the
    // maximum, while zero, a sign or trailing text gives the default; both warn.
    const struct
    {
        const char *config; // nullptr: no configuration file
        int depth;
        bool warned;
    } cases[] = {
        {nullptr, defaultScanDepth, false},
        {"[Winskin]\nCurrentSkin=Blue\n", defaultScanDepth, false},
        {"[Winskin]\nScanDepth=3\n", defaultScanDepth, false},
        {"[Tovel]\nScanDepth=3\n", 3, false},
        {"[tovel]\n  scandepth : '5'  ; five levels\n", 5, false},
        {"[Tovel]\nScanDepth=2\nScanDepth=4\n", 4, false},
        {"[Tovel]\nScanDepth=1\n", 1, false},
        {"[Tovel]\nScanDepth=08\n", maxScanDepth, false},
        {"[Tovel]\nScanDepth=9\n", maxScanDepth, true},
        {"[Tovel]\nScanDepth=99999999999999999999\n", maxScanDepth, true},
        {"[Tovel]\nScanDepth=0\n", defaultScanDepth, true},
        {"[Tovel]\nScanDepth=-3\n", defaultScanDepth, true},
        {"[Tovel]\nScanDepth=+3\n", defaultScanDepth, true},
        {"[Tovel]\nScanDepth=three\n", defaultScanDepth, true},
        {"[Tovel]\nScanDepth=3 levels\n", defaultScanDepth, true},
        {"[Tovel]\nScanDepth=\n", defaultScanDepth, true},
    };
    const WarningLog log;
    QStringList &warnings = WarningLog::warnings;
    for (const auto &c : cases) {
        QFile::remove(QStringLiteral(".xmms/config"));
        if (c.config)
            write(QStringLiteral(".xmms/config"), c.config);
        warnings.clear();
        EXPECT_EQ(readScanDepth(QStringLiteral("./.xmms/config")), c.depth)
            << (c.config ? c.config : "(no file)");
        if (c.warned) {
            // Has to be an ASSERT: first() below may not be called on an empty list.
            ASSERT_EQ(warnings.size(), 1) << c.config;
            EXPECT_TRUE(warnings.first().contains(QStringLiteral("ScanDepth")))
                << warnings.first().toStdString();
        } else {
            EXPECT_EQ(warnings, QStringList()) << (c.config ? c.config : "(no file)");
        }
    }
}

// FollowPlayer and StartVolume: absent or unusable they keep the phone's behaviour.
TEST_F(BaseDirectory, FollowPlayerAndStartVolumeWithBadValuesWarned)
{
    const int phoneStartVolume = 50;
    // StartVolume is cut to 100 from above, but -5 is refused and gives 50, not 0. Two bad keys in
    // one file count as two warnings, and a key with an empty value is a bad one.
    const struct
    {
        const char *config; // nullptr: no configuration file
        bool follow;
        int startVolume;
        int warnings;
    } cases[] = {
        {nullptr, false, phoneStartVolume, 0},
        {"[Winskin]\nFollowPlayer=on\nStartVolume=keep\n", false, phoneStartVolume, 0},
        {"[Tovel]\nFollowPlayer=on\nStartVolume=keep\n", true, keepStartVolume, 0},
        {"[tovel]\nfollowplayer = OFF\nstartvolume = KEEP\n", false, keepStartVolume, 0},
        {"[Tovel]\nFollowPlayer=On\nStartVolume=0\n", true, 0, 0},
        {"[Tovel]\nStartVolume=100\n", false, 100, 0},
        {"[Tovel]\nStartVolume=101\n", false, 100, 1},
        {"[Tovel]\nStartVolume=99999999999999999999\n", false, 100, 1},
        {"[Tovel]\nFollowPlayer=yes\nStartVolume=-5\n", false, phoneStartVolume, 2},
        {"[Tovel]\nFollowPlayer=\nStartVolume=loud\n", false, phoneStartVolume, 2},
        {"[Tovel]\nStartVolume=\n", false, phoneStartVolume, 1},
    };
    const WarningLog log;
    QStringList &warnings = WarningLog::warnings;
    for (const auto &c : cases) {
        QFile::remove(QStringLiteral(".xmms/config"));
        if (c.config)
            write(QStringLiteral(".xmms/config"), c.config);
        warnings.clear();
        const char *shown = c.config ? c.config : "(no file)";
        EXPECT_EQ(readFollowPlayer(QStringLiteral("./.xmms/config")), c.follow) << shown;
        EXPECT_EQ(readStartVolume(QStringLiteral("./.xmms/config")), c.startVolume) << shown;
        // Counts the warnings of both reads above together.
        EXPECT_EQ(warnings.size(), c.warnings) << shown << warnings.join('|').toStdString();
    }
}

} // namespace
