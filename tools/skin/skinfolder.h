// What makes a folder a skin: its skin.ini or any of the pictures the window loads.
#ifndef TOVEL_TOOLS_SKIN_SKINFOLDER_H
#define TOVEL_TOOLS_SKIN_SKINFOLDER_H

#include <QString>

enum SkinFolderState { SkinFolderMissing, SkinFolderEmpty, SkinFolderPresent };

// SkinFolderEmpty: a folder with neither skin.ini nor any of the skin's pictures.
SkinFolderState skinFolderState(const QString &dir);

// A one-line reason for stderr when the state is not SkinFolderPresent.
QString skinFolderProblem(const QString &dir, SkinFolderState state);

#endif
