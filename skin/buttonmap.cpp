/*
 * Turns the text of a button map into a hash from evdev codes to Qt keys, and checks such text for
 * the settings. Both paths split the text in the same way and pass each piece to parsePair, so the
 * check keeps exactly the pairs that the parser accepts. Key names are looked up in one table,
 * which also serves the way back from key to name.
 */
#include "buttonmap.h"

#include "texthelpers.h"
#include "tovelsettings.h"

#include <QRegularExpression>
#include <QtDebug>

namespace {

struct KeypadKey
{
    const char *name;
    int key;
};

// Every key a screen's key table answers.
constexpr KeypadKey keypadKeys[] = {
    {"Up", Qt::Key_Up},
    {"Down", Qt::Key_Down},
    {"Left", Qt::Key_Left},
    {"Right", Qt::Key_Right},
    {"Return", Qt::Key_Return},
    {"PageUp", Qt::Key_PageUp},
    {"PageDown", Qt::Key_PageDown},
    {"F1", Qt::Key_F1},
    {"F2", Qt::Key_F2},
    {"F3", Qt::Key_F3},
    {"F26", Qt::Key_F26},
    {"F28", Qt::Key_F28},
    {"F29", Qt::Key_F29},
    {"#", Qt::Key_NumberSign},
    {"*", Qt::Key_Asterisk},
    {"0", Qt::Key_0},
};

} // namespace

const char defaultButtonMapText[] =
    "115:PageUp, 114:PageDown, 113:0, 164:Up, 207:Up, 119:Up, 128:Down, 96:Return, 1:F2";

// Case does not matter, so "pageup" finds PageUp. The result 0 can mean "not found" because no key
// in the table has that value; the key named "0" has its character code.
int keypadKeyOf(const QString &name)
{
    for (const KeypadKey &k : keypadKeys)
        if (name.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0)
            return k.key;
    return 0;
}

QString keypadKeyName(int qtKey)
{
    for (const KeypadKey &k : keypadKeys)
        if (k.key == qtKey)
            return QLatin1String(k.name);
    return {};
}

namespace {

// A run of commas and blanks counts as one separator. A blank inside a pair therefore breaks it:
// "115: PageUp" splits into "115:" and "PageUp", and both are rejected.
const QRegularExpression &pairSeparators()
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    return separators;
}

// One pair CODE:KEY into `code` and `key`; false, with `problem`, when it does not read.
bool parsePair(const QString &pair, int *code, int *key, QString *problem)
{
    // The first colon divides the pair, so "115:PageUp" gives 115 and PageUp. Without a colon the
    // index is -1, and the code stays 0 and fails the range test below.
    const qsizetype colon = pair.indexOf(QLatin1Char(':'));
    const QString codeText = pair.left(colon);
    // Digits only: toInt would also take a sign or a hexadecimal prefix.
    const bool digits = colon > 0 && isAllDigits(codeText);
    *code = digits ? codeText.toInt() : 0;
    *key = colon > 0 ? keypadKeyOf(pair.mid(colon + 1)) : 0;
    // Text that is not a number and a number too large for an int both arrive here as 0, so this
    // one test rejects them along with codes such as 768.
    if (*code < 1 || *code > maxButtonCode) {
        *problem = QStringLiteral("\"%1\" is not CODE:KEY with an evdev key code from 1 to %2")
                       .arg(pair)
                       .arg(maxButtonCode);
        return false;
    }
    if (*key == 0) {
        *problem =
            QStringLiteral("\"%1\": \"%2\" is not a keypad key").arg(pair, pair.mid(colon + 1));
        return false;
    }
    return true;
}

} // namespace

// `problems` must point to a list, as it is used without a null test when a pair fails.
ButtonMap parseButtonMap(const QString &text, QStringList *problems)
{
    ButtonMap map;
    for (const QString &pair : text.split(pairSeparators(), Qt::SkipEmptyParts)) {
        int code = 0, key = 0;
        QString problem;
        if (parsePair(pair, &code, &key, &problem))
            map.insert(code, key);
        else
            problems->append(problem);
    }
    return map;
}

bool checkButtonMap(QString &value, QString &problem)
{
    QStringList kept, problems;
    for (const QString &pair : value.split(pairSeparators(), Qt::SkipEmptyParts)) {
        int code = 0, key = 0;
        QString pairProblem;
        if (parsePair(pair, &code, &key, &pairProblem))
            kept << pair;
        else
            problems << pairProblem;
    }
    if (!problems.isEmpty())
        problem = QStringLiteral("leaves out %1").arg(problems.join(QStringLiteral("; ")));
    // Pairs keep their spelling, order and repeats: "115:pageup 9999:Up,1:F2" becomes "115:pageup,
    // 1:F2".
    value = kept.join(QStringLiteral(", "));
    return true;
}

ButtonMap readButtonMap(const QString &configPath)
{
    // The table's check leaves only pairs that read.
    QStringList problems;
    return parseButtonMap(settingValue(configPath, settingKey("Buttons")), &problems);
}
