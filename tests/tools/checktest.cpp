// tovel-skin check on complete skins and on a table of broken ones.
#include "programrun.h"
#include "skinpictures.h"
#include "skintoolrun.h"
#include "testskin.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace {

// The names used here all differ, so each skin has a folder of its own and pictures left by one
// case can't change the report on another.
QString skinPath(const char *name)
{
    return QDir(testRoot()).filePath(QStringLiteral("skins/") + name);
}

// Replaces the line "key = ..." of skin.ini; an empty `line` removes it.
void editIni(const QString &dir, const QString &key, const QString &line)
{
    // A failed ASSERT leaves only this helper: the calling test runs on and is marked as failed.
    QFile ini(dir + "/skin.ini");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(ini.readAll()).split('\n');
    // QFile refuses to open a file that is already open, so it is closed before it is opened again
    // for writing.
    ini.close();
    // indexOf matches the pattern against the whole line, so "Cover_W" can't hit a longer key. A
    // key that isn't there fails the test instead of leaving the skin unbroken.
    const qsizetype index = lines.indexOf(QRegularExpression("^" + key + " = .*"));
    ASSERT_GE(index, 0) << qPrintable(key);
    if (line.isEmpty())
        lines.removeAt(index);
    else
        lines[index] = line;
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(lines.join('\n').toUtf8());
}

// The checksum that ends each PNG chunk, taken bit by bit with the lowest bit first. 0u - (crc &
// 1u) is all ones when the bit shifted out is 1 and zero otherwise, so the polynomial is mixed in
// without a branch.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        // Where char is signed, a byte such as 0x89 would widen to 0xffffff89 and disturb the
        // upper 24 bits too; the cast prevents that.
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header gives it a width of 0, as a drawing program might leave it.
void writeZeroWidthPng(const QString &path)
{
    // The chunk's type comes first because the checksum covers type and data, though not the
    // length.
    QByteArray header("IHDR");
    quint32 width = qToBigEndian<quint32>(0), height = qToBigEndian<quint32>(6);
    header.append(reinterpret_cast<const char *>(&width), 4);
    header.append(reinterpret_cast<const char *>(&height), 4);
    header.append("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, no interlace
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // The length counts the data alone: 4 bytes of width, 4 of height and the 5 after them make
    // 13, without the 4 of "IHDR". PNG numbers are big-endian.
    const quint32 length = qToBigEndian<quint32>(13), crc = qToBigEndian(crc32(header));
    png.append(reinterpret_cast<const char *>(&length), 4);
    png.append(header);
    png.append(reinterpret_cast<const char *>(&crc), 4);
    // The closing chunk: length 0, its type and its fixed checksum. The size is given because the
    // text starts with zero bytes, at which a plain C string would end.
    png.append(QByteArray("\x00\x00\x00\x00IEND\xae\x42\x60\x82", 12));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(png);
}

// An icon whose directory gives it 16x16 pixels while the PNG it holds is `size`:
// only decoding finds out how large it is.
void writeIconHidingItsSize(const QString &path, const QSize &size)
{
    // One byte per pixel and a single colour keep the file small however large `size` is.
    QImage picture(size, QImage::Format_Indexed8);
    picture.setColorTable({qRgb(255, 0, 0)});
    picture.fill(0);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));

    QByteArray icon;
    // The directory is written by hand: 6 bytes of file header and 16 for the one entry, hence the
    // 22 as the offset at which the PNG starts.
    QDataStream out(&icon, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(0) << quint16(1) << quint16(1);             // an icon file of one image
    out << quint8(16) << quint8(16) << quint8(0) << quint8(0); // 16x16, no palette
    out << quint16(1) << quint16(32) << quint32(png.size()) << quint32(22);
    // Appended directly, as streaming a QByteArray would put its length in front of the bytes and
    // move the PNG away from offset 22.
    icon.append(png);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(icon);
}

