// Every test process gets a directory of its own as TMPDIR, set before the first
// GLib call (GLib caches it), so that parallel runs never share a socket path.
#include "daemon.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {
std::string directory;
}

const std::string &testDirectory()
{
    return directory;
}

int main(int argc, char **argv)
{
    const char *base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tovel-player-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return 2;
    directory = pattern;
    setenv("TMPDIR", directory.c_str(), 1);

    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    return result;
}
