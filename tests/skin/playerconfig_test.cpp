#include "playerconfig.h"
#include "skinlayout.h"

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
    QString previous = QDir::currentPath();

    void SetUp() override { ASSERT_TRUE(QDir::setCurrent(dir.path())); }
    void TearDown() override { QDir::setCurrent(previous); }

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
        QFile::remove(QStringLiteral(".xmms/config"));
        if (c.config)
            write(QStringLiteral(".xmms/config"), c.config);
        const QString skinName = readSkinName(QStringLiteral("./.xmms/config"));
        EXPECT_EQ(skinDirectory(QStringLiteral("./"), skinName), QString::fromLatin1(c.skinDir))
            << (c.config ? c.config : "(no file)");
    }
}

TEST_F(BaseDirectory, ConfigIsNeverWrittenNorCreated)
{
    EXPECT_TRUE(readSkinName(QStringLiteral("./.xmms/config")).isEmpty());
    EXPECT_FALSE(QFile::exists(QStringLiteral(".xmms/config")));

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
    const QString skinDir =
        skinDirectory(QStringLiteral("./"), readSkinName(QStringLiteral("./.xmms/config")));
    EXPECT_EQ(readSkinDefinition(skinDir + QStringLiteral("skin.ini")).layout.PlayPauseButton_X,
              10);
}

} // namespace