// Status 0 and not one line of output. The table of broken skins builds on this: the spaced skin
// itself has no faults.
TEST(SkinCheck, CompleteSkinsReportNothing)
{
    const QString solid = skinPath("solid");
    ASSERT_TRUE(writeTestSkin(solid, TestSkin::spaced()));
    // Room for just the three playlist rows wanted: from 110, 30 apart, on 200 pixels.
    TestSkin threeRows = TestSkin::spaced();
    // The rows take 110 to 139, 140 to 169 and 170 to 199, so the third ends on the window's last
    // pixel line.
    threeRows.layout.Settings_Y = 110;
    const QString threeRowsDir = skinPath("three_playlist_rows");
    ASSERT_TRUE(writeTestSkin(threeRowsDir, threeRows));
    // The default skin as its drawing tool makes it now, from the same tables.
    const QString drawn = skinPath("drawn");
    const ProgramRun draw = runProgram(QStringLiteral(TOVEL_DRAW_SKIN), {drawn});
    ASSERT_EQ(draw.status, 0) << draw.err.constData();
    const QString drawnCover = skinPath("drawn_cover");
    const ProgramRun drawCover =
        runProgram(QStringLiteral(TOVEL_DRAW_SKIN), {drawnCover, QStringLiteral("cover")});
    ASSERT_EQ(drawCover.status, 0) << drawCover.err.constData();
    // If the tool ignored "cover" it would draw the plain skin twice and the loop below would
    // still pass.
    ASSERT_TRUE(QFileInfo::exists(drawnCover + "/nocover.png"));
    for (const QString &dir :
         {solid, threeRowsDir, drawn, drawnCover, QStringLiteral(TOVEL_DEFAULT_SKIN),
          QStringLiteral(TOVEL_COVER_SKIN)}) {
        if (!QFileInfo(dir).isDir())
            continue; // the shipped skin is checked wherever the source tree has it
        const ToolRun run = runSkinTool({"check", dir});
        EXPECT_EQ(run.status, 0) << qPrintable(dir) << "\n" << qPrintable(run.lines.join('\n'));
        EXPECT_TRUE(run.lines.isEmpty()) << qPrintable(run.lines.join('\n'));
    }
}

// Each picture as large as the window is partly off screen wherever the spaced skin
// puts it: the check must name every one, whatever screen draws it.
TEST(SkinCheck, FollowsEveryPictureToItsPlace)
{
    for (const SkinPicture &picture : skinPictures) {
        // A background as large as the window fills it exactly, which is no fault.
        if (picture.placement.background)
            continue;
        TestSkin skin = TestSkin::spaced();
        // Exactly the window's size, and within the 240x320 screen: the picture is still loaded,
        // so it is judged by its place and not refused for its size.
        skin.sizes[picture.file] = {240, 200};
        const QString dir = skinPath(QByteArray("oversized_").append(picture.file).constData());
        ASSERT_TRUE(writeTestSkin(dir, skin));
        const ToolRun run = runSkinTool({"check", dir});
        EXPECT_EQ(run.status, 1) << picture.file;
        // The key is left open, since this test asks only that the picture is named; "outside"
        // takes both "partly outside" and "wholly outside". The file name is escaped so that its
        // dot matches just a dot.
        const QRegularExpression named(QStringLiteral("^Positions/\\w+: .*%1 at .* outside")
                                           .arg(QRegularExpression::escape(picture.file)));
        EXPECT_FALSE(run.lines.filter(named).isEmpty()) << picture.file << "\n"
                                                        << qPrintable(run.lines.join('\n'));
    }
}

// One row of the table: a fault put into the description before the skin is written, into the
// folder afterwards, or both. A null function changes nothing.
struct BrokenSkin
{
    // Also the skin's folder and the test's name, so it must be unique and made of letters, digits
    // and underscores.
    const char *name;
    std::function<void(TestSkin &)> changeSkin;
    std::function<void(const QString &dir)> changeFiles;
    // The whole output, in order; each entry is the start of its line.
    QStringList expected;
};

// GoogleTest finds this by the argument's type and shows the name in its messages; otherwise it
// would dump the bytes of the struct.
void PrintTo(const BrokenSkin &skin, std::ostream *out)
{
    *out << skin.name;
}

class SkinCheckBroken : public ::testing::TestWithParam<BrokenSkin>
{
};

