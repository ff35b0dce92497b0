// A fresh folder under the temporary folder for the files a test hands the
// daemon's code, removed with everything in it when the folder object goes.
#ifndef TOVEL_TESTS_PLAYER_SCRATCHFOLDER_H
#define TOVEL_TESTS_PLAYER_SCRATCHFOLDER_H

#include <cstddef>
#include <string>

class ScratchFolder
{
public:
    // `name` starts the folder's name, e.g. "tovel-limits".
    explicit ScratchFolder(const char *name);
    ~ScratchFolder();

    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    bool ok() const { return !m_path.empty(); }
    const std::string &path() const { return m_path; }

    // Writes the file `name` in the folder and returns its path, or an empty string
    // when it could not be written. In place, not by GLib's file replacement: that
    // flushes to the disk when it replaces an existing file, which would slow a
    // fuzzer's runs down to the disk's pace.
    std::string write(const std::string &name, const void *data, size_t size) const;
    std::string write(const std::string &name, const std::string &text) const
    {
        return write(name, text.data(), text.size());
    }

private:
    std::string m_path;
};

#endif
