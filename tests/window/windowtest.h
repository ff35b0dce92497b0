// What the window tests share: a fresh base directory and fake player per test, a
// window built from the solid-colour skin, and ways to read its frames.
#ifndef TOVEL_TESTS_WINDOWTEST_H
#define TOVEL_TESTS_WINDOWTEST_H

#include "fakeplayer.h"
#include "testskin.h"
#include "tovelplayer.h"
#include "xmmsctrl.h"

#include <QImage>
#include <QPainter>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the base directory for `skin` (skin name "Solid") and builds the window
    // there; the refresh timer is stopped so that only the test drives the ticks.
    TovelPlayer &build(const TestSkin &skin = TestSkin::spaced());
    void buildWindow();
    // Builds the window from the committed default skin, as it is found under the
    // base directory.
    void buildDefaultSkin();

    QImage frame() const { return window->backBuffer.toImage(); }

    // The track that every test finds in the music folder.
    static QString musicTrack();

    // One frame of the given draw alone, on a plain background of `background`, in
    // a buffer like the window's.
    QImage reference(const QColor &background, const std::function<void(QPainter &)> &draw) const;
    // The text as the window places it: on one line from x, baseline at y + size.
    QImage textReference(const QFont &font, const QColor &color, int x, int y, int size,
                         const QString &text, const QColor &background) const;

    QString baseDir;
    std::unique_ptr<FakePlayer> player;
    std::unique_ptr<TovelPlayer> window;
    TestSkin skin;
};

QColor pixel(const QImage &image, int x, int y);
inline QColor pixel(const QImage &image, const QPoint &point)
{
    return pixel(image, point.x(), point.y());
}
// Pixels of `color` from (x, y) rightwards / upwards, up to the first other one.
int runRight(const QImage &image, int x, int y, const QColor &color);
int runUp(const QImage &image, int x, int y, const QColor &color);
// Number of pixels of `color` inside `box`.
int countIn(const QImage &image, const QRect &box, const QColor &color);

// Compares the pixels of `box`; a reference that is only background there would
// prove nothing, so that fails too.
::testing::AssertionResult sameInBox(const QImage &actual, const QImage &expected, const QRect &box,
                                     const QColor &background);

// Readable failure messages.
inline void PrintTo(const QColor &color, std::ostream *out)
{
    *out << color.name().toStdString();
}

inline QColor picture(const char *name)
{
    return testSkinColor(name);
}

#endif
