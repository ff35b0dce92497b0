/*
 * Checks the text helpers that split paths and decode bytes of unknown encoding. The path tests
 * run one table of inputs through four functions, telling a null result from an empty one. The
 * decoding tests compare one Ukrainian sample, stored in three encodings, with the same text in
 * UTF-16.
 */
#include "texthelpers.h"

#include <gtest/gtest.h>

namespace {

// Expected texts: nullptr stands for the null text, "" for an empty one that is not null.
void expectText(const QString &actual, const char *expected, const char *what, const char *input)
{
    if (!expected) {
        EXPECT_TRUE(actual.isNull()) << what << "(" << input << ") = " << actual.toStdString();
        return;
    }
    // Needed besides the comparison below, because QString treats a null and an empty text as
    // equal.
    EXPECT_FALSE(actual.isNull()) << what << "(" << input << ")";
    EXPECT_EQ(actual, QString::fromLatin1(expected)) << what << "(" << input << ")";
}

TEST(PathHelpers, SplitAtTheLastSlashOrDot)
{
    // Without a slash both path and file are empty. Without a dot tovelGetMime gives null but
    // getMime gives the whole input, while a dot at the very end gives null from both. The last
    // dot counts even inside a directory name, so "old.dir/file" gives "dir/file".
    const struct
    {
        const char *input, *path, *file, *mime, *mimeWhole;
    } cases[] = {
        {"/mmc/mmca1/MyMusic/Rock/a.mp3", "/mmc/mmca1/MyMusic/Rock/", "a.mp3", "mp3", "mp3"},
        {"a.mp3", "", "", "mp3", "mp3"},
        {"a.tar.gz", "", "", "gz", "gz"},
        {"Rock/", "Rock/", "", nullptr, "Rock/"},
        {"/", "/", "", nullptr, "/"},
        {"README", "", "", nullptr, "README"},
        {"a.", "", "", nullptr, nullptr},
        {"old.dir/file", "old.dir/", "file", "dir/file", "dir/file"},
        {"", "", "", nullptr, ""},
    };
    for (const auto &c : cases) {
        expectText(tovelGetPath(c.input), c.path, "tovelGetPath", c.input);
        expectText(tovelGetFile(c.input), c.file, "tovelGetFile", c.input);
        expectText(tovelGetMime(c.input), c.mime, "tovelGetMime", c.input);
        expectText(getMime(QString::fromLatin1(c.input)), c.mimeWhole, "getMime", c.input);
    }
}

TEST(PathHelpers, ReadTheirArgumentAsLatin1)
{
    EXPECT_EQ(tovelGetFile("/music/caf\xe9.mp3"), QString::fromUtf8("café.mp3"));
    EXPECT_EQ(tovelGetPath("/m\xfcsic/a"), QString::fromUtf8("/müsic/"));
}

// "Привіт, ґанок Єва": Ukrainian letters tell KOI8-U from KOI8-R.
const char16_t sample[] = u"Привіт, ґанок Єва";
const char sampleUtf8[] = "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd1\x96\xd1\x82, \xd2\x91\xd0\xb0"
                          "\xd0\xbd\xd0\xbe\xd0\xba \xd0\x84\xd0\xb2\xd0\xb0";
const char sampleCp1251[] = "\xcf\xf0\xe8\xe2\xb3\xf2, \xb4\xe0\xed\xee\xea \xaa\xe2\xe0";
// The byte \xb4 stands for Є here but for ґ in the CP1251 sample, so decoding with the wrong table
// changes the text.
const char sampleKoi8u[] = "\xf0\xd2\xc9\xd7\xa6\xd4, \xad\xc1\xce\xcf\xcb \xb4\xd7\xc1";

TEST(CodecHelpers, DecodeCyrillicFromEachEncoding)
{
    const QString expected = QString::fromUtf16(sample);
    EXPECT_EQ(UTF(sampleUtf8), expected);
    EXPECT_EQ(ANSI(sampleCp1251), expected);
    EXPECT_EQ(KOI(sampleKoi8u), expected);
    EXPECT_EQ(UTF("Неназначенные треки.m3u"), QString::fromUtf16(u"Неназначенные треки.m3u"));
    EXPECT_TRUE(UTF(nullptr).isEmpty());
}

TEST(DecodeTitle, PrefersUtf8ThenTheNamedCodecThenLatin1)
{
    const QString expected = QString::fromUtf16(sample);
    // The named codec matters only when the bytes are not valid UTF-8, so the first case ignores
    // "CP1251". A lone \xe9 is not valid UTF-8, and with an unknown or null codec it is read as
    // Latin-1.
    const struct
    {
        const char *bytes, *codec;
        QString title;
    } cases[] = {
        {sampleUtf8, "CP1251", expected},
        {sampleCp1251, "CP1251", expected},
        {sampleKoi8u, "KOI8U", expected},
        {"plain ASCII", "KOI8U", QStringLiteral("plain ASCII")},
        {"caf\xe9", "no-such-codec", QString::fromUtf8("café")},
        {"caf\xe9", nullptr, QString::fromUtf8("café")},
        // An overlong encoding is not UTF-8.
        {"\xc0\xaf", "cp-1252", QString::fromUtf8("À¯")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decodeTitle(c.bytes, c.codec), c.title) << c.bytes;
    EXPECT_TRUE(decodeTitle(nullptr, "CP1251").isEmpty());
}

} // namespace
