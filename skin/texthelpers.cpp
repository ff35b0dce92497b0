/*
 * Turns C strings into QString through named codecs and splits texts at their last "/" or ".". The
 * three fixed-codec decoders share one helper, while decodeTitle tries strict UTF-8 first and asks
 * for a codec only when that fails. Nothing here keeps state between calls.
 */
#include "texthelpers.h"

#include <QStringDecoder>
#include <QTextCodec>

// Looked up on every call; a platform without the codec still gets readable Latin-1
// text instead of a crash.
static QString decodeWith(const char *codecName, const char *text)
{
    if (!text)
        return QString();
    if (QTextCodec *codec = QTextCodec::codecForName(codecName))
        return codec->toUnicode(text);
    return QString::fromLatin1(text);
}

QString UTF(const char *text)
{
    return decodeWith("UTF-8", text);
}

QString ANSI(const char *text)
{
    return decodeWith("CP1251", text);
}

QString KOI(const char *text)
{
    return decodeWith("KOI8U", text);
}

QString directoryPart(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // For "/a/b.mp3" the last slash is at 2, so left(3) gives "/a/" and filePart's mid(3) gives
    // "b.mp3".
    return slash < 0 ? QStringLiteral("") : path.left(slash + 1);
}

QString filePart(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral("") : path.mid(slash + 1);
}

// Path helpers read their argument as Latin-1 and never return a null text.
QString tovelGetPath(const char *path)
{
    return directoryPart(QString::fromLatin1(path));
}

QString tovelGetFile(const char *path)
{
    return filePart(QString::fromLatin1(path));
}

// A trailing "." gives the null text, as does a missing one.
QString tovelGetMime(const char *path)
{
    const QString text = QString::fromLatin1(path);
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == text.size() - 1)
        return QString();
    return text.mid(dot + 1);
}

QString getMime(QString path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return path;
    // mid() at the very end would give an empty text that is not null, so this case is split off.
    if (dot == path.size() - 1)
        return QString();
    return path.mid(dot + 1);
}

QString decodeTitle(const char *bytes, const char *fallbackCodec)
{
    if (!bytes)
        return QString();
    // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
    // bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder runs only on conversion to QString; with auto here, hasError() would be asked
    // too early.
    const QString decoded = utf8(bytes);
    if (!utf8.hasError())
        return decoded;
    if (QTextCodec *codec = fallbackCodec ? QTextCodec::codecForName(fallbackCodec) : nullptr)
        return codec->toUnicode(bytes);
    return QString::fromLatin1(bytes);
}

bool isAllDigits(QStringView text)
{
    // The loop alone would accept an empty text.
    if (text.isEmpty())
        return false;
    // Comparing with the ASCII range refuses other scripts' digits, which QChar::isDigit accepts.
    // Length is unbounded, so callers must still check toInt for overflow.
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}
