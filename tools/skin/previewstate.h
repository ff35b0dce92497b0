// The player state that `tovel-skin preview` draws the four screens in.
#ifndef TOVEL_TOOLS_SKIN_PREVIEWSTATE_H
#define TOVEL_TOOLS_SKIN_PREVIEWSTATE_H

namespace preview {

// Long enough to scroll in any title box of a 240-pixel screen.
inline constexpr const char *title =
    "The Preview Orchestra - A Rather Long Title That Scrolls Across The Box";
inline constexpr int position = 2; // shown as 3/12
inline constexpr int total = 12;
inline constexpr int lengthMs = 213000;
inline constexpr int outputTimeMs = lengthMs / 3;
inline constexpr int bitrate = 128000;
inline constexpr int frequency = 44100;
inline constexpr int channels = 2;
inline constexpr int volume = 64;
inline constexpr bool shuffle = true;
inline constexpr bool repeat = false;
inline constexpr int settingsRow = 1;
inline constexpr int equalizerBand = 3;
inline constexpr float bands[10] = {-12.0f, -6.0f, 0.0f, 4.0f,  8.0f,
                                    12.0f,  6.0f,  0.0f, -4.0f, -8.0f};
inline constexpr float preamp = 10.0f;
// The folders whose lists the playlist screen offers between the loose tracks' list
// and the list of all tracks: more than most backgrounds hold, and one name too long
// for a row. The cursor stands on the first of them.
inline constexpr const char *playlistFolders[] = {
    "Abbey Road",
    "Blue Train",
    "Kind of Blue",
    "Ludwig van Beethoven - Symphonies Nos. 5 and 7 (Wiener Philharmoniker, 1975)",
    "Moanin'",
    "Rumours",
    "Songs in the Key of Life",
    "Time Out"};
inline constexpr int playlistChoice = 1;

// Halfway through the first sweep of a title wider than its box.
inline int titleOffset(int titleWidth, int boxWidth)
{
    return titleWidth > boxWidth ? (titleWidth - boxWidth + 2) / 2 : 0;
}

} // namespace preview

#endif