// A skin unpacked from an archive may hold FIFOs: each is named, nothing waits on it.
TEST(SkinCheck, FifosInPlaceOfFilesAreNamedWithoutWaiting)
{
    const QString dir = skinPath("fifos");
    ASSERT_TRUE(writeTestSkin(dir, TestSkin::spaced()));
    for (const char *name : {"skin.ini", "play.png"}) {
        // mkfifo fails on a path that exists, so the real file has to go first.
        QFile::remove(dir + '/' + name);
        // A plain open of a FIFO for reading blocks until something opens it for writing, which
        // nothing here does: a check that tried it would hang.
        ASSERT_EQ(mkfifo(QFile::encodeName(dir + '/' + name), 0600), 0) << name;
    }
    const ToolRun run = runSkinTool({"check", dir}, {}, 5000);
    EXPECT_EQ(run.status, 1) << qPrintable(run.errors);
    // Only the two lines about the FIFOs are counted; whatever else the check says about this skin
    // is let through.
    EXPECT_EQ(run.lines.filter(QRegularExpression("^skin.ini: not a regular file")).size(), 1)
        << qPrintable(run.lines.join('\n'));
    EXPECT_EQ(
        run.lines.filter(QRegularExpression("^play.png: not loaded: not a regular file")).size(), 1)
        << qPrintable(run.lines.join('\n'));
}

TEST_P(SkinCheckBroken, NamesEachFault)
{
    const BrokenSkin &broken = GetParam();
    // Starting from a skin without faults, every line reported comes from the row's own change.
    TestSkin skin = TestSkin::spaced();
    if (broken.changeSkin)
        broken.changeSkin(skin);
    const QString dir = skinPath(broken.name);
    ASSERT_TRUE(writeTestSkin(dir, skin));
    // Has to follow writeTestSkin, which makes the files that are edited or replaced here.
    if (broken.changeFiles)
        broken.changeFiles(dir);

    const ToolRun run = runSkinTool({"check", dir});
    EXPECT_EQ(run.status, 1) << qPrintable(run.errors);
    // An ASSERT, because the loop indexes `expected` by the lines of the output and would run past
    // its end if there were more of them.
    ASSERT_EQ(run.lines.size(), broken.expected.size()) << qPrintable(run.lines.join('\n'));
    for (qsizetype i = 0; i < run.lines.size(); ++i)
        EXPECT_TRUE(run.lines[i].startsWith(broken.expected[i]))
            << "line " << i << ": " << qPrintable(run.lines[i]) << "\nexpected "
            << qPrintable(broken.expected[i]);
}

