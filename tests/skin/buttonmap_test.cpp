/*
 * Checks parseButtonMap against written maps, good and bad, and then the built-in default text,
 * comparing both the pairs it returns and the number of problems it reports.
 */
#include "buttonmap.h"

#include <gtest/gtest.h>

namespace {

TEST(ButtonMap, PairsReadAndBadOnesAreLeftOutWithTheirReason)
{
    // Codes run from 1 to 767 in plain decimal digits: 0, 768, a sign, 0x1c and a lone 5 give one
    // problem each, six in that row, and no pair.
    const struct
    {
        const char *text;
        ButtonMap map;
        int problems;
    } cases[] = {
        {"115:PageUp, 114:pagedown 1:#",
         {{115, Qt::Key_PageUp}, {114, Qt::Key_PageDown}, {1, Qt::Key_NumberSign}},
         0},
        {"  ,, ", {}, 0},
        // The last of a code given twice counts.
        {"28:Up,28:Down", {{28, Qt::Key_Down}}, 0},
        {"28:Escape 59:F1", {{59, Qt::Key_F1}}, 1},
        {"0:Up 768:Up -1:Up +5:Up 0x1c:Up 5", {}, 6},
        {"767:Up :Up 28:", {{767, Qt::Key_Up}}, 2},
    };
    for (const auto &c : cases) {
        QStringList problems;
        EXPECT_EQ(parseButtonMap(QString::fromLatin1(c.text), &problems), c.map) << c.text;
        EXPECT_EQ(problems.size(), c.problems)
            << c.text << ": " << problems.join("; ").toStdString();
    }
}

TEST(ButtonMap, TheDefaultMapReadsWhole)
{
    QStringList problems;
    const ButtonMap map = parseButtonMap(QString::fromLatin1(defaultButtonMapText), &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
    EXPECT_EQ(map.value(115), Qt::Key_PageUp);
    EXPECT_EQ(map.value(114), Qt::Key_PageDown);
}

} // namespace
