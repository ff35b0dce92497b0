#include "skinlayout.h"

#include "zconfig.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

SkinDefinition readSkinDefinition(const QString &path)
{
    const ZConfig config(path, true);
    SkinDefinition skin;
    for (const SkinLayoutKey &entry : skinLayoutKeys) {
        const QString value = config.readEntry(QString::fromLatin1(entry.group),
                                               QString::fromLatin1(entry.key), QString());
        skin.layout.*entry.member = skinNumber(value);
    }
    for (const CoverBoxKey &entry : coverBoxKeys)
        skin.cover.*entry.member = skinNumber(config.readEntry(
            QString::fromLatin1(coverBoxGroup), QString::fromLatin1(entry.key), QString()));

    for (const SkinColorKey &entry : skinColorKeys)
        skin.*entry.text = config.readEntry(QString::fromLatin1(skinColorGroup),
                                            QString::fromLatin1(entry.key), QString());
    return skin;
}

int32_t skinNumber(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // Base 10 is fixed, so the leading zero of "046" does not make it octal.
    const long long value = std::strtoll(bytes.constData(), nullptr, 10);
    // strtoll saturates at its own range; narrow that to 32 bits the same way.
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// A component outside 0-255 would make QColor warn and turn invalid; clamping keeps
// the nearest colour that can be shown.
static int colorComponent(const QString &digits)
{
    return std::clamp<int32_t>(skinNumber(digits), 0, 255);
}

QColor colorFromText(const QString &text)
{
    // The columns need zero padding: "046,196,230" gives 46, 196 and 230, but in "46,196,230"
    // green is read from "96,". An empty text gives black.
    return QColor(colorComponent(text.left(3)), colorComponent(text.mid(4, 3)),
                  colorComponent(text.right(3)));
}
