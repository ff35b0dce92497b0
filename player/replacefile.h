// Files the daemon saves at quit are written beside their place and renamed into
// it, so that a full disk or a save cut short leaves the old file whole. A save
// killed before its rename leaves its temporary; the next start removes those.
#ifndef TOVEL_PLAYER_REPLACEFILE_H
#define TOVEL_PLAYER_REPLACEFILE_H

#include <functional>
#include <string>

// Writes `contents` to `path` through "PATH.saving-XXXXXX". False, with no
// temporary left and the old file untouched, when any step fails.
bool replaceFile(const std::string &path, const std::string &contents);

// The same for contents too large to hold at once: `produce` hands them over
// piece by piece to the function it is given, which says whether the piece was
// written, and returns whether all were.
using FilePieces = std::function<bool(const std::string &piece)>;
bool replaceFileByPieces(const std::string &path,
                         const std::function<bool(const FilePieces &put)> &produce);

// Removes the temporaries that saves of `path` were killed with. A save still
// writing holds its temporary locked, and it is left alone.
void removeUnfinishedSaves(const std::string &path);

#endif
