#include "systemfont.h"

#include <QGuiApplication>

QString systemFontFamily()
{
    return QStringLiteral("DejaVu Sans");
}

QFont systemFont(int size)
{
    QFont font(systemFontFamily());
    if (size > 0)
        font.setPixelSize(size);
    // Fontconfig's hint style differs between machines, and full hinting widens a
    // line by a few pixels; vertical hinting keeps the advances of the design.
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

void useSystemFont()
{
    QGuiApplication::setFont(systemFont(0));
}
