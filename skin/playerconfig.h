// The player's configuration file, which names the current skin. Read only.
#ifndef TOVEL_SKIN_PLAYERCONFIG_H
#define TOVEL_SKIN_PLAYERCONFIG_H

#include <QString>

// The value of "CurrentSkin" in group "Winskin" of the file at `configPath`;
// empty when the file, group or key is absent.
QString readSkinName(const QString &configPath);

// baseDir + ".xmms/Skins/" + skinName + "/", the name used exactly as given.
QString skinDirectory(const QString &baseDir, const QString &skinName);

#endif
