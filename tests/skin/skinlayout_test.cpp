/*
 * Checks the reading of a skin's skin.ini into numbers and colour texts, and the two rules that
 * turn a single text into a number or a colour. The file tests write their content to a temporary
 * skin.ini and read it back whole, while the others call the rules or inspect the key table
 * directly. Together they pin down that bad input gives zero, a leading number or a clamped value
 * rather than an error.
 */
#include "skinlayout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <climits>
#include <gtest/gtest.h>
#include <iterator>
#include <set>

namespace {

class SkinFile : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("skin.ini")); }

    // The file must be closed before it is read, since written bytes may still wait in QFile's
    // buffer. Opening for writing truncates it, so a test can call this repeatedly and each read
    // sees only the latest content.
    SkinDefinition readWith(const QByteArray &content)
    {
        QFile file(path());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        return readSkinDefinition(path());
    }
};

TEST_F(SkinFile, OnlyOneKeyLeavesEveryOtherValueZeroAndEveryColourEmpty)
{
    const SkinDefinition skin = readWith("[Positions]\nPlayPauseButton_X=10\n");
    EXPECT_EQ(skin.layout.PlayPauseButton_X, 10);
    for (const SkinLayoutKey &entry : skinLayoutKeys) {
        // Compares pointers to members, so the one key that was set is skipped whatever its place
        // in the table.
        if (entry.member != &SkinLayout::PlayPauseButton_X) {
            EXPECT_EQ(skin.layout.*entry.member, 0) << entry.key;
        }
    }
    EXPECT_TRUE(skin.nameColorText.isEmpty());
    EXPECT_TRUE(skin.volumeColorText.isEmpty());
    EXPECT_TRUE(skin.detailsColorText.isEmpty());
    EXPECT_TRUE(skin.currentTimeColorText.isEmpty());
    EXPECT_TRUE(skin.trackTimeColorText.isEmpty());
}

TEST(SkinKeys, AreReadInTheirOrderIntoTheMembersOfTheSameName)
{
    // Written out by hand instead of derived from the table, so that a renamed, moved or dropped
    // key shows up as a difference. A new key has to be added here at the same position.
    const char *const expected[] = {"PlayPauseButton_X", "PlayPauseButton_Y", "NextButton_X",
                                    "NextButton_Y",      "PrewButton_X",      "PrewButton_Y",
                                    "VolumeBar_X",       "VolumeBar_Y",       "VolumeText_X",
                                    "VolumeText_Y",      "VolumeMute_X",      "VolumeMute_Y",
                                    "TrackTime_X",       "TrackTime_Y",       "ProgressBar_X",
                                    "ProgressBar_Y",     "CurrentTime_X",     "CurrentTime_Y",
                                    "Shuffle_X",         "Shuffle_Y",         "Repeat_X",
                                    "Repeat_Y",          "Equal_Interval",    "Equal_X",
                                    "Equal_Y",           "EqualCursor_X",     "EqualCursor_Y",
                                    "Settings_Interval", "Settings_X",        "Settings_Y",
                                    "SettingsCursor_X",  "SettingsCursor_Y",  "SettingsStatus_X",
                                    "PlaylistDetail_X",  "PlaylistDetail_Y",  "TrackDetail_X",
                                    "TrackDetail_Y",     "NameText_X",        "NameText_Y",
                                    "NameText_W",        "NameText_H",        "NameFontSize",
                                    "VolumeFontSize",    "DetailsFontSize",   "CurrentTimeFontSize",
                                    "TrackTimeFontSize"};
    // Must stop the test on a mismatch, because the loop below indexes both arrays with one
    // counter.
    ASSERT_EQ(std::size(skinLayoutKeys), std::size(expected));
    SkinLayout layout{};
    // Holds addresses inside one SkinLayout object. Two entries that point to the same member add
    // one address between them, so the set then ends up smaller than the list of keys.
    std::set<const int32_t *> members;
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_STREQ(skinLayoutKeys[i].key, expected[i]);
        // The first 41 entries, 0 to 40, end with NameText_H; the font sizes follow from index 41.
        EXPECT_STREQ(skinLayoutKeys[i].group, i < 41 ? "Positions" : "Fonts") << expected[i];
        members.insert(&(layout.*skinLayoutKeys[i].member));
    }
    EXPECT_EQ(members.size(), std::size(expected)) << "two keys fill the same member";
}

