/*
 * Makes a uniquely named temporary folder, writes files into it and deletes it whole at the end; a
 * failure shows only as an empty string, in m_path or from write.
 */
#include "scratchfolder.h"

#include <glib.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

ScratchFolder::ScratchFolder(const char *name)
{
    const std::string pattern = std::string(name) + "-XXXXXX";
    if (gchar *made = g_dir_make_tmp(pattern.c_str(), nullptr)) {
        m_path = made;
        g_free(made);
    }
}

ScratchFolder::~ScratchFolder()
{
    if (!ok())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string ScratchFolder::write(const std::string &name, const void *data, size_t size) const
{
    const std::string path = m_path + "/" + name;
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return std::string();
    const bool written = std::fwrite(data, 1, size, file) == size;
    // fclose comes first so that the file is closed even after a short write, and an error in
    // flushing counts as well.
    return std::fclose(file) == 0 && written ? path : std::string();
}
