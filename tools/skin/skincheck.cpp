/*
 * Compares a skin folder with what the player makes of it and returns one line of text per
 * problem. A SkinChecker serves one call: run() reads skin.ini into a layout, then a series of
 * checks appends to a shared list, so the lines come out in the order of the checks. That order
 * matters, because the picture check records the sizes that the bar and placement checks look up.
 * Placement first settles the window height, against which vertical positions are measured. Values
 * are judged as the player reads them, so one mistake can show up in more than one check.
 */
#include "skincheck.h"

#include "skinfolder.h"
#include "skinlayout.h"
#include "skinpictures.h"
#include "tovelplayer.h"
#include "zconfig.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSize>

#include <algorithm>
#include <limits>

namespace {

// Fewer rows on the playlist screen leave too little of a list in sight to choose from.
const int playlistRowsWanted = 3;

// Geometry is worked out in 64 bits: Equal_X + 10 * Equal_Interval and the like
// must not overflow on a skin with absurd values.
using Coord = qint64;

// The quotes make an empty value or stray blanks visible in a report.
QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// An invalid QColor has components of 0 and would print like a real black, so it gets words of its
// own. Valid colours are padded to the form skin.ini uses: 255, 8 and 0 give 255,008,000.
QString colorText(const QColor &color)
{
    if (!color.isValid())
        return QStringLiteral("an invalid colour, drawn black");
    return QString::asprintf("%03d,%03d,%03d", color.red(), color.green(), color.blue());
}

// Holds the state of a single check. The problem list is not cleared between runs, so a new folder
// needs a new object.
class SkinChecker
{
public:
    explicit SkinChecker(const QString &dir) : m_dir(dir) {}

    QStringList run()
    {
        const QString iniPath = m_dir.filePath(QStringLiteral("skin.ini"));
        // isFile() is false for a folder of that name too, which then counts as a missing
        // skin.ini.
        m_hasIni = QFileInfo(iniPath).isFile();
        // Read even when the file is absent: the later checks then work on the zeros the player
        // would use.
        m_definition = readSkinDefinition(iniPath);

        checkIni();
        checkPictures();
        if (m_hasIni) {
            // Skipped without a file, since one line from checkIni() already covers what would
            // otherwise be a "missing" line for each number and colour key.
            ZConfig config(iniPath, true);
            checkNumbers(config);
            checkColors(config);
        }
        // From here on the checks work on the layout and the picture sizes, not on the text of
        // skin.ini, so they also run when that file is missing.
        checkFontSizes();
        checkBars();
        checkPlacement();
        return m_problems;
    }

private:
    void report(const QString &subject, const QString &problem)
    {
        m_problems << subject + QStringLiteral(": ") + problem;
    }

    // The name must be spelled as in skinPictures. A name that was not recorded yields an invalid
    // size of -1x-1, which isEmpty() treats like a picture of no size.
    QSize pictureSize(const char *file) const { return m_sizes.value(QLatin1String(file)); }

    void checkIni()
    {
        if (!m_hasIni)
            report(QStringLiteral("skin.ini"),
                   QStringLiteral("missing: every position and font size reads 0, every colour "
                                  "black"));
    }

    // Reports the pictures that fail to load and fills m_sizes, which checkBars() and
    // checkPlacement() depend on.
    void checkPictures()
    {
        for (const SkinPicture &picture : skinPictures) {
            const QString name = QString::fromLatin1(picture.file);
            // Read as the window reads it, so that what is reported is what it shows.
            const SkinPictureRead read = readSkinPicture(m_dir.filePath(name));
            const QString emptied =
                QStringLiteral("stays empty (%1)").arg(QLatin1String(picture.role));
            switch (read.outcome) {
            case SkinPictureRead::Loaded:
                break;
            case SkinPictureRead::Missing:
                report(name, QStringLiteral("missing, ") + emptied);
                break;
            case SkinPictureRead::Unreadable:
                report(name, QStringLiteral("not a picture that can be read (%1), %2")
                                 .arg(read.error, emptied));
                break;
            case SkinPictureRead::TooLarge:
                report(name, QStringLiteral("%1x%2 pixels, larger than the %3x%4 screen: not "
                                            "loaded, %5")
                                 .arg(read.size.width())
                                 .arg(read.size.height())
                                 .arg(skinPictureMaxSize.width())
                                 .arg(skinPictureMaxSize.height())
                                 .arg(emptied));
                break;
            }
            // Recorded after a failure too, and from the image rather than from read.size: a
            // picture refused as too large stays empty on screen, so the later checks must not
            // measure it by the size in its file.
            m_sizes.insert(name, read.image.size());
        }
    }

