// The player's configuration file, which names the current skin and holds our own
// settings in the group "Tovel". Read only.
#ifndef TOVEL_SKIN_PLAYERCONFIG_H
#define TOVEL_SKIN_PLAYERCONFIG_H

#include <QString>
#include <QStringList>

// The value of "CurrentSkin" in group "Winskin" of the file at `configPath`;
// empty when the file, group or key is absent.
QString readSkinName(const QString &configPath);

// baseDir + ".xmms/Skins/" + skinName + "/", the name used exactly as given.
QString skinDirectory(const QString &baseDir, const QString &skinName);

// How many folder levels below the music root the playlists take in: "ScanDepth" in
// group "Tovel". The phone's is the root's direct sub-folders alone.
constexpr int defaultScanDepth = 1;
// The deepest scan a setting can ask for; a greater value scans this deep.
constexpr int maxScanDepth = 8;

// The scan depth the file at `configPath` sets. A value that is not a whole number of
// 1 or more (0, negative, text, empty) gives the default, one above the maximum gives
// the maximum; both with a warning. An absent file, group or key gives the default
// of the base folder's kind (tovelsettings.h).
int readScanDepth(const QString &configPath);

// The file name patterns of tracks, "TrackTypes" in group "Tovel", as the playlists
// take them in; the same rules for absent and bad values.
QStringList readTrackTypes(const QString &configPath);

// Whether the playlists include one list per album folder: "Lists" is "albums".
bool readAlbumLists(const QString &configPath);

// Whether the window follows what other controllers do to the player (its volume,
// pause, play, stop, shuffle, repeat and entry): "FollowPlayer" is "on".
bool readFollowPlayer(const QString &configPath);

// The volume the start-up sets both channels to: "StartVolume", a whole number from 0
// to maxStartVolume, or keepStartVolume for "keep", the volume the player already has.
constexpr int maxStartVolume = 100;
constexpr int keepStartVolume = -1;
int readStartVolume(const QString &configPath);

// How many degrees clockwise the window turns the screen for a panel mounted
// sideways: "Rotation" in group "Tovel", 0, 90, 180 or 270.
int readRotation(const QString &configPath);

#endif
