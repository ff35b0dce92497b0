// What makes a folder a skin: its skin.ini and the twenty pictures the window loads.
#ifndef TOVEL_TOOLS_SKIN_SKINFOLDER_H
#define TOVEL_TOOLS_SKIN_SKINFOLDER_H

#include <QString>

// The pictures in the order the window loads them.
extern const char *const skinPictures[20];

enum SkinFolderState { SkinFolderMissing, SkinFolderEmpty, SkinFolderPresent };

// SkinFolderEmpty: a folder with neither skin.ini nor any of the twenty pictures.
SkinFolderState skinFolderState(const QString &dir);

// A one-line reason for stderr when the state is not SkinFolderPresent.
QString skinFolderProblem(const QString &dir, SkinFolderState state);

#endif