    // Goes through the table of layout keys and reports at most one problem per key: missing, not
    // a number, or out of range. Each report ends with the value the player will use instead.
    void checkNumbers(const ZConfig &config)
    {
        // Blanks around the number and a sign are accepted, so " +12 " passes, while "12px", "1.5"
        // and an empty value do not.
        static const QRegularExpression decimal(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
        for (const SkinLayoutKey &entry : skinLayoutKeys) {
            const QString group = QString::fromLatin1(entry.group);
            const QString key = QString::fromLatin1(entry.key);
            const QString subject = group + QLatin1Char('/') + key;
            if (!config.hasEntry(group, key)) {
                report(subject, QStringLiteral("missing, read as 0"));
                continue;
            }
            const QString raw = config.readEntry(group, key);
            // The same conversion the reports quote as "read as", kept to 32 bits.
            const int32_t value = skinNumber(raw);
            if (!decimal.match(raw).hasMatch()) {
                report(
                    subject,
                    QStringLiteral("%1 is not a number, read as %2").arg(quoted(raw)).arg(value));
                continue;
            }
            bool ok = false;
            // Parsed again in 64 bits to tell whether the 32-bit reading kept the number.
            // 3000000000 fits 64 bits but can't equal any int32_t, so it is reported; a number too
            // long even for 64 bits clears ok and is reported as well.
            const qlonglong exact = raw.trimmed().toLongLong(&ok);
            if (!ok || exact != value)
                report(subject, QStringLiteral("%1 is beyond the 32-bit range, read as %2")
                                    .arg(quoted(raw))
                                    .arg(value));
        }
    }

    // Like checkNumbers(), reports at most one problem per key, but a colour's text must also
    // stand in fixed columns.
    void checkColors(const ZConfig &config)
    {
        // Three digits, one separator of any kind, three digits, one, three digits.
        static const QRegularExpression fixedColumns(
            QStringLiteral("^\\d{3}.\\d{3}.\\d{3}$"),
            QRegularExpression::DotMatchesEverythingOption);
        const QString group = QStringLiteral("Colors");
        for (const char *keyName : skinColorKeys) {
            const QString key = QString::fromLatin1(keyName);
            const QString subject = group + QLatin1Char('/') + key;
            if (!config.hasEntry(group, key)) {
                report(subject, QStringLiteral("missing, shown black (000,000,000)"));
                continue;
            }
            const QString raw = config.readEntry(group, key);
            const QColor color = colorFromText(raw);
            // The form is tested first, because the component test below cuts the text at fixed
            // places and would pick up the wrong characters from something like "1,2,3".
            if (!fixedColumns.match(raw).hasMatch()) {
                report(subject, QStringLiteral("%1 is not of the form RRR,GGG,BBB (three digits "
                                               "each), reads as %2")
                                    .arg(quoted(raw), colorText(color)));
                continue;
            }
            // Offsets 0, 4 and 8 step over the two separators. toInt() reads base 10, so leading
            // zeros do no harm: "255,300,010" gives 255, 300 and 10, and the 300 is reported
            // below.
            const int red = raw.mid(0, 3).toInt();
            const int green = raw.mid(4, 3).toInt();
            const int blue = raw.mid(8, 3).toInt();
            if (std::max({red, green, blue}) > 255)
                report(subject, QStringLiteral("%1 has a component above 255, reads as %2")
                                    .arg(quoted(raw), colorText(color)));
        }
    }

    void checkFontSizes()
    {
        for (const SkinLayoutKey &entry : skinLayoutKeys) {
            // The table covers the whole layout; the other groups may hold 0 or less without
            // losing their meaning as coordinates.
            if (qstrcmp(entry.group, "Fonts") != 0)
                continue;
            // The table entry carries a pointer to the layout member, so the size tested is the
            // one the player got. A missing key therefore yields two lines: "missing, read as 0"
            // from checkNumbers() and this one.
            const int32_t size = m_definition.layout.*entry.member;
            if (size <= 0)
                report(QStringLiteral("Fonts/") + QString::fromLatin1(entry.key),
                       QStringLiteral("%1 is no font size: the text is drawn in the default "
                                      "size")
                           .arg(size));
        }
    }

    // Tells what an empty picture costs on screen. A bar picture that failed to load gets this
    // line in addition to the one from checkPictures().
    void checkBars()
    {
        static const struct
        {
            const char *file;
            const char *bar;
        } bars[] = {
            {"volumebar.png", "the volume bar never shows"},
            {"progressbar.png", "the progress bar never shows"},
            {"equal.png", "the equalizer bars never show"},
        };
        for (const auto &bar : bars) {
            const QSize size = pictureSize(bar.file);
            if (size.width() <= 0 || size.height() <= 0)
                report(QString::fromLatin1(bar.file), QStringLiteral("%1x%2 pixels: %3")
                                                          .arg(size.width())
                                                          .arg(size.height())
                                                          .arg(QLatin1String(bar.bar)));
        }
    }

    // One axis of one element: the pixels from..to-1 must lie within 0..limit-1.
    void checkSpan(const QString &key, const QString &what, Coord from, Coord to, Coord limit,
                   bool horizontal)
    {
        // The range is half open: `to` is one past the last pixel, so a span ending exactly at the
        // limit fits. With a limit of 240, a span from 230 to 250 is reported as "x 230 to 249,
        // partly outside the screen's x 0 to 239".
        if (from >= 0 && to <= limit)
            return;
        const QString axis = horizontal ? QStringLiteral("x") : QStringLiteral("y");
        // A span of a single pixel is printed as one coordinate instead of "5 to 5".
        const QString span = to - from <= 1
                                 ? QStringLiteral("%1 %2").arg(axis).arg(from)
                                 : QStringLiteral("%1 %2 to %3").arg(axis).arg(from).arg(to - 1);
        const QString extent = horizontal ? QStringLiteral("the screen's x 0 to %1").arg(limit - 1)
                                          : QStringLiteral("the window's y 0 to %1").arg(limit - 1);
        // Wholly outside means that no pixel is in sight: to == 0 puts the last one at -1, and
        // from == limit puts the first one just past the edge.
        const bool wholly = to <= 0 || from >= limit;
        report(QStringLiteral("Positions/") + key,
               QStringLiteral("%1 at %2, %3 outside %4")
                   .arg(what, span, wholly ? QStringLiteral("wholly") : QStringLiteral("partly"),
                        extent));
    }

    // A picture drawn with its top-left corner at each of `corners`.
    void checkPicture(const char *file, const QString &prefix, const QList<QPoint> &corners,
                      const QString &xKey = QString(), const QString &yKey = QString())
    {
        // The corners are merged into one box around all copies of the picture, so a column or row
        // of copies gives at most one line per axis.
        const QSize size = pictureSize(file);
        if (size.isEmpty() || corners.isEmpty())
            return; // an empty picture draws nothing
        // The extremes are swapped on purpose, so that the first corner replaces all four. The
        // list is known not to be empty here, so they can't reach checkSpan().
        Coord left = std::numeric_limits<Coord>::max(), top = left;
        Coord right = std::numeric_limits<Coord>::min(), bottom = right;
        for (const QPoint &corner : corners) {
            left = std::min<Coord>(left, corner.x());
            top = std::min<Coord>(top, corner.y());
            // Widened before the addition: a corner near the largest int plus the picture's width
            // would overflow int.
            right = std::max<Coord>(right, Coord(corner.x()) + size.width());
            bottom = std::max<Coord>(bottom, Coord(corner.y()) + size.height());
        }
        const QString what = QString::fromLatin1(file);
        // The keys are usually the prefix with _X and _Y. A caller passes its own names when the
        // two coordinates come from keys with different prefixes, as for on.png and off.png.
        checkSpan(xKey.isEmpty() ? prefix + QStringLiteral("_X") : xKey, what, left, right,
                  screenWidth, true);
        checkSpan(yKey.isEmpty() ? prefix + QStringLiteral("_Y") : yKey, what, top, bottom,
                  m_windowHeight, false);
    }

    // A text drawn from (x, y) on its baseline y + fontSize: its first pixel and the
    // rows from its top to its baseline.
    void checkText(const QString &prefix, const QString &what, Coord x, Coord y, Coord fontSize)
    {
        // Across, one pixel is tested, because the width depends on the text being shown.
        // Downwards, y 300 with size 12 covers rows 300 to 311.
        checkSpan(prefix + QStringLiteral("_X"), what, x, x + 1, screenWidth, true);
        // At least one row is tested: a font size of 0 or less would give an empty or reversed
        // span, which could slip past the limit.
        checkSpan(prefix + QStringLiteral("_Y"), what, y, y + std::max<Coord>(fontSize, 1),
                  m_windowHeight, false);
    }

    // Checks the four screens one after the other against the screen's width and the window's
    // height. The height has to be set first, since checkSpan() callers pass it as their vertical
    // limit.
    void checkPlacement()
    {
        const QSize background = pictureSize("bg_play.png");
        m_windowHeight = background.height();
        // With no height, each element would be reported as outside, so one line stands for them
        // all and the check ends.
        if (m_windowHeight <= 0) {
            report(QStringLiteral("bg_play.png"),
                   QStringLiteral("the window is as high as this picture: without it the window "
                                  "is 0 pixels high and shows nothing"));
            return;
        }
        for (const char *file : {"bg_play.png", "bg_eq.png"}) {
            const QSize size = pictureSize(file);
            if (size.isEmpty())
                continue;
            // Too small is tested before too large, so a picture that is narrower but taller than
            // the window is reported for the part left unpainted. bg_play.png sets the window's
            // height itself and can differ in width alone.
            if (size.width() < screenWidth || size.height() < m_windowHeight)
                report(QString::fromLatin1(file),
                       QStringLiteral("%1x%2 does not cover the %3x%4 window: the rest of the "
                                      "screen is left unpainted")
                           .arg(size.width())
                           .arg(size.height())
                           .arg(screenWidth)
                           .arg(m_windowHeight));
            else if (size.width() > screenWidth || size.height() > m_windowHeight)
                report(QString::fromLatin1(file),
                       QStringLiteral("%1x%2 is larger than the %3x%4 window: the rest is never "
                                      "shown")
                           .arg(size.width())
                           .arg(size.height())
                           .arg(screenWidth)
                           .arg(m_windowHeight));
        }

        // The layout holds the values as read, so a missing key takes part in these checks with 0.
        const SkinLayout &l = m_definition.layout;
        const auto at = [](int x, int y) { return QList<QPoint>{QPoint(x, y)}; };

        // Player screen.
        for (const char *file : {"play.png", "pause.png", "stop.png"})
            checkPicture(file, QStringLiteral("PlayPauseButton"),
                         at(l.PlayPauseButton_X, l.PlayPauseButton_Y));
        // Pictures that take turns in one place are checked one by one, because their sizes may
        // differ: one can fit where the other runs over the edge.
        for (const char *file : {"next.png", "forward.png"})
            checkPicture(file, QStringLiteral("NextButton"), at(l.NextButton_X, l.NextButton_Y));
        for (const char *file : {"prew.png", "rewind.png"})
            checkPicture(file, QStringLiteral("PrewButton"), at(l.PrewButton_X, l.PrewButton_Y));
        checkPicture("volumebar.png", QStringLiteral("VolumeBar"),
                     at(l.VolumeBar_X, l.VolumeBar_Y));
        for (const char *file : {"volume.png", "mute.png"})
            checkPicture(file, QStringLiteral("VolumeMute"), at(l.VolumeMute_X, l.VolumeMute_Y));
        checkPicture("progressbar.png", QStringLiteral("ProgressBar"),
                     at(l.ProgressBar_X, l.ProgressBar_Y));
        checkPicture("shuffle.png", QStringLiteral("Shuffle"), at(l.Shuffle_X, l.Shuffle_Y));
        checkPicture("repeat.png", QStringLiteral("Repeat"), at(l.Repeat_X, l.Repeat_Y));

        checkText(QStringLiteral("VolumeText"), QStringLiteral("the volume text"), l.VolumeText_X,
                  l.VolumeText_Y, l.VolumeFontSize);
        checkText(QStringLiteral("TrackTime"), QStringLiteral("the track length"), l.TrackTime_X,
                  l.TrackTime_Y, l.TrackTimeFontSize);
        checkText(QStringLiteral("CurrentTime"), QStringLiteral("the elapsed time"),
                  l.CurrentTime_X, l.CurrentTime_Y, l.CurrentTimeFontSize);
        checkText(QStringLiteral("PlaylistDetail"), QStringLiteral("the playlist position"),
                  l.PlaylistDetail_X, l.PlaylistDetail_Y, l.DetailsFontSize);
        checkText(QStringLiteral("TrackDetail"), QStringLiteral("the stream details"),
                  l.TrackDetail_X, l.TrackDetail_Y, l.DetailsFontSize);

        // Width and height are reported separately, so a box with both at 0 gives two lines.
        if (l.NameText_W <= 0)
            report(QStringLiteral("Positions/NameText_W"),
                   QStringLiteral("%1: the title box shows nothing").arg(l.NameText_W));
        if (l.NameText_H <= 0)
            report(QStringLiteral("Positions/NameText_H"),
                   QStringLiteral("%1: the title box shows nothing").arg(l.NameText_H));
        // A box without a positive width and height has no pixels to place, and its spans would be
        // empty or reversed.
        if (l.NameText_W > 0 && l.NameText_H > 0) {
            checkSpan(QStringLiteral("NameText_X"), QStringLiteral("the title box"), l.NameText_X,
                      Coord(l.NameText_X) + l.NameText_W, screenWidth, true);
            checkSpan(QStringLiteral("NameText_Y"), QStringLiteral("the title box"), l.NameText_Y,
                      Coord(l.NameText_Y) + l.NameText_H, m_windowHeight, false);
        }

        // Equalizer screen: eleven columns, ten bands and the preamplification.
        QList<QPoint> cursorColumns;
        const QSize bar = pictureSize("equal.png");
        Coord barsLeft = std::numeric_limits<Coord>::max();
        Coord barsRight = std::numeric_limits<Coord>::min();
        // The outermost edges are gathered over the columns instead of being taken from the first
        // and last, because a negative Equal_Interval makes them run leftwards. With Equal_X 20,
        // an interval of 20 and a bar 8 wide, the last column starts at 220 and the span is x 20
        // to 227.
        for (int column = 0; column <= 10; ++column) {
            const Coord x = Coord(l.Equal_X) + Coord(column) * l.Equal_Interval;
            barsLeft = std::min(barsLeft, x);
            barsRight = std::max(barsRight, x + bar.width());
            // QPoint holds int, so the 64-bit position is clamped instead of wrapping round to one
            // that might look valid. A clamped position still lies outside the screen and is
            // reported.
            cursorColumns << QPoint(
                int(std::clamp<Coord>(Coord(l.EqualCursor_X) + Coord(column) * l.Equal_Interval,
                                      std::numeric_limits<int>::min(),
                                      std::numeric_limits<int>::max())),
                l.EqualCursor_Y);
        }
        // A bar picture of no size was already reported by checkBars(). The cursor is a picture of
        // its own and is checked either way.
        if (!bar.isEmpty()) {
            const QString what = QStringLiteral("the equalizer's 11 columns of equal.png");
            checkSpan(QStringLiteral("Equal_X"), what, barsLeft, barsRight, screenWidth, true);
            // A full bar stands on the base line: rows Equal_Y - height to Equal_Y - 1.
            checkSpan(QStringLiteral("Equal_Y"), QStringLiteral("a full equalizer bar"),
                      Coord(l.Equal_Y) - bar.height(), l.Equal_Y, m_windowHeight, false);
        }
        checkPicture("equalcursor.png", QStringLiteral("EqualCursor"), cursorColumns);

        // Settings screen: three rows, the first two with an on/off mark.
        QList<QPoint> cursorRows, markRows;
        Coord labelsTop = std::numeric_limits<Coord>::max();
        Coord labelsBottom = std::numeric_limits<Coord>::min();
        // As with the columns, the extremes are taken over the rows, so a negative interval works
        // too. With Settings_Y 60, an interval of 30 and font size 14, the rows start at 60, 90
        // and 120, and the labels span y 60 to 133.
        for (int row = 0; row < 3; ++row) {
            const Coord offset = Coord(row) * l.Settings_Interval;
            const Coord labelTop = l.Settings_Y + offset;
            labelsTop = std::min(labelsTop, labelTop);
            labelsBottom = std::max(labelsBottom, labelTop + std::max<Coord>(l.DetailsFontSize, 1));
            // Clamped for QPoint like the equalizer cursor. The cursor and the on/off mark share
            // this y, which is why the marks' vertical problems are reported under
            // SettingsCursor_Y.
            const int y =
                int(std::clamp<Coord>(l.SettingsCursor_Y + offset, std::numeric_limits<int>::min(),
                                      std::numeric_limits<int>::max()));
            cursorRows << QPoint(l.SettingsCursor_X, y);
            if (row < 2)
                markRows << QPoint(l.SettingsStatus_X, y);
        }
        // One pixel across, as in checkText(): the labels' width isn't measured here.
        checkSpan(QStringLiteral("Settings_X"), QStringLiteral("the settings labels"), l.Settings_X,
                  Coord(l.Settings_X) + 1, screenWidth, true);
        checkSpan(QStringLiteral("Settings_Y"), QStringLiteral("the settings labels"), labelsTop,
                  labelsBottom, m_windowHeight, false);
        checkPicture("setcursor.png", QStringLiteral("SettingsCursor"), cursorRows);
        for (const char *file : {"on.png", "off.png"})
            checkPicture(file, QString(), markRows, QStringLiteral("SettingsStatus_X"),
                         QStringLiteral("SettingsCursor_Y"));

        // Playlist screen: the settings rows, as many as its background holds.
        const int shownHeight = std::min(pictureSize("bg_eq.png").height(), m_windowHeight);
        // Counted in the smaller of the two heights, since rows on a part of the background below
        // the window's edge would not be seen.
        const int rows = playlistRowsHeld(shownHeight, l);
        if (rows < playlistRowsWanted)
            report(QStringLiteral("bg_eq.png"),
                   QStringLiteral("holds %1 of the playlist screen's rows (from Settings_Y %2, "
                                  "Settings_Interval %3 apart, in the %4 pixels shown): fewer than "
                                  "%5 leave little of a list in sight")
                       .arg(rows)
                       .arg(l.Settings_Y)
                       .arg(l.Settings_Interval)
                       .arg(shownHeight)
                       .arg(playlistRowsWanted));
    }

    QDir m_dir;
    bool m_hasIni = false;
    // The values the player works with, in contrast to the raw texts that checkNumbers() and
    // checkColors() read through ZConfig.
    SkinDefinition m_definition;
    // Sizes by file name as loaded, empty for pictures that failed; filled by checkPictures().
    QMap<QString, QSize> m_sizes;
    // Stays 0 until checkPlacement() takes it from bg_play.png, so no vertical span may be checked
    // earlier.
    int m_windowHeight = 0;
    QStringList m_problems;
};

} // namespace

// Does not ask whether `dir` is a skin folder at all; the command line settles that with
// skinFolderState() beforehand. An empty list means that no check found a problem.
QStringList checkSkin(const QString &dir)
{
    return SkinChecker(dir).run();
}
