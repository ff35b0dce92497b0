// Where tovel keeps its files when nobody prepared a base folder for it, as when it
// is started from a desktop menu, and how it sets that folder up and finds its own
// player there.
//
// A launcher that prepares a base folder (the phone's) starts tovel inside it, and
// marks it for tovel with the file ".xmms/tovel-base". Started anywhere else, also
// in a home whose ".xmms" another program left, tovel uses
// ${XDG_DATA_HOME:-$HOME/.local/share}/tovel, sets it up and changes into it.
#ifndef TOVEL_APP_BASEFOLDER_H
#define TOVEL_APP_BASEFOLDER_H

#include <QString>

// What comes with tovel, found from the folder of its executable.
struct InstalledFiles
{
    QString skinsDir;      // the shipped skins, one folder each
    QString privateBinDir; // the installed "xmms" and nothing else
    QString ownBinDir;     // tovel's own folder; in the build tree it holds "xmms" too
};

// The layout of an install below `binDir`, the folder holding tovel (the build tree
// has the same layout).
InstalledFiles installedFiles(const QString &binDir);

// The file by which a launcher marks the folder it prepared, relative to it. Only
// its presence counts; tovel never reads or writes it.
inline constexpr char preparedBaseMarker[] = ".xmms/tovel-base";

// Whether `dir` is a base folder prepared by a launcher: it holds the marker. What
// else its ".xmms" holds does not count, so another program's old ~/.xmms (its
// config, skins and lists) or the player's own saved state never makes one.
bool isPreparedBaseFolder(const QString &dir);

// ${XDG_DATA_HOME:-$HOME/.local/share}/tovel.
QString desktopBaseFolder();

// Makes `baseDir` a base folder: ".xmms/config" naming the skin "default" when it
// names none (other contents stay), the chosen skin copied from `skinsDir` when its
// folder is missing and a skin of that name is shipped, and ".xmms/Playlist/".
// False, with `error` naming what failed, when a folder or file cannot be made or
// written (a full disk, a file size limit): the config is then as it was, and no
// half-copied skin is left to pass for a whole one at the next start.
bool prepareBaseFolder(const QString &baseDir, const QString &skinsDir, QString *error);

// The music folder when TOVEL_MUSIC_DIR says none: the user's music folder from
// user-dirs.dirs, else ~/Music.
QString userMusicFolder();

// The folder whose "xmms" tovel starts: the private one when it holds the player,
// else, when tovel sets up its base folder itself, its own folder if that holds
// one. Empty: the player comes from PATH as it is, as a launcher chose it.
QString playerFolder(const InstalledFiles &files, bool settingUp);

// Everything above for the process, called before the window is built: in a
// prepared folder only the player's folder goes first on PATH; elsewhere the
// desktop base folder is set up (every missing [Tovel] key written with its desktop
// default, which the process then takes for a missing or bad key) and becomes the
// working directory, and
// TOVEL_MUSIC_DIR defaults to the user's music folder. False, with `error`, when
// the base folder cannot be set up.
bool setUpBaseFolder(const QString &binDir, QString *error);

#endif
