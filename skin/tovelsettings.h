// Our own settings: the keys of the group "Tovel" in the player's configuration
// file, one row each. A base folder that a launcher prepared keeps the phone's
// behaviour for every key it leaves out; the base folder tovel sets up and owns gets
// every missing key written with its desktop default.
#ifndef TOVEL_SKIN_TOVELSETTINGS_H
#define TOVEL_SKIN_TOVELSETTINGS_H

#include <QString>

#include <vector>

// Which defaults a missing or bad key takes.
enum class BaseFolderKind {
    Prepared, // a launcher's: the phone's behaviour
    Owned     // the one tovel sets up: a desktop's
};

// The kind of the base folder this process runs in, Prepared until set (the
// set-up of the base folder sets it, before the window reads the config).
BaseFolderKind baseFolderKind();
void setBaseFolderKind(BaseFolderKind kind);

struct SettingKey
{
    const char *name;
    const char *meaning; // one line, written above the key with its default
    const char *phoneDefault;
    const char *desktopDefault;
    // Checks a value the user wrote and may put it in its usual form (`value` in and
    // out). False: the value is unusable and the default stands. `problem` says
    // what is wrong, also for a value taken in another form (one beyond a bound).
    bool (*check)(QString &value, QString &problem);

    const char *defaultFor(BaseFolderKind kind) const
    {
        return kind == BaseFolderKind::Owned ? desktopDefault : phoneDefault;
    }
};

// Every key, in the order they are written.
const std::vector<SettingKey> &settingKeys();

// The row named `name`; the name must be one of the table's.
const SettingKey &settingKey(const char *name);

// The value of `key` in group "Tovel" of the file at `configPath`, checked: absent
// (no file, group or key) it is the default for `kind`; a value that is not usable
// warns on stderr and gives that default, one taken in another form warns and gives
// that form.
QString settingValue(const QString &configPath, const SettingKey &key,
                     BaseFolderKind kind = baseFolderKind());

// Adds to the file at `configPath` every key of the table that it lacks, each with
// its desktop default and its meaning as a comment line, into its last group
// "Tovel" (a new one at the end when it has none). Everything already there stays
// byte for byte; the file is replaced whole through a temporary file, and not
// touched when it lacks nothing. False, with `error`, when it cannot be written.
bool writeMissingSettings(const QString &configPath, QString *error);

#endif
