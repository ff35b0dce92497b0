// `tovel-skin check DIR`: what the window will make of a skin folder, as lines of
// "<file or group/key>: <problem>" in a fixed order.
#ifndef TOVEL_TOOLS_SKIN_SKINCHECK_H
#define TOVEL_TOOLS_SKIN_SKINCHECK_H

#include <QString>
#include <QStringList>

// The problems of the skin in `dir`, which must be a skin folder (skinFolderState).
// Empty when the window will show everything the skin places.
QStringList checkSkin(const QString &dir);

#endif
