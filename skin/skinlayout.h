// The skin definition: "skin.ini" of a skin folder, read into positions, font sizes
// and colour texts. Knows nothing of the window.
#ifndef TOVEL_SKIN_SKINLAYOUT_H
#define TOVEL_SKIN_SKINLAYOUT_H

#include <QColor>
#include <QString>
#include <cstdint>

// One member per key of the groups "Positions" and "Fonts", named as the key.
struct SkinLayout
{
    int32_t PlayPauseButton_X, PlayPauseButton_Y;
    int32_t NextButton_X, NextButton_Y;
    int32_t PrewButton_X, PrewButton_Y;
    int32_t VolumeText_X, VolumeText_Y;
    int32_t VolumeBar_X, VolumeBar_Y;
    int32_t VolumeMute_X, VolumeMute_Y;
    int32_t TrackTime_X, TrackTime_Y;
    int32_t CurrentTime_X, CurrentTime_Y;
    int32_t ProgressBar_X, ProgressBar_Y;
    int32_t Repeat_X, Repeat_Y;
    int32_t Shuffle_X, Shuffle_Y;
    int32_t Equal_X, Equal_Y;
    int32_t EqualCursor_X, EqualCursor_Y;
    int32_t Equal_Interval;
    int32_t Settings_X, Settings_Y;
    int32_t SettingsCursor_X, SettingsCursor_Y;
    int32_t SettingsStatus_X;
    int32_t Settings_Interval;
    int32_t PlaylistDetail_X, PlaylistDetail_Y;
    int32_t TrackDetail_X, TrackDetail_Y;
    int32_t NameText_X, NameText_Y, NameText_W, NameText_H;
    int32_t NameFontSize, VolumeFontSize, DetailsFontSize, CurrentTimeFontSize, TrackTimeFontSize;
};

// A key of skin.ini that fills a member of SkinLayout.
struct SkinLayoutKey
{
    const char *group; // "Positions" or "Fonts"
    const char *key;
    int32_t SkinLayout::*member;
};

#define TOVEL_SKIN_KEY(group, name)                                                                \
    {                                                                                              \
        group, #name, &SkinLayout::name                                                            \
    }

// The integer keys in the order in which they are read; it is not the declaration
// order of SkinLayout.
inline constexpr SkinLayoutKey skinLayoutKeys[] = {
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

// The optional box of the player screen that shows the playing entry's cover,
// beside the specified keys: a skin without them (no width or no height) has none.
struct CoverBox
{
    int32_t Cover_X = 0, Cover_Y = 0, Cover_W = 0, Cover_H = 0;
    bool shown() const { return Cover_W > 0 && Cover_H > 0; }
};

// The keys of the cover box, in the group "Positions" like the layout's.
struct CoverBoxKey
{
    const char *key;
    int32_t CoverBox::*member;
};

inline constexpr CoverBoxKey coverBoxKeys[] = {
    {"Cover_X", &CoverBox::Cover_X},
    {"Cover_Y", &CoverBox::Cover_Y},
    {"Cover_W", &CoverBox::Cover_W},
    {"Cover_H", &CoverBox::Cover_H},
};
inline constexpr char coverBoxGroup[] = "Positions";

// The picture a skin may give for an entry without a cover, drawn in the box as a
// cover would be.
inline constexpr char noCoverPictureFile[] = "nocover.png";

struct SkinDefinition
{
    SkinLayout layout{};
    CoverBox cover{};
    QString nameColorText, volumeColorText, detailsColorText, currentTimeColorText,
        trackTimeColorText;
};

// A key of the group "Colors" and the colour text of SkinDefinition that it fills.
struct SkinColorKey
{
    const char *key;
    QString SkinDefinition::*text;
};

inline constexpr char skinColorGroup[] = "Colors";

// The colour keys in the order name, volume, details, current time, track time; the
// reader, the skin checker and the writers of skin files all take them from here.
inline constexpr SkinColorKey skinColorKeys[] = {
    {"NameFontColor", &SkinDefinition::nameColorText},
    {"VolumeFontColor", &SkinDefinition::volumeColorText},
    {"DetailsFontColor", &SkinDefinition::detailsColorText},
    {"CurrentTimeFontColor", &SkinDefinition::currentTimeColorText},
    {"TrackTimeFontColor", &SkinDefinition::trackTimeColorText},
};

// Reads skin.ini at `path`. A missing file or key gives 0 and empty texts.
SkinDefinition readSkinDefinition(const QString &path);

// Decimal text to int as strtol reads it in base 10: leading white space, an
// optional sign, digits up to the first other character; no digits give 0, values
// beyond 32 bits give the nearest end of the range.
int32_t skinNumber(const QString &text);

// Colour text of the fixed-column form RRR?GGG?BBB: red from characters 0-2, green
// from 4-6, blue from the last three, each converted by skinNumber.
QColor colorFromText(const QString &text);

#endif