// Ranges in the messages include both ends: repeat.png, 10 pixels wide, at x 235 covers 235 to
// 244. Places are held against the screen's width of 240 and the window's height of 200. For
// repeated items the last one counts: with an interval of 23 the eleventh equalizer column starts
// at 10 + 10 * 23 = 240 and, 8 wide, ends at 247.
const BrokenSkin brokenSkins[] = {
    {"missing_picture",
     [](TestSkin &s) { s.missing << "shuffle.png"; },
     nullptr,
     {"shuffle.png: missing, stays empty (the shuffle mark)"}},
    {"picture_beyond_screen",
     [](TestSkin &s) {
         // A picture refused for its size gets this one line; its place is not reported as well.
         s.sizes["shuffle.png"] = {5600, 5600};
     },
     nullptr,
     {"shuffle.png: 5600x5600 pixels, larger than the 240x320 screen: not loaded, stays empty "
      "(the shuffle mark)"}},
    {"background_beyond_screen",
     [](TestSkin &s) {
         // One pixel line too many is enough. Losing this picture also costs the window its
         // height, hence the second line, but no complaints about places follow.
         s.sizes["bg_play.png"] = {240, 321};
     },
     nullptr,
     {"bg_play.png: 240x321 pixels, larger than the 240x320 screen: not loaded, stays empty",
      "bg_play.png: the window is as high as this picture: without it the window is 0 pixels "
      "high"}},
    {"picture_larger_than_its_header_says",
     nullptr,
     [](const QString &d) {
         // The directory claims 16x16, so the message is that of an unreadable picture and not the
         // one about a size beyond the screen.
         writeIconHidingItsSize(d + "/repeat.png", {2000, 2000});
     },
     {"repeat.png: not a picture that can be read"}},
    {"missing_key",
     nullptr,
     [](const QString &d) { editIni(d, "NameText_W", ""); },
     {"Positions/NameText_W: missing, read as 0",
      "Positions/NameText_W: 0: the title box shows nothing"}},
    {"unit_after_number",
     nullptr,
     [](const QString &d) { editIni(d, "Shuffle_X", "Shuffle_X = 12px"); },
     {"Positions/Shuffle_X: \"12px\" is not a number, read as 12"}},
    {"number_beyond_32_bits",
     nullptr,
     [](const QString &d) { editIni(d, "Repeat_X", "Repeat_X = 99999999999"); },
     {"Positions/Repeat_X: \"99999999999\" is beyond the 32-bit range, read as 2147483647",
      "Positions/Repeat_X: repeat.png at x 2147483647 to 2147483656, wholly outside the "
      "screen's x 0 to 239"}},
    {"short_colour",
     [](TestSkin &s) { s.colorTexts[2] = "12,34,56"; },
     nullptr,
     {"Colors/DetailsFontColor: \"12,34,56\" is not of the form RRR,GGG,BBB (three digits "
      "each), reads as 012,004,000"}},
    {"picture_past_right_edge",
     [](TestSkin &s) { s.layout.Repeat_X = 235; },
     nullptr,
     {"Positions/Repeat_X: repeat.png at x 235 to 244, partly outside the screen's x 0 to 239"}},
    {"picture_off_screen",
     [](TestSkin &s) { s.layout.PlayPauseButton_Y = 250; },
     nullptr,
     {"Positions/PlayPauseButton_Y: play.png at y 250 to 259, wholly outside the window's y 0 "
      "to 199",
      "Positions/PlayPauseButton_Y: pause.png at y 250 to 259, wholly",
      "Positions/PlayPauseButton_Y: stop.png at y 250 to 259, wholly"}},
    {"text_below_window",
     [](TestSkin &s) { s.layout.VolumeText_Y = 195; },
     nullptr,
     {"Positions/VolumeText_Y: the volume text at y 195 to 202, partly outside the window's y 0 "
      "to 199"}},
    {"title_box_too_wide",
     [](TestSkin &s) { s.layout.NameText_W = 230; },
     nullptr,
     {"Positions/NameText_X: the title box at x 20 to 249, partly outside the screen's x 0 to "
      "239"}},
    {"equalizer_columns_too_far_apart",
     [](TestSkin &s) { s.layout.Equal_Interval = 23; },
     nullptr,
     {"Positions/Equal_X: the equalizer's 11 columns of equal.png at x 10 to 247, partly "
      "outside the screen's x 0 to 239",
      "Positions/EqualCursor_X: equalcursor.png at x 10 to 249, partly outside"}},
    {"settings_rows_too_far_apart",
     [](TestSkin &s) { s.layout.Settings_Interval = 95; },
     nullptr,
     {"Positions/Settings_Y: the settings labels at y 20 to 217, partly outside the window's y 0 "
      "to 199",
      "Positions/SettingsCursor_Y: setcursor.png at y 20 to 219, partly outside",
      "bg_eq.png: holds 1 of the playlist screen's rows (from Settings_Y 20, Settings_Interval "
      "95 apart, in the 200 pixels shown): fewer than 3"}},
    {"two_playlist_rows",
     [](TestSkin &s) {
         // Rows at 100 and 145 fit, while a third would take 190 to 234 and isn't counted. The
         // third settings label and the cursor end at 197 and 199, still inside, so no line about
         // places joins this one.
         s.layout.Settings_Y = 100;
         s.layout.Settings_Interval = 45;
     },
     nullptr,
     {"bg_eq.png: holds 2 of the playlist screen's rows (from Settings_Y 100, Settings_Interval "
      "45 apart, in the 200 pixels shown): fewer than 3 leave little of a list in sight"}},
    {"playlist_rows_beyond_the_window",
     [](TestSkin &s) {
         // Rows are counted in the 200 pixels the window shows, not in the picture's 320: from
         // 110, two rows of 40 end at 189 and the next would need 229. The whole picture would
         // hold five.
         s.sizes["bg_eq.png"] = {240, 320};
         s.layout.Settings_Y = 110;
         s.layout.Settings_Interval = 40;
     },
     nullptr,
     {"bg_eq.png: 240x320 is larger than the 240x200 window",
      "bg_eq.png: holds 2 of the playlist screen's rows (from Settings_Y 110, Settings_Interval "
      "40 apart, in the 200 pixels shown)"}},
    {"playlist_rows_on_one_line",
     [](TestSkin &s) { s.layout.Settings_Interval = 0; },
     nullptr,
     {"bg_eq.png: holds 0 of the playlist screen's rows (from Settings_Y 20, Settings_Interval 0 "
      "apart"}},
    {"font_size_zero",
     [](TestSkin &s) { s.layout.NameFontSize = 0; },
     nullptr,
     {"Fonts/NameFontSize: 0 is no font size: the text is drawn in the default size"}},
    {"cover_box_off_screen",
     [](TestSkin &s) {
         // Too far on both axes: 200 + 60 - 1 = 259 across and 150 + 60 - 1 = 209 down, with a
         // line for each.
         s.cover = {200, 150, 60, 60};
     },
     nullptr,
     {"Positions/Cover_X: the cover box at x 200 to 259, partly outside the screen's x 0 to 239",
      "Positions/Cover_Y: the cover box at y 150 to 209, partly outside the window's y 0 to 199"}},
    {"cover_box_without_height",
     [](TestSkin &s) {
         // Sound to begin with, ending at x 69 and y 189, so that the edits below are the only
         // faults.
         s.cover = {10, 150, 60, 40};
     },
     [](const QString &d) {
         editIni(d, "Cover_H", "");
         // The value ends in the letter O, not a zero: reading stops there and leaves 6.
         editIni(d, "Cover_W", "Cover_W = 6O");
     },
     {"Positions/Cover_W: \"6O\" is not a number, read as 6",
      "Positions/Cover_H: missing, read as 0",
      "Positions/Cover_W: the cover box is 6x0 pixels: no cover is shown"}},
    {"broken_nocover",
     [](TestSkin &s) {
         s.cover = {10, 150, 60, 40};
     },
     [](const QString &d) {
         // The file is closed, and its text written out, when the lambda returns, before the check
         // runs.
         QFile file(d + "/nocover.png");
         file.open(QIODevice::WriteOnly);
         file.write("not a picture");
     },
     {"nocover.png: not a picture that can be read"}},
    {"zero_width_volumebar",
     nullptr,
     [](const QString &d) { writeZeroWidthPng(d + "/volumebar.png"); },
     {"volumebar.png: not a picture that can be read", "volumebar.png: 0x0 pixels: the volume bar "
                                                       "never shows"}},
};

