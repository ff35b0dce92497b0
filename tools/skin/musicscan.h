// `tovel-skin scan CONFIG FOLDER`: what tovel's playlists take in of a music folder
// with the settings of a base folder's .xmms/config, so that a script asks the
// program instead of repeating its scan rule.
#ifndef TOVEL_TOOLS_SKIN_MUSICSCAN_H
#define TOVEL_TOOLS_SKIN_MUSICSCAN_H

// Prints "N tracks within ScanDepth=S" and gives 0 when the playlists of FOLDER
// would hold a track. Otherwise gives 1 and says on stderr either which ScanDepth
// takes in the tracks that lie deeper, or that there are none within the deepest
// scan. CONFIG may be absent: the settings are then the defaults. Builds the
// application object itself.
int scanMusic(int argc, char **argv, const char *configPath, const char *folder);

#endif
