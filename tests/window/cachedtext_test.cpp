// The window's texts drawn through CachedText against QPainter::drawText, pixel for
// pixel, in the fonts and colours of the default skin and of the solid test skin;
// and the default skin's title box, which shows a title's accents and descenders.
#include "cachedtext.h"
#include "windowtest.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <string>
#include <vector>

namespace {

// Texts as the player screen shows them, and others that a title may hold.
const QStringList lineTexts = {
    "50%",
    "0%",
    "100%",
    "04:05",
    "-01:01",
    "99:59",
    "3/12",
    "128 KBPS 44 KHZ STEREO",
    "22 KBPS 11 KHz MONO",
    "0123456789",
    "",
    " ",
    "  spaced  out  ",
    "Artist - A title long enough to scroll past the edge of its box",
    QString::fromUtf8("Исполнитель — Название песни"),
    QString::fromUtf8("Перемешивание"),
    QString::fromUtf8("Mixed Latin и кириллица 42"),
    QString::fromUtf8("Ärger über Öl, œuvre, naïve"),
    QString::fromUtf8("עברית ו English"),
    QString::fromUtf8("€ ™ … « » ‰"),
    "tab\there",
    "new\nline",
    "carriage\rreturn",
    QString("line") + QChar(QChar::LineSeparator) + "separator",
    QString("paragraph") + QChar(QChar::ParagraphSeparator) + "separator",
    QString("object") + QChar(QChar::ObjectReplacementCharacter) + "here",
    "Tom & Jerry",
};

// A title box's texts: ones that fit, and ones QPainter lays out in its own way.
const QStringList centredTexts = {
    "Short",
    "",
    " ",
    " padded ",
    QString::fromUtf8("Песня"),
    QString::fromUtf8("Mixed Latin и кириллица"),
    "two\nlines",
    "tab\there",
    "cr\rhere",
    "Tom & Jerry",
    QString("A variant far too long for the title box to hold") + QChar(0x9c) + "Short one",
    QString("Fits") + QChar(0x9c) + "Other",
    QString("Neither variant fits into this title box at all") + QChar(0x9c) +
        "Nor does the second one fit into the box",
    "Artist - A title long enough to stick out of the box on both sides",
};

// A text style of the skin under test; `name` only labels the failure messages.
struct Font
{
    const char *name;
    QFont font;
    QColor color;
};

::testing::AssertionResult sameImage(const QImage &actual, const QImage &expected)
{
    // Sizes come first, because the loops below run over the size of `expected` and would read
    // outside a smaller `actual`.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "sizes differ";
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y))
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << " is "
                       << actual.pixelColor(x, y).name().toStdString() << ", expected "
                       << expected.pixelColor(x, y).name().toStdString();
    return ::testing::AssertionSuccess();
}

// Tells the texts that must change the background from those that rightly leave it as it was, such
// as "" and " ".
bool hasInk(const QString &text)
{
    return !text.trimmed().isEmpty();
}

// Rows from the first to the last in `area` where `image` differs from `empty`.
int inkHeight(const QImage &image, const QImage &empty, const QRect &area)
{
    // -1 stands for no differing row found yet, since 0 is a valid row.
    int top = -1, bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != empty.pixel(x, y)) {
                top = top < 0 ? y : top;
                bottom = y;
                // One differing pixel settles the row; the search goes on with the next one, which
                // may move `bottom` further down.
                break;
            }
    // Both ends count: ink first seen in row 12 and last in row 20 makes 9 rows. Blank rows
    // between them are included.
    return top < 0 ? 0 : bottom - top + 1;
}

// The rows `text` covers in `font`, drawn whole on a plain ground of `ground`.
int fullInkHeight(const QFont &font, const QColor &color, const QColor &ground, const QString &text)
{
    // Leaves room on every side so that nothing of the text is cut. With a font height of 14 the
    // image is 42 rows high and the baseline lies at 28, which leaves 28 rows for accents and 14
    // for descenders, and 14 columns are free before and after the advance.
    const QFontMetrics metrics(font);
    const QSize size(metrics.horizontalAdvance(text) + 2 * metrics.height(), 3 * metrics.height());
    QImage empty(size, QImage::Format_ARGB32_Premultiplied);
    // The ground matters to the count: the soft edge of a letter is blended with it, and a row
    // whose pixels all blend to the ground's own colour is not seen as ink.
    empty.fill(ground);
    // QImage shares its data until one copy is written to, so painting on `drawn` leaves `empty`
    // plain.
    QImage drawn = empty;
    QPainter painter(&drawn);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QPoint(metrics.height(), 2 * metrics.height()), text);
    painter.end();
    return inkHeight(drawn, empty, drawn.rect());
}

} // namespace