// The row's name replaces the running number in the test's name, so a single row can be picked
// with a filter.
INSTANTIATE_TEST_SUITE_P(Table, SkinCheckBroken, ::testing::ValuesIn(brokenSkins),
                         [](const auto &info) { return std::string(info.param.name); });

// Status 2 sets a folder that can't be checked at all apart from status 1, a skin with faults.
TEST(SkinCheck, NoSkinAtAllIsStatusTwo)
{
    const QString empty = skinPath("empty");
    ASSERT_TRUE(QDir().mkpath(empty));
    // Opening creates the file and the temporary closes it at once: the folder exists and isn't
    // bare, yet holds no skin.
    QFile(empty + "/readme.txt").open(QIODevice::WriteOnly);

    const struct
    {
        // The second folder, "nowhere", is deliberately not created.
        QString dir;
        const char *message;
    } cases[] = {{empty, "not a skin"}, {skinPath("nowhere"), "no such folder"}};
    for (const auto &c : cases) {
        const ToolRun run = runSkinTool({"check", c.dir});
        EXPECT_EQ(run.status, 2) << qPrintable(c.dir);
        // The list of faults stays empty; the folder and the reason are in `errors` instead.
        EXPECT_TRUE(run.lines.isEmpty()) << qPrintable(run.lines.join('\n'));
        EXPECT_TRUE(run.errors.contains(c.dir) && run.errors.contains(c.message))
            << qPrintable(run.errors);
    }
}

} // namespace
