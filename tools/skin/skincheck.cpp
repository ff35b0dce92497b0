/*
 * Compares what a skin folder holds with what the window needs, and collects one line of text for
 * each problem. The definition from skin.ini is read first, then the pictures, whose sizes are
 * kept by file name. Key checks work on the raw text of skin.ini, while geometry checks combine
 * the converted numbers with the recorded sizes. Later checks therefore rely on earlier ones, and
 * the order of the calls is also the order of the lines. The placement checks all end in one test
 * of a pixel span against the screen's width or the window's height.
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

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Components are padded to three digits, the form skin.ini itself uses: 7, 0, 255 gives
// "007,000,255".
QString colorText(const QColor &color)
{
    if (!color.isValid())
        return QStringLiteral("an invalid colour, drawn black");
    return QString::asprintf("%03d,%03d,%03d", color.red(), color.green(), color.blue());
}

// Holds the state of a single pass over one folder. run() is meant to be called once: the problems
// are appended to a member that is never cleared.
class SkinChecker
{
public:
    explicit SkinChecker(const QString &dir) : m_dir(dir) {}

    QStringList run()
    {
        const QString iniPath = m_dir.filePath(QStringLiteral("skin.ini"));
        const QFileInfo ini(iniPath);
        // isFile() is also true for a link to a regular file. A directory named skin.ini exists
        // without being a file and gets its own message; a link that leads nowhere counts as
        // missing.
        m_hasIni = ini.isFile();
        m_iniNotRegular = ini.exists() && !m_hasIni;
        // Read even when there is no regular file, because the font and placement checks below run
        // in either case and take their numbers from here.
        m_definition = readSkinDefinition(iniPath);

        checkIni();
        checkPictures();
        // The key checks need the text of the file: the converted definition cannot tell a missing
        // key from one that says 0. Without a file, the single line from checkIni() stands for all
        // the keys.
        if (m_hasIni) {
            ZConfig config(iniPath, true);
            checkNumbers(config);
            checkCoverKeys(config);
            checkColors(config);
        }
        checkFontSizes();
        // Needs the sizes recorded by checkPictures(), as checkPlacement() does after it.
        checkBars();
        checkPlacement();
        return m_problems;
    }

private:
    void report(const QString &subject, const QString &problem)
    {
        m_problems << subject + QStringLiteral(": ") + problem;
    }

    // A name that was never recorded gives a default QSize, which is -1x-1. Callers therefore test
    // for isEmpty() or <= 0, not for 0 alone.
    QSize pictureSize(const char *file) const { return m_sizes.value(QLatin1String(file)); }

    void checkIni()
    {
        if (m_iniNotRegular)
            report(QStringLiteral("skin.ini"),
                   QStringLiteral("not a regular file, not read: every position and font size "
                                  "reads 0, every colour black"));
        else if (!m_hasIni)
            report(QStringLiteral("skin.ini"),
                   QStringLiteral("missing: every position and font size reads 0, every colour "
                                  "black"));
    }

    // Reports each picture that did not load and records a size for every one, which the bar and
    // placement checks look up later.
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
            case SkinPictureRead::Refused:
                report(name, QStringLiteral("not loaded: %1, %2").arg(read.error, emptied));
                break;
            }
            // Recorded after the switch, so for every outcome. This is the size of the image in
            // hand; the TooLarge message instead quotes read.size, the size of the picture in the
            // file.
            m_sizes.insert(name, read.image.size());
        }
    }

    // One integer key: there, a number, within 32 bits.
    void checkNumber(const ZConfig &config, const QString &group, const QString &key)
    {
        // Blanks around the number and one sign are allowed. "12px", "1.5" and an empty value do
        // not match.
        static const QRegularExpression decimal(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
        const QString subject = group + QLatin1Char('/') + key;
        if (!config.hasEntry(group, key)) {
            report(subject, QStringLiteral("missing, read as 0"));
            return;
        }
        const QString raw = config.readEntry(group, key);
        // Converted before the form is judged, because each message below also tells which value
        // the text ends up as.
        const int32_t value = skinNumber(raw);
        if (!decimal.match(raw).hasMatch()) {
            report(subject,
                   QStringLiteral("%1 is not a number, read as %2").arg(quoted(raw)).arg(value));
            // The range test below relies on this return: once the text is known to be a whole
            // number, a failed conversion can only mean too many digits.
            return;
        }
        bool ok = false;
        // Parsed again in 64 bits to see whether the 32-bit value kept the number. 3000000000 fits
        // here but can equal no int32_t, so it is reported; a number too long even for 64 bits
        // leaves ok false.
        const qlonglong exact = raw.trimmed().toLongLong(&ok);
        if (!ok || exact != value)
            report(subject, QStringLiteral("%1 is beyond the 32-bit range, read as %2")
                                .arg(quoted(raw))
                                .arg(value));
    }

    void checkNumbers(const ZConfig &config)
    {
        for (const SkinLayoutKey &entry : skinLayoutKeys)
            checkNumber(config, QString::fromLatin1(entry.group), QString::fromLatin1(entry.key));
    }

    // The cover box is optional: a skin without any of its keys has none; one that
    // gives some is checked as the layout's keys are, and told when it shows no box.
    void checkCoverKeys(const ZConfig &config)
    {
        const QString group = QString::fromLatin1(coverBoxGroup);
        // One key present is enough to show that a cover box is intended, and from then on each
        // absent key of the group is reported as missing.
        bool any = false;
        for (const CoverBoxKey &entry : coverBoxKeys)
            any = any || config.hasEntry(group, QString::fromLatin1(entry.key));
        if (!any)
            return;
        for (const CoverBoxKey &entry : coverBoxKeys)
            checkNumber(config, group, QString::fromLatin1(entry.key));
        // The size is taken from the converted definition, so a width that is missing or
        // unreadable can lead to this line as well as to its own from checkNumber().
        const CoverBox &box = m_definition.cover;
        if (!box.shown())
            report(group + QStringLiteral("/Cover_W"),
                   QStringLiteral("the cover box is %1x%2 pixels: no cover is shown")
                       .arg(box.Cover_W)
                       .arg(box.Cover_H));
    }

    // The box on the player screen, and the skin's picture for an entry without a cover.
    void checkCoverBox()
    {
        const CoverBox &box = m_definition.cover;
        // A box that is not shown has no position worth checking, and its picture is not read
        // either.
        if (!box.shown())
            return;
        // Widened before the addition: Cover_X near the top of the 32-bit range plus Cover_W would
        // otherwise overflow.
        checkSpan(QStringLiteral("Cover_X"), QStringLiteral("the cover box"), box.Cover_X,
                  Coord(box.Cover_X) + box.Cover_W, screenWidth, true);
        checkSpan(QStringLiteral("Cover_Y"), QStringLiteral("the cover box"), box.Cover_Y,
                  Coord(box.Cover_Y) + box.Cover_H, m_windowHeight, false);
        const QString name = QString::fromLatin1(noCoverPictureFile);
        const SkinPictureRead read = readSkinPicture(m_dir.filePath(name));
        // Only these two outcomes give a line, so a skin that simply lacks this picture passes.
        if (read.outcome == SkinPictureRead::Unreadable)
            report(name, QStringLiteral("not a picture that can be read (%1): the cover box "
                                        "stays empty for an entry without a cover")
                             .arg(read.error));
        else if (read.outcome == SkinPictureRead::TooLarge)
            report(name, QStringLiteral("%1x%2 pixels, larger than the %3x%4 screen: not loaded")
                             .arg(read.size.width())
                             .arg(read.size.height())
                             .arg(skinPictureMaxSize.width())
                             .arg(skinPictureMaxSize.height()));
    }

    void checkColors(const ZConfig &config)
    {
        // Three digits, one separator of any kind, three digits, one, three digits.
        static const QRegularExpression fixedColumns(
            QStringLiteral("^\\d{3}.\\d{3}.\\d{3}$"),
            QRegularExpression::DotMatchesEverythingOption);
        const QString group = QString::fromLatin1(skinColorGroup);
        for (const SkinColorKey &entry : skinColorKeys) {
            const QString key = QString::fromLatin1(entry.key);
            const QString subject = group + QLatin1Char('/') + key;
            if (!config.hasEntry(group, key)) {
                report(subject, QStringLiteral("missing, shown black (000,000,000)"));
                continue;
            }
            const QString raw = config.readEntry(group, key);
            const QColor color = colorFromText(raw);
            // The raw text is matched without trimming, so "1,2,3" and "255,128,000" with a blank
            // in front are both reported. The dot accepts any separator, even a line break.
            if (!fixedColumns.match(raw).hasMatch()) {
                report(subject, QStringLiteral("%1 is not of the form RRR,GGG,BBB (three digits "
                                               "each), reads as %2")
                                    .arg(quoted(raw), colorText(color)));
                continue;
            }
            // The match above guarantees digits in these columns: 0 to 2, 4 to 6 and 8 to 10.
            // "300,000,128" gives 300, 0 and 128, and the 300 is what the next test catches.
            const int red = raw.mid(0, 3).toInt();
            const int green = raw.mid(4, 3).toInt();
            const int blue = raw.mid(8, 3).toInt();
            if (std::max({red, green, blue}) > 255)
                report(subject, QStringLiteral("%1 has a component above 255, reads as %2")
                                    .arg(quoted(raw), colorText(color)));
        }
    }

    // Works on the converted sizes, so a missing or unreadable key can be named twice: once for
    // its text and once here for what it does to the drawing. It also runs without a skin.ini.
    void checkFontSizes()
    {
        for (const SkinLayoutKey &entry : skinLayoutKeys) {
            // The table mixes the groups; only the entries of Fonts hold sizes, the others may
            // well be 0 or negative.
            if (qstrcmp(entry.group, "Fonts") != 0)
                continue;
            const int32_t size = m_definition.layout.*entry.member;
            if (size <= 0)
                report(QStringLiteral("Fonts/") + QString::fromLatin1(entry.key),
                       QStringLiteral("%1 is no font size: the text is drawn in the default "
                                      "size")
                           .arg(size));
        }
    }

    void checkBars()
    {
        for (const SkinPicture &picture : skinPictures) {
            // Only pictures whose entry says what an empty one leads to are looked at here. Such a
            // picture can get this line on top of the one from checkPictures().
            if (!picture.whenEmpty)
                continue;
            const QSize size = pictureSize(picture.file);
            if (size.width() <= 0 || size.height() <= 0)
                report(QString::fromLatin1(picture.file),
                       QStringLiteral("%1x%2 pixels: %3")
                           .arg(size.width())
                           .arg(size.height())
                           .arg(QLatin1String(picture.whenEmpty)));
        }
    }

    // One axis of one element: the pixels from..to-1 must lie within 0..limit-1.
    void checkSpan(const QString &key, const QString &what, Coord from, Coord to, Coord limit,
                   bool horizontal)
    {
        // The end is exclusive: with a limit of 240, a span from 200 to 240 fits and one to 241
        // does not.
        if (from >= 0 && to <= limit)
            return;
        const QString axis = horizontal ? QStringLiteral("x") : QStringLiteral("y");
        // The text names the last pixel, hence to - 1: from 230 to 250 reads "x 230 to 249". A
        // span of one pixel or less is given by its start alone.
        const QString span = to - from <= 1
                                 ? QStringLiteral("%1 %2").arg(axis).arg(from)
                                 : QStringLiteral("%1 %2 to %3").arg(axis).arg(from).arg(to - 1);
        const QString extent = horizontal ? QStringLiteral("the screen's x 0 to %1").arg(limit - 1)
                                          : QStringLiteral("the window's y 0 to %1").arg(limit - 1);
        // Wholly outside means that no pixel is left in range. With a limit of 240, a span
        // starting at 240 is wholly outside, and 230 to 250 only partly.
        const bool wholly = to <= 0 || from >= limit;
        report(QStringLiteral("Positions/") + key,
               QStringLiteral("%1 at %2, %3 outside %4")
                   .arg(what, span, wholly ? QStringLiteral("wholly") : QStringLiteral("partly"),
                        extent));
    }

    // A picture where its row places it: the box from the first repeat to the last.
    void checkPicture(const SkinPicture &picture)
    {
        const PicturePlacement &at = picture.placement;
        const QSize size = pictureSize(picture.file);
        // Backgrounds are left to checkBackground(). An entry without both position members has no
        // place in the layout to check, and the null members must not be followed below.
        if (size.isEmpty() || at.background || !at.x || !at.y)
            return; // an empty picture draws nothing
        const SkinLayout &l = m_definition.layout;
        // An entry without a step member gets 0, so its reach is 0 and the box is that of a single
        // picture.
        const Coord step = at.step ? l.*at.step : 0;
        // There is one step fewer than there are repeats: ten pictures 20 pixels apart reach 180
        // pixels from the first to the last.
        const Coord reach = step * (at.count - 1);
        Coord left = l.*at.x, top = l.*at.y;
        // Here the Y key gives the line the picture stands on, its bottom edge. With Y 200 and a
        // height of 30 the picture covers rows 170 to 199.
        if (at.standsOnY)
            top -= size.height();
        // Repeats run one way or the other; the box covers both ends.
        Coord right = left + size.width(), bottom = top + size.height();
        // A negative step makes the reach negative, so both ends go through min and max. Top 100,
        // height 10 and three repeats at -20 give a reach of -40 and a box from 60 to 110.
        if (at.down) {
            top = std::min(top, top + reach);
            bottom = std::max(bottom, bottom + reach);
        } else {
            left = std::min(left, left + reach);
            right = std::max(right, right + reach);
        }
        const QString file = QString::fromLatin1(picture.file);
        // The key named is the one that sets the position, even where the step or the picture's
        // size pushes the box out. Without a description of its own, the element is called by its
        // file name.
        checkSpan(keyOf(at.x), at.xWhat ? QString::fromLatin1(at.xWhat) : file, left, right,
                  screenWidth, true);
        checkSpan(keyOf(at.y), at.yWhat ? QString::fromLatin1(at.yWhat) : file, top, bottom,
                  m_windowHeight, false);
    }

    // The skin.ini key of a member of SkinLayout.
    static QString keyOf(int32_t SkinLayout::*member)
    {
        // Searches the same table that the number checks use, so a member is reported under the
        // key it is read from. A member without an entry gives an empty string.
        for (const SkinLayoutKey &entry : skinLayoutKeys)
            if (entry.member == member)
                return QString::fromLatin1(entry.key);
        return QString();
    }

    // The player screen's texts, each drawn from (x, y) on its baseline y + its font
    // size: its first pixel and the rows from its top to its baseline.
    void checkTexts()
    {
        static const struct
        {
            // Members instead of values, so that one row serves both to read the number from the
            // definition and to find its key with keyOf().
            int32_t SkinLayout::*x, SkinLayout::*y, SkinLayout::*fontSize;
            const char *what;
        } texts[] = {
            {&SkinLayout::VolumeText_X, &SkinLayout::VolumeText_Y, &SkinLayout::VolumeFontSize,
             "the volume text"},
            {&SkinLayout::TrackTime_X, &SkinLayout::TrackTime_Y, &SkinLayout::TrackTimeFontSize,
             "the track length"},
            {&SkinLayout::CurrentTime_X, &SkinLayout::CurrentTime_Y,
             &SkinLayout::CurrentTimeFontSize, "the elapsed time"},
            {&SkinLayout::PlaylistDetail_X, &SkinLayout::PlaylistDetail_Y,
             &SkinLayout::DetailsFontSize, "the playlist position"},
            {&SkinLayout::TrackDetail_X, &SkinLayout::TrackDetail_Y, &SkinLayout::DetailsFontSize,
             "the stream details"},
        };
        const SkinLayout &l = m_definition.layout;
        for (const auto &text : texts) {
            const QString what = QString::fromLatin1(text.what);
            const Coord x = l.*text.x, y = l.*text.y;
            // Only the first pixel is tested across: the width of the text is not worked out here,
            // so a text that runs off the right edge gives no line.
            checkSpan(keyOf(text.x), what, x, x + 1, screenWidth, true);
            // At least one row, so that a font size of 0 or less still leaves a position to test.
            // Y 300 with size 12 covers rows 300 to 311.
            checkSpan(keyOf(text.y), what, y, y + std::max<Coord>(l.*text.fontSize, 1),
                      m_windowHeight, false);
        }

        if (l.NameText_W <= 0)
            report(QStringLiteral("Positions/NameText_W"),
                   QStringLiteral("%1: the title box shows nothing").arg(l.NameText_W));
        if (l.NameText_H <= 0)
            report(QStringLiteral("Positions/NameText_H"),
                   QStringLiteral("%1: the title box shows nothing").arg(l.NameText_H));
        // A box without width or height has been reported already, and where it would stand no
        // longer matters.
        if (l.NameText_W > 0 && l.NameText_H > 0) {
            checkSpan(QStringLiteral("NameText_X"), QStringLiteral("the title box"), l.NameText_X,
                      Coord(l.NameText_X) + l.NameText_W, screenWidth, true);
            checkSpan(QStringLiteral("NameText_Y"), QStringLiteral("the title box"), l.NameText_Y,
                      Coord(l.NameText_Y) + l.NameText_H, m_windowHeight, false);
        }

        // The settings labels: one a row, in the rows of the settings cursor.
        const Coord labelsTop = l.Settings_Y;
        const Coord labelsBottom = labelsTop + std::max<Coord>(l.DetailsFontSize, 1);
        // Distance from the first label to the last: with four rows 30 pixels apart it is 90. The
        // min and max below keep the span right when the interval is negative.
        const Coord reach = Coord(settingsRowCount - 1) * l.Settings_Interval;
        checkSpan(QStringLiteral("Settings_X"), QStringLiteral("the settings labels"), l.Settings_X,
                  Coord(l.Settings_X) + 1, screenWidth, true);
        checkSpan(QStringLiteral("Settings_Y"), QStringLiteral("the settings labels"),
                  std::min(labelsTop, labelsTop + reach),
                  std::max(labelsBottom, labelsBottom + reach), m_windowHeight, false);
    }

    // A background as large as the window covers it and shows all of itself.
    void checkBackground(const SkinPicture &picture)
    {
        const QSize size = pictureSize(picture.file);
        // An empty background is already covered by checkPictures(), so it gets no second line
        // here.
        if (size.isEmpty())
            return;
        // Too small in either direction comes first: a background that is too narrow but also too
        // high gets only the line about the unpainted rest.
        if (size.width() < screenWidth || size.height() < m_windowHeight)
            report(QString::fromLatin1(picture.file),
                   QStringLiteral("%1x%2 does not cover the %3x%4 window: the rest of the "
                                  "screen is left unpainted")
                       .arg(size.width())
                       .arg(size.height())
                       .arg(screenWidth)
                       .arg(m_windowHeight));
        else if (size.width() > screenWidth || size.height() > m_windowHeight)
            report(QString::fromLatin1(picture.file),
                   QStringLiteral("%1x%2 is larger than the %3x%4 window: the rest is never "
                                  "shown")
                       .arg(size.width())
                       .arg(size.height())
                       .arg(screenWidth)
                       .arg(m_windowHeight));
    }

    // Sets the window's height before anything else, since every vertical check measures against
    // it.
    void checkPlacement()
    {
        const char *const windowPicture = skinPictureFile(&TovelPlayer::bgPlayPixmap);
        m_windowHeight = pictureSize(windowPicture).height();
        if (m_windowHeight <= 0) {
            report(QString::fromLatin1(windowPicture),
                   QStringLiteral("the window is as high as this picture: without it the window "
                                  "is 0 pixels high and shows nothing"));
            // With a height of 0 every vertical span would fall outside, so this one line replaces
            // a flood of lines with the same cause.
            return;
        }
        checkTexts();
        checkCoverBox();
        for (const SkinPicture &picture : skinPictures) {
            if (picture.placement.background)
                checkBackground(picture);
            else
                checkPicture(picture);
        }

        // The playlist screen: the settings rows, as many as its background holds.
        const SkinLayout &l = m_definition.layout;
        const char *const listPicture = skinPictureFile(&TovelPlayer::bgEqPixmap);
        // Rows below the window's edge are out of sight, and so are those below the picture's: the
        // lower of the two heights counts. A picture of 400 pixels in a window of 320 counts as
        // 320.
        const int shownHeight = std::min(pictureSize(listPicture).height(), m_windowHeight);
        const int rows = playlistRowsHeld(shownHeight, l);
        // The count comes from playlistRowsHeld(); the message lists all that went into it, so
        // that the skin's maker can see which number to change.
        if (rows < playlistRowsWanted)
            report(QString::fromLatin1(listPicture),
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
    bool m_iniNotRegular = false;
    // Filled once at the start of run() and only read afterwards.
    SkinDefinition m_definition;
    // Keyed by file name, as in the picture table; looked up through pictureSize().
    QMap<QString, QSize> m_sizes;
    // Stays 0 until checkPlacement() sets it, so checks that use it must be called from there,
    // after that point.
    int m_windowHeight = 0;
    QStringList m_problems;
};

} // namespace

// Each call makes a new checker, so nothing carries over from one folder to the next.
QStringList checkSkin(const QString &dir)
{
    return SkinChecker(dir).run();
}
