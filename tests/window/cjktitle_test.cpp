// A Japanese title in the skin's family: the letters DejaVu Sans lacks come from
// another installed font, so no glyph is the missing-glyph box. Run once with a
// CJK font in the fontconfig and once without (TOVEL_EXPECT_MISSING_GLYPHS), where
// the boxes must show, so the check is seen to tell them apart.
#include "windowtest.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

namespace {

TEST_F(WindowTest, AJapaneseTitleDrawsNoMissingGlyphBoxes)
{
    const QString title = QString::fromUtf8("坂本九 - 上を向いて歩こう");
    player->update([&](FakePlayer::State &st) {
        st.length = 1;
        st.titles = {title.toStdString()};
    });
    build();
    window->screen = PlayerScreen;
    play_position = -1;
    window->animate();
    ASSERT_EQ(window->titleText, title);

    // The glyphs as the window lays the title out, in its font.
    QTextLayout layout(window->titleText, window->nameFont);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int missing = 0;
    QStringList families;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        families << run.rawFont().familyName();
        for (quint32 glyph : run.glyphIndexes())
            missing += glyph == 0;
    }
    EXPECT_TRUE(families.contains("DejaVu Sans")) << families.join(", ").toStdString();
    if (qEnvironmentVariableIsSet("TOVEL_EXPECT_MISSING_GLYPHS")) {
        EXPECT_GT(missing, 0) << families.join(", ").toStdString();
    } else {
        EXPECT_EQ(missing, 0) << families.join(", ").toStdString();
        EXPECT_GT(families.size(), 1) << "the CJK letters come from another font";
    }
}

} // namespace
