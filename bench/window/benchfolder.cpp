/*
 * Builds a throwaway directory tree and moves the process into it, then fills the current folder
 * with one skin. The second step uses relative paths, so it must follow the first.
 */
#include "benchfolder.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <unistd.h>

std::string enterBenchFolder()
{
    const char *outer = getenv("TMPDIR");
    std::string directory = std::string(outer && *outer ? outer : "/tmp") + "/tovel-bench-XXXXXX";
    // mkdtemp overwrites the six X's in place, so `directory` holds the real path from here on.
    if (!mkdtemp(directory.data()))
        return {};
    for (const char *sub : {"/tmp", "/run", "/music", "/base"})
        QDir().mkpath(QString::fromStdString(directory + sub));
    QFile::setPermissions(QString::fromStdString(directory + "/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv("TMPDIR", (directory + "/tmp").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (directory + "/run").c_str(), 1);
    setenv("TOVEL_MUSIC_DIR", (directory + "/music").c_str(), 1);
    // Qt reads this when the application object is constructed, so the call has to come before
    // that.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (chdir((directory + "/base").c_str()) != 0)
        return {};
    return directory;
}

bool prepareBaseDir(const QString &name, const QString &source)
{
    const QString skin = "./.xmms/Skins/" + name + "/";
    if (!QDir().mkpath(skin) || !QDir().mkpath("./.xmms/Playlist"))
        return false;
    const QDir from(source);
    // Plain files only, no subfolders; QFile::copy never overwrites, so preparing the same name
    // twice returns false.
    for (const QString &file : from.entryList(QDir::Files))
        if (!QFile::copy(from.filePath(file), skin + file))
            return false;
    QFile config("./.xmms/config");
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write("[Winskin]\nCurrentSkin = " + name.toUtf8() + "\n");
    return true;
}
