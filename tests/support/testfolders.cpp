/*
 * Makes a scratch directory with three folders, points the process's environment at them and
 * removes the tree when the object goes; an empty m_root marks a failed setup.
 */
#include "testfolders.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

TestFolders::TestFolders(const char *name)
{
    const char *outer = std::getenv("TMPDIR");
    std::string pattern = std::string(outer && *outer ? outer : "/tmp") + "/" + name + "-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return;
    }
    m_root = pattern;
    for (const std::string &folder : {tmp(), run(), music()}) {
        if (mkdir(folder.c_str(), 0700) != 0) {
            std::perror(folder.c_str());
            m_root.clear();
            return;
        }
    }
    // Set only after all three folders exist, so a failed setup leaves the environment as it was.
    setenv("TMPDIR", tmp().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", run().c_str(), 1);
    setenv("TOVEL_MUSIC_DIR", music().c_str(), 1);
}

TestFolders::~TestFolders()
{
    if (m_root.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}