// The parameter picks the skin for every test below: false builds the solid test skin, true the
// default one. Each test draws a text twice on equal backgrounds, once through QPainter and once
// through the cache, and compares the two frames.
class CachedTextTest : public WindowTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        // This override hides the base fixture's SetUp, so it has to be called here, before a
        // window is built.
        WindowTest::SetUp();
        if (GetParam())
            buildDefaultSkin();
        else
            build();
    }

    // The order is relied on: LineFollowsEveryChangeOfTextAndFont picks the volume font as 1 and
    // the current time font as 3. A new entry belongs at the end.
    std::vector<Font> fonts() const
    {
        return {{"name", window->nameFont, window->nameColor},
                {"volume", window->volumeFont, window->volumeColor},
                {"details", window->detailsFont, window->detailsColor},
                {"current time", window->currentTimeFont, window->currentTimeColor},
                {"track time", window->trackTimeFont, window->trackTimeColor}};
    }

    // One frame on the skin's background, drawn the way `draw` does.
    QImage render(const std::function<void(QPainter &)> &draw) const
    {
        // A new pixmap holds undefined pixels, so the background is drawn before anything else.
        // Two frames can only be compared because both start from it.
        QPixmap buffer(window->backBuffer.size());
        QPainter painter(&buffer);
        painter.drawPixmap(0, 0, window->bgPlayPixmap);
        // The cached side of the comparisons never sets a font on the painter. It starts with the
        // window's font, so a text in another font comes out right only if the cache uses the font
        // passed to it.
        painter.setFont(window->font());
        draw(painter);
        painter.end();
        return buffer.toImage();
    }

    // The frame with no text at all, against which the tests check that the expected picture
    // really shows something. Without that, two frames that both drew nothing would pass as equal.
    QImage background() const
    {
        return render([](QPainter &) {});
    }

    QRect nameBox() const
    {
        const SkinLayout &l = window->layout;
        return QRect(l.NameText_X, l.NameText_Y, l.NameText_W, l.NameText_H);
    }
};

TEST_P(CachedTextTest, LineMatchesDrawTextInEveryFont)
{
    const QImage empty = background();
    for (const Font &f : fonts()) {
        for (const QString &text : lineTexts) {
            // drawText takes the point as the start of the baseline, not as a top left corner.
            // Adding the pixel size brings the line down into the picture: a font of 11 pixels
            // gets its baseline at row 19.
            const QPoint origin(12, 8 + f.font.pixelSize());
            const QImage expected = render([&](QPainter &p) {
                p.setFont(f.font);
                p.setPen(f.color);
                p.drawText(origin, text);
            });
            // A new cache for every text and font, so each line here is drawn with nothing kept
            // from before. Reuse is the matter of the next test.
            CachedText cached;
            const QImage actual = render([&](QPainter &p) {
                p.setPen(f.color);
                cached.drawLine(p, f.font, origin, text);
            });
            EXPECT_TRUE(sameImage(actual, expected))
                << f.name << " font, \"" << text.toStdString() << "\"";
            // Texts of nothing but spaces leave the background unchanged and are exempt.
            if (hasInk(text)) {
                EXPECT_FALSE(sameImage(expected, empty)) << "nothing drawn: " << text.toStdString();
            }
        }
    }
}

