// The scratch folders a window benchmark runs in: its own TMPDIR, runtime folder,
// music folder and base folder, on Qt's offscreen platform, and a base folder
// prepared with one skin, as a launcher prepares it.
#ifndef TOVEL_BENCH_WINDOW_BENCHFOLDER_H
#define TOVEL_BENCH_WINDOW_BENCHFOLDER_H

#include <QString>

#include <string>

// Makes the folders below TMPDIR, points the environment at them and changes into
// the base folder; the scratch folder's path, or empty when it cannot be made.
std::string enterBenchFolder();

// Copies the skin in `source` into ./.xmms/Skins/`name` and names it in the config.
bool prepareBaseDir(const QString &name, const QString &source);

#endif
