// The INI reader: stored values, defaults for what is absent, and the syntax that
// skin and config files are written in.
#include "testsupport.h"
#include "zconfig.h"

#include <QFile>
#include <climits>
#include <gtest/gtest.h>

namespace {

// Writes one INI text to the scratch directory before each test and reads it back through ZConfig
// by group and key, as text or as a number. Each test builds its own ZConfig after SetUp() has
// finished, so they share only the text of the file. The overlong-line test does without the
// fixture and writes a file of its own.
class Config : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = testBaseDir() + QStringLiteral("/test.ini");
        // Closed by its destructor when SetUp() returns, so the whole text is written out before a
        // test opens the path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("; a skin\r\n"
                   "# another comment\n"
                   "[Winskin]\n"
                   "CurrentSkin=Blue\n"
                   "\n"
                   "[Colors]\n"
                   "NameFontColor = 255,128,000\n"
                   "DetailsFontColor = 000 000 255   ; inline comment\n"
                   "Quoted = \"My Skin\"\n"
                   "Hash = red#1\n"
                   "Empty =\n"
                   "Twice = first\n"
                   "Twice = second\n"
                   "\n"
                   "[Positions]\n"
                   "    Indented_X = 12\n"
                   "\tTabbed_Y = 34\n"
                   "Spaced = \t 7\n"
                   "Negative = -5\n"
                   "Unit = 12px\n"
                   "Letters = abc\n"
                   "Hex = 0x10\n"
                   "Huge = 99999999999\n"
                   "Tiny = -99999999999\n");
    }
    QString path;
};

TEST_F(Config, TextValues)
{
    const ZConfig config(path, true);
    // An inline comment goes together with the blanks before it, but the # inside red#1 stays. A
    // key given twice yields its last value, and Empty yields an empty text, not the default.
    const struct
    {
        const char *group, *key, *expected;
    } cases[] = {
        {"Winskin", "CurrentSkin", "Blue"},
        {"Colors", "NameFontColor", "255,128,000"},
        {"Colors", "DetailsFontColor", "000 000 255"},
        {"Colors", "Quoted", "My Skin"},
        {"Colors", "Hash", "red#1"},
        {"Colors", "Empty", ""},
        {"Colors", "Twice", "second"},
        {"Positions", "Indented_X", "12"},
        {"Positions", "Tabbed_Y", "34"},
        {"winskin", "currentskin", "Blue"}, // names match in any case, values keep theirs
    };
    for (const auto &c : cases)
        EXPECT_EQ(config.readEntry(c.group, c.key, QStringLiteral("default")),
                  QString::fromUtf8(c.expected))
            << c.group << "/" << c.key;
}

TEST_F(Config, AbsentValuesGiveTheDefault)
{
    const ZConfig config(path);
    EXPECT_EQ(config.readEntry("Winskin", "Missing", "d"), QStringLiteral("d"));
    EXPECT_EQ(config.readEntry("Nowhere", "CurrentSkin", "d"), QStringLiteral("d"));
    // CurrentSkin exists, but in Winskin only; a lookup does not stray into other groups.
    EXPECT_EQ(config.readEntry("Positions", "CurrentSkin", "d"), QStringLiteral("d"));
    EXPECT_EQ(config.readEntry("Winskin", "Missing"), QString());
    EXPECT_EQ(config.readNumEntry("Positions", "Missing", 42), 42);
    EXPECT_TRUE(config.hasEntry("Colors", "Empty"));
    EXPECT_FALSE(config.hasEntry("Colors", "Missing"));

    // A file that does not exist reads like one without entries.
    const ZConfig missingFile(testBaseDir() + QStringLiteral("/no-such.ini"));
    EXPECT_EQ(missingFile.readEntry("Winskin", "CurrentSkin", "d"), QStringLiteral("d"));
    EXPECT_EQ(missingFile.readNumEntry("Winskin", "CurrentSkin", 7), 7);
    EXPECT_FALSE(missingFile.hasEntry("Winskin", "CurrentSkin"));
}

TEST_F(Config, NumbersReadLikeStrtol)
{
    const ZConfig config(path);
    // No row expects 99, the default passed below, so a fallback would show: Letters gives 0
    // because its key is present. Reading stops at the first character that is no decimal digit,
    // so 12px gives 12 and 0x10 gives 0; values beyond int end at its limits.
    const struct
    {
        const char *key;
        int expected;
    } cases[] = {
        {"Indented_X", 12}, {"Spaced", 7}, {"Negative", -5},  {"Unit", 12},
        {"Letters", 0},     {"Hex", 0},    {"Huge", INT_MAX}, {"Tiny", INT_MIN},
    };
    for (const auto &c : cases)
        EXPECT_EQ(config.readNumEntry("Positions", c.key, 99), c.expected) << c.key;
}

TEST(ConfigLines, OverlongLineIsDroppedNotSplit)
{
    const QString path = testBaseDir() + QStringLiteral("/long.ini");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A tail that would read as a key of its own if the line were cut.
    file.write("[G]\nLong = " + QByteArray(250, 'v') + " Tail=1\nAfter = ok\n");
    // The object lives until the end of the test, so without this the text could still sit in its
    // buffer when ZConfig reads the file.
    file.close();
    const ZConfig config(path);
    // The line is 7 + 250 + 7 = 264 characters long; getting the default shows that no shortened
    // value was kept either.
    EXPECT_EQ(config.readEntry("G", "Long", "d"), QStringLiteral("d"));
    EXPECT_FALSE(config.hasEntry("G", "Tail"));
    EXPECT_EQ(config.readEntry("G", "After"), QStringLiteral("ok"));
}

} // namespace