TEST_P(CachedTextTest, LineFollowsEveryChangeOfTextAndFont)
{
    // One cache through a sequence of frames, as the elapsed time and the volume
    // change under it: every frame must show the current text in the current font.
    const std::vector<Font> all = fonts();
    // The repeats ask for a text that was just drawn, the empty string and the tabbed text come
    // between two uses of the same text, and the lengths grow and shrink, so that remains of a
    // longer text would show.
    const QStringList sequence = {"00:01",     "00:01", "00:02", "",     "00:02", "10:00",
                                  "tab\there", "10:00", "0%",    "100%", "100%"};
    CachedText cached;
    int frameNumber = 0;
    // The current time font comes back after the volume font, so what was drawn before with the
    // same font and texts has to come out the same again.
    for (const Font &f : {all[3], all[1], all[3]}) {
        for (const QString &text : sequence) {
            // The origin moves with every frame, even when the text repeats, so a kept text must
            // follow its new place. Frame 0 draws at 20,30 and frame 4 at 21,34; the places repeat
            // after 15 frames.
            const QPoint origin(20 + frameNumber % 3, 30 + frameNumber % 5);
            const QImage expected = render([&](QPainter &p) {
                p.setFont(f.font);
                p.setPen(f.color);
                p.drawText(origin, text);
            });
            const QImage actual = render([&](QPainter &p) {
                p.setPen(f.color);
                cached.drawLine(p, f.font, origin, text);
            });
            EXPECT_TRUE(sameImage(actual, expected)) << "frame " << frameNumber << ", " << f.name
                                                     << " font, \"" << text.toStdString() << "\"";
            ++frameNumber;
        }
    }
}

TEST_P(CachedTextTest, ScrollingTitleMatchesDrawTextAtEveryOffset)
{
    const SkinLayout &l = window->layout;
    const QString title = "Artist - A title long enough to scroll past the box";
    const int width = QFontMetrics(window->nameFont).horizontalAdvance(title);
    // The title has to be wider than its box, or there would be nothing to scroll and the offset
    // made from the two widths would lose its meaning.
    ASSERT_GT(width, l.NameText_W);
    const QImage empty = background();
    CachedText cached;
    // The offset made from the widths puts the title's end 2 pixels short of the box's right edge:
    // with a width of 300 and a box of 200 it is 102, and the text ends 198 pixels into the box.
    // The negative offsets start it right of the box's left edge, and the final 5 jumps back.
    for (int offset : {0, 1, 2, 3, 17, 64, width - l.NameText_W + 2, -1, -2, 5}) {
        const QPoint origin(l.NameText_X - offset, l.NameText_Y + l.NameFontSize);
        const QImage expected = render([&](QPainter &p) {
            // Both sides draw under the same clip, as the title runs past the box at either end
            // and only the part inside is compared.
            p.setClipRect(nameBox());
            p.setFont(window->nameFont);
            p.setPen(window->nameColor);
            p.drawText(origin, title);
        });
        const QImage actual = render([&](QPainter &p) {
            p.setClipRect(nameBox());
            p.setPen(window->nameColor);
            cached.drawLine(p, window->nameFont, origin, title);
        });
        EXPECT_TRUE(sameImage(actual, expected)) << "offset " << offset;
        EXPECT_FALSE(sameImage(expected, empty)) << "offset " << offset;
    }
}

TEST_P(CachedTextTest, CentredMatchesDrawTextInEveryFont)
{
    const QImage empty = background();
    for (const Font &f : fonts()) {
        // The title box and two others that differ in place and size; the last is only 12 pixels
        // high.
        for (const QRect &box : {nameBox(), QRect(30, 20, 120, 40), QRect(5, 5, 60, 12)}) {
            for (const QString &text : centredTexts) {
                const QImage expected = render([&](QPainter &p) {
                    p.setClipRect(box);
                    p.setFont(f.font);
                    p.setPen(f.color);
                    p.drawText(box, Qt::AlignCenter, text);
                });
                // Made outside the frame loop, so the second frame meets what the first one left
                // in it, but new for each text, so the first frame starts with nothing.
                CachedText cached;
                // Twice: once as it is shaped, once from what was kept.
                for (int frameNumber = 0; frameNumber < 2; ++frameNumber) {
                    const QImage actual = render([&](QPainter &p) {
                        p.setClipRect(box);
                        p.setPen(f.color);
                        cached.drawCentred(p, f.font, box, text);
                    });
                    EXPECT_TRUE(sameImage(actual, expected))
                        << f.name << " font, box " << box.width() << "x" << box.height()
                        << ", frame " << frameNumber << ", \"" << text.toStdString() << "\"";
                }
                if (hasInk(text)) {
                    EXPECT_FALSE(sameImage(expected, empty))
                        << "nothing drawn: " << text.toStdString();
                }
            }
        }
    }
}

