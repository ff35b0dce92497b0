#include "coverurl.h"

#include "coverart.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cstring>

namespace {

std::string toUri(const std::string &path)
{
    gchar *uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string result = uri ? uri : "";
    g_free(uri);
    return result;
}

// The file name extension of a picture, from its first bytes; the desktop's image
// loaders go by the content, but a file manager showing the cache likes a name.
const char *pictureExtension(const std::string &bytes)
{
    if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0)
        return ".png";
    if (bytes.size() >= 3 && std::memcmp(bytes.data(), "\xFF\xD8\xFF", 3) == 0)
        return ".jpg";
    return ".img";
}

} // namespace

std::string coverCacheFolder()
{
    gchar *folder = g_build_filename(g_get_user_cache_dir(), "tovel", "covers", nullptr);
    std::string result = folder;
    g_free(folder);
    return result;
}

std::string coverUrl(const std::string &track)
{
    const CoverArt cover = findCover(track);
    if (cover.source == CoverArt::FolderFile)
        return toUri(cover.file);
    if (cover.source != CoverArt::Embedded)
        return {};

    const std::string folder = coverCacheFolder();
    gchar *hash = g_compute_checksum_for_data(G_CHECKSUM_SHA256,
                                              reinterpret_cast<const guchar *>(cover.bytes.data()),
                                              cover.bytes.size());
    const std::string path = folder + "/" + hash + pictureExtension(cover.bytes);
    g_free(hash);

    // Named by its content, a file already there is this picture: written once.
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR))
        return toUri(path);
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
        g_warning("Cover cache %s cannot be made: %s", folder.c_str(), g_strerror(errno));
        return {};
    }
    GError *error = nullptr;
    // Through a temporary file and a rename, so a reader never sees half a picture.
    if (!g_file_set_contents(path.c_str(), cover.bytes.data(), gssize(cover.bytes.size()),
                             &error)) {
        g_warning("Cover %s cannot be written: %s", path.c_str(), error->message);
        g_error_free(error);
        return {};
    }
    return toUri(path);
}
