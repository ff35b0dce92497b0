#include "skinlayout.h"

#include "zconfig.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#define TOVEL_SKIN_KEY(group, name)                                                                \
    {                                                                                              \
        group, #name, &SkinLayout::name                                                            \
    }

// Reading order of skin.ini; it is not the declaration order of SkinLayout.
const SkinLayoutKey skinLayoutKeys[46] = {
    TOVEL_SKIN_KEY("Positions", PlayPauseButton_X), TOVEL_SKIN_KEY("Positions", PlayPauseButton_Y),
    TOVEL_SKIN_KEY("Positions", NextButton_X),      TOVEL_SKIN_KEY("Positions", NextButton_Y),
    TOVEL_SKIN_KEY("Positions", PrewButton_X),      TOVEL_SKIN_KEY("Positions", PrewButton_Y),
    TOVEL_SKIN_KEY("Positions", VolumeBar_X),       TOVEL_SKIN_KEY("Positions", VolumeBar_Y),
    TOVEL_SKIN_KEY("Positions", VolumeText_X),      TOVEL_SKIN_KEY("Positions", VolumeText_Y),
    TOVEL_SKIN_KEY("Positions", VolumeMute_X),      TOVEL_SKIN_KEY("Positions", VolumeMute_Y),
    TOVEL_SKIN_KEY("Positions", TrackTime_X),       TOVEL_SKIN_KEY("Positions", TrackTime_Y),
    TOVEL_SKIN_KEY("Positions", ProgressBar_X),     TOVEL_SKIN_KEY("Positions", ProgressBar_Y),
    TOVEL_SKIN_KEY("Positions", CurrentTime_X),     TOVEL_SKIN_KEY("Positions", CurrentTime_Y),
    TOVEL_SKIN_KEY("Positions", Shuffle_X),         TOVEL_SKIN_KEY("Positions", Shuffle_Y),
    TOVEL_SKIN_KEY("Positions", Repeat_X),          TOVEL_SKIN_KEY("Positions", Repeat_Y),
    TOVEL_SKIN_KEY("Positions", Equal_Interval),    TOVEL_SKIN_KEY("Positions", Equal_X),
    TOVEL_SKIN_KEY("Positions", Equal_Y),           TOVEL_SKIN_KEY("Positions", EqualCursor_X),
    TOVEL_SKIN_KEY("Positions", EqualCursor_Y),     TOVEL_SKIN_KEY("Positions", Settings_Interval),
    TOVEL_SKIN_KEY("Positions", Settings_X),        TOVEL_SKIN_KEY("Positions", Settings_Y),
    TOVEL_SKIN_KEY("Positions", SettingsCursor_X),  TOVEL_SKIN_KEY("Positions", SettingsCursor_Y),
    TOVEL_SKIN_KEY("Positions", SettingsStatus_X),  TOVEL_SKIN_KEY("Positions", PlaylistDetail_X),
    TOVEL_SKIN_KEY("Positions", PlaylistDetail_Y),  TOVEL_SKIN_KEY("Positions", TrackDetail_X),
    TOVEL_SKIN_KEY("Positions", TrackDetail_Y),     TOVEL_SKIN_KEY("Positions", NameText_X),
    TOVEL_SKIN_KEY("Positions", NameText_Y),        TOVEL_SKIN_KEY("Positions", NameText_W),
    TOVEL_SKIN_KEY("Positions", NameText_H),        TOVEL_SKIN_KEY("Fonts", NameFontSize),
    TOVEL_SKIN_KEY("Fonts", VolumeFontSize),        TOVEL_SKIN_KEY("Fonts", DetailsFontSize),
    TOVEL_SKIN_KEY("Fonts", CurrentTimeFontSize),   TOVEL_SKIN_KEY("Fonts", TrackTimeFontSize),
};

#undef TOVEL_SKIN_KEY

const char *const skinColorKeys[5] = {"NameFontColor", "VolumeFontColor", "DetailsFontColor",
                                      "CurrentTimeFontColor", "TrackTimeFontColor"};

SkinDefinition readSkinDefinition(const QString &path)
{
    const ZConfig config(path, true);
    SkinDefinition skin;
    for (const SkinLayoutKey &entry : skinLayoutKeys) {
        const QString value = config.readEntry(QString::fromLatin1(entry.group),
                                               QString::fromLatin1(entry.key), QString());
        skin.layout.*entry.member = skinNumber(value);
    }

    QString *const colorTexts[5] = {&skin.nameColorText, &skin.volumeColorText,
                                    &skin.detailsColorText, &skin.currentTimeColorText,
                                    &skin.trackTimeColorText};
    for (int i = 0; i < 5; ++i) {
        *colorTexts[i] = config.readEntry(QStringLiteral("Colors"),
                                          QString::fromLatin1(skinColorKeys[i]), QString());
    }
    return skin;
}

int32_t skinNumber(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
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
    return QColor(colorComponent(text.left(3)), colorComponent(text.mid(4, 3)),
                  colorComponent(text.right(3)));
}