TEST_P(CachedTextTest, CentredFollowsAChangedBox)
{
    // Without a clip of the painter's own: a text wider or higher than its box is
    // cut at the box.
    const QString title = QString::fromUtf8("Песня - Song");
    CachedText cached;
    // One cache goes through all the boxes. The second loses 10 pixels at its left, which moves
    // the centre by 5; later ones change the height by a single pixel, the width, or leave only 6
    // rows. The first box comes back at the end, so a place kept from the box before would show.
    for (const QRect &box :
         {nameBox(), nameBox().adjusted(10, 0, 0, 0), QRect(40, 10, 150, 30),
          QRect(40, 10, 150, 31), QRect(60, 10, 40, 30), QRect(40, 10, 150, 6), nameBox()}) {
        const QImage expected = render([&](QPainter &p) {
            p.setFont(window->nameFont);
            p.setPen(window->nameColor);
            p.drawText(box, Qt::AlignCenter, title);
        });
        const QImage actual = render([&](QPainter &p) {
            p.setPen(window->nameColor);
            cached.drawCentred(p, window->nameFont, box, title);
        });
        EXPECT_TRUE(sameImage(actual, expected))
            << "box at " << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    }
}

INSTANTIATE_TEST_SUITE_P(Skins, CachedTextTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Default" : "Solid"; });

// The default skin's title, as the player screen draws it into its box.
class DefaultSkinTitleTest : public CachedTextTest
{
protected:
    // Sets the title's fields by hand and paints straight away. animate() is left out because it
    // takes the title from the player and would replace the one given here. The width is measured
    // in the same font that the title is drawn in, since it must belong to the new text.
    QImage playerFrame(const QString &title)
    {
        window->titleText = title;
        window->titleWidth = QFontMetrics(window->nameFont).horizontalAdvance(title);
        // Set again for every frame, so that no shift left over from an earlier title moves this
        // one.
        window->titleOffset = 0;
        window->titleStep = 1;
        window->screen = PlayerScreen;
        window->paintPlayer();
        return frame();
    }
};

TEST_P(DefaultSkinTitleTest, ShowsAccentsOfCapitalsAndDescendersCentredAndScrolling)
{
    // Accents rise above the capitals and descenders hang below the baseline: a box
    // or baseline that cuts either shows fewer rows of the title than it covers.
    const QString word = QString::fromUtf8("ÉÁЁЙ gjpq");
    const QString centred = word;
    const QString scrolling = word + "  " + word + "  " + word;
    // These two checks keep the cases apart: the single word must fit into the box and the tripled
    // one must not. If a skin with another font or box broke either, both titles would take the
    // same way through the painting.
    ASSERT_LE(QFontMetrics(window->nameFont).horizontalAdvance(centred), nameBox().width());
    ASSERT_GT(QFontMetrics(window->nameFont).horizontalAdvance(scrolling), nameBox().width());

    // An empty title gives the frame to compare with, so that only the title's own pixels count as
    // ink.
    const QImage empty = playerFrame(QString());
    // One corner pixel of the empty box stands for its ground, on which the word is then drawn
    // uncut for the reference height.
    const QColor ground = empty.pixelColor(nameBox().topLeft());
    const int whole = fullInkHeight(window->nameFont, window->nameColor, ground, word);
    // The word must cover more rows than the font's pixel size. Otherwise a box of just that
    // height would cut nothing, and the comparison below could not fail.
    ASSERT_GT(whole, window->nameFont.pixelSize());
    for (const QString &title : {centred, scrolling}) {
        const QImage shown = playerFrame(title);
        // The long title only repeats the word, so the same number of rows is right for both.
        EXPECT_EQ(inkHeight(shown, empty, nameBox()), whole) << title.toStdString();
    }
}

// Runs with the default skin only. The tests written for CachedTextTest belong to that fixture and
// are not repeated for this one.
INSTANTIATE_TEST_SUITE_P(Skins, DefaultSkinTitleTest, ::testing::Values(true),
                         [](const auto &) { return "Default"; });