TEST_F(SkinFile, EveryKeyFillsItsNamedMemberAndEveryColourItsText)
{
    QByteArray content = "[Colors]\nNameFontColor=001,002,003\nVolumeFontColor=004,005,006\n"
                         "DetailsFontColor=007,008,009\nCurrentTimeFontColor=010,011,012\n"
                         "TrackTimeFontColor=013,014,015\n";
    const char *group = nullptr;
    for (int i = 0; i < int(std::size(skinLayoutKeys)); ++i) {
        // Starts a new section whenever the group changes from one table entry to the next.
        // `group` is null only on the first pass, where a header is always needed.
        if (!group || qstrcmp(group, skinLayoutKeys[i].group) != 0) {
            group = skinLayoutKeys[i].group;
            content += QByteArray("[") + group + "]\n";
        }
        // Each key gets a value of its own, 100 plus its index: VolumeBar_X at index 6 is written
        // as 106. Two swapped values therefore cannot go unnoticed.
        content += QByteArray(skinLayoutKeys[i].key) + "=" + QByteArray::number(100 + i) + "\n";
    }
    const SkinDefinition skin = readWith(content);
    // Takes the member from the same table the reader fills by, so a key tied to the wrong member
    // would still pass here. The checks by name below catch that for the members they list.
    for (int i = 0; i < int(std::size(skinLayoutKeys)); ++i)
        EXPECT_EQ(skin.layout.*skinLayoutKeys[i].member, 100 + i) << skinLayoutKeys[i].key;
    // Members whose reading order differs from their declaration order.
    EXPECT_EQ(skin.layout.VolumeBar_X, 106);
    EXPECT_EQ(skin.layout.VolumeText_X, 108);
    EXPECT_EQ(skin.layout.Equal_Interval, 122);
    EXPECT_EQ(skin.layout.Equal_X, 123);
    EXPECT_EQ(skin.layout.Settings_Interval, 127);
    EXPECT_EQ(skin.layout.NameFontSize, 141);
    EXPECT_EQ(skin.layout.TrackTimeFontSize, 145);
    EXPECT_EQ(skin.nameColorText, "001,002,003");
    EXPECT_EQ(skin.volumeColorText, "004,005,006");
    EXPECT_EQ(skin.detailsColorText, "007,008,009");
    EXPECT_EQ(skin.currentTimeColorText, "010,011,012");
    EXPECT_EQ(skin.trackTimeColorText, "013,014,015");
}

TEST(SkinNumber, ReadsLikeStrtolClampedTo32Bits)
{
    // Leading blanks and one sign are accepted, then decimal digits up to the first other
    // character: "12px" gives 12, "0x10" stops at the x and gives 0, and "- 5" has no digit after
    // its sign. Values beyond 32 bits stop at the nearest limit, even when they would not fit 64
    // bits either.
    const struct
    {
        const char *text;
        int32_t value;
    } cases[] = {
        {"   7", 7},
        {"\t+8", 8},
        {"-5", -5},
        {"12px", 12},
        {"abc", 0},
        {"0x10", 0},
        {"", 0},
        {"- 5", 0},
        {"007", 7},
        {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX},
        {"-2147483649", INT32_MIN},
        {"99999999999999999999999", INT32_MAX},
        {"-99999999999999999999999", INT32_MIN},
    };
    for (const auto &c : cases)
        EXPECT_EQ(skinNumber(QString::fromLatin1(c.text)), c.value) << '"' << c.text << '"';
    // A null QString is a different state from the empty text in the table, and must give 0 as
    // well.
    EXPECT_EQ(skinNumber(QString()), 0);
}

