// The private folders of one test process: a scratch directory below the caller's
// TMPDIR holding tmp/ (the process's new TMPDIR), run/ (its XDG_RUNTIME_DIR, mode
// 0700) and music/ (its TOVEL_MUSIC_DIR). The environment is set at once, before
// anything reads it: GLib keeps TMPDIR from the first time it is asked.
#ifndef TOVEL_TESTS_SUPPORT_TESTFOLDERS_H
#define TOVEL_TESTS_SUPPORT_TESTFOLDERS_H

#include <string>

class TestFolders
{
public:
    // `name` starts the scratch directory's name, e.g. "tovel-window".
    explicit TestFolders(const char *name);
    ~TestFolders(); // removes the scratch directory and all below it

    TestFolders(const TestFolders &) = delete;
    TestFolders &operator=(const TestFolders &) = delete;

    bool ok() const { return !m_root.empty(); }
    const std::string &root() const { return m_root; }
    std::string tmp() const { return m_root + "/tmp"; }
    std::string run() const { return m_root + "/run"; }
    std::string music() const { return m_root + "/music"; }

private:
    std::string m_root;
};

#endif
