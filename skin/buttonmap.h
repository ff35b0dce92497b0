// The button map of a device: evdev key codes (what a board's buttons, through the
// kernel's gpio-keys driver, or any keyboard send) turned into the keypad keys the
// window's key tables know. The key "Buttons" of the [Tovel] table:
//     Buttons = 115:PageUp, 114:PageDown, 164:Up
// Pairs of a code and a key name, apart by commas or blanks; a code not in the map
// reaches the window as the platform's keymap makes it.
#ifndef TOVEL_SKIN_BUTTONMAP_H
#define TOVEL_SKIN_BUTTONMAP_H

#include <QHash>
#include <QString>
#include <QStringList>

// evdev key code -> Qt key code.
using ButtonMap = QHash<int, int>;

// The largest evdev key code (KEY_MAX).
constexpr int maxButtonCode = 0x2ff;

// The names of the keypad keys a button can be, as the map spells them, and their
// Qt keys; the name of a Qt key of the keypad, or an empty text for another key.
int keypadKeyOf(const QString &name);
QString keypadKeyName(int qtKey);

// The map that a text as above gives. A pair that does not read (an unknown name, a
// code that is no evdev code) is left out and described in `problems`; a code given
// twice keeps its last key.
ButtonMap parseButtonMap(const QString &text, QStringList *problems);

// The map's text in the folder Tovel owns when its config has none: the volume,
// mute, play and stop codes a board's device tree commonly gives its buttons, and
// Escape as the way back (the arrows, Enter and the function keys already reach the
// window as themselves). Qt's evdev keymap passes on no code it does not know
// (KEY_OK, KEY_MENU, KEY_BACK, KEY_NEXTSONG among them), so none of those is mapped.
extern const char defaultButtonMapText[];

// The check of the key "Buttons": `value` keeps the pairs that read, apart by ", ",
// and `problem` names each pair left out. Always true: an empty map is a map, and
// one bad pair costs only itself.
bool checkButtonMap(QString &value, QString &problem);

// The map of "Buttons" in group "Tovel" of the file at `configPath`, each pair left
// out warned about. Absent, it is the default of the base folder's kind
// (tovelsettings.h): none in a launcher's base folder, where every key comes through
// as the platform makes it, the default map in the folder Tovel owns.
ButtonMap readButtonMap(const QString &configPath);

#endif