TEST(ColourText, TakesFixedColumnsForRedGreenAndBlue)
{
    // Red is read from characters 0 to 2 and green from 4 to 6, without looking for commas. In
    // "12,34,56" these are "12," and "4,5", giving 12 and 4. The blue values fit the last three
    // characters: ",56" gives 0, and the short text "12" gives 12 for blue as well as for red.
    const struct
    {
        const char *text;
        int red, green, blue;
    } cases[] = {
        {"255,000,128", 255, 0, 128},
        {"000 000 255", 0, 0, 255},
        {"0,0,0", 0, 0, 0},
        {"12,34,56", 12, 4, 0},
        {"", 0, 0, 0},
        {"12", 12, 0, 12},
        {"red,grn,blu", 0, 0, 0},
        {"1x2,03y,z04", 1, 3, 0},
        // Out of range components are clamped rather than giving an invalid colour.
        {"999,-20,300", 255, 0, 255},
    };
    for (const auto &c : cases) {
        const QColor color = colorFromText(QString::fromLatin1(c.text));
        // Checked apart from the components, because an invalid QColor also reports 0 for each of
        // them and would pass as black.
        EXPECT_TRUE(color.isValid()) << c.text;
        EXPECT_EQ(color.red(), c.red) << c.text;
        EXPECT_EQ(color.green(), c.green) << c.text;
        EXPECT_EQ(color.blue(), c.blue) << c.text;
    }
}

TEST_F(SkinFile, BadFilesReadAsZeroesOrTheNumbersTheyStartWith)
{
    const struct
    {
        const char *name;
        // A QByteArray with a given length, because the binary case starts with a zero byte and
        // would be empty as a C string.
        QByteArray content;
        int32_t playPauseX, nameFontSize, volumeFontSize;
        const char *nameColorText;
    } cases[] = {
        {"binary junk", QByteArray("\x00\xff\xfe\x01[\x80\x00=\n\xc3", 11), 0, 0, 0, ""},
        {"line without =", "[Positions]\nPlayPauseButton_X 5\n", 0, 0, 0, ""},
        {"broken line before a good one", "[Positions]\njunk\nPlayPauseButton_X=4\n", 4, 0, 0, ""},
        {"no group", "PlayPauseButton_X=3\n", 0, 0, 0, ""},
        {"key in the wrong group", "[Fonts]\nPlayPauseButton_X=3\n[Positions]\nNameFontSize=9\n", 0,
         0, 0, ""},
        {"not numbers",
         "[Positions]\nPlayPauseButton_X=12px\n[Fonts]\nNameFontSize=big\n"
         "[Colors]\nNameFontColor=red\n",
         12, 0, 0, "red"},
        {"font sizes of zero or less", "[Fonts]\nNameFontSize=0\nVolumeFontSize=-3\n", 0, 0, -3,
         ""},
    };
    // One broken line does not stop the reading of the lines after it, and a key counts only in
    // its own section. The reader hands on a font size of -3 and the colour text "red" as they
    // stand, so whoever uses them has to cope with such values.
    for (const auto &c : cases) {
        const SkinDefinition skin = readWith(c.content);
        EXPECT_EQ(skin.layout.PlayPauseButton_X, c.playPauseX) << c.name;
        EXPECT_EQ(skin.layout.NameFontSize, c.nameFontSize) << c.name;
        EXPECT_EQ(skin.layout.VolumeFontSize, c.volumeFontSize) << c.name;
        EXPECT_EQ(skin.nameColorText, QString::fromLatin1(c.nameColorText)) << c.name;
    }
}

TEST_F(SkinFile, MissingFileReadsAsZeroesAndIsNotCreated)
{
    // `dir` is new for each test and nothing has written to path() yet, so the file is truly
    // absent here.
    const SkinDefinition skin = readSkinDefinition(path());
    for (const SkinLayoutKey &entry : skinLayoutKeys)
        EXPECT_EQ(skin.layout.*entry.member, 0) << entry.key;
    EXPECT_TRUE(skin.trackTimeColorText.isEmpty());
    EXPECT_FALSE(QFile::exists(path()));
}

} // namespace
