// Every test process gets a directory of its own as TMPDIR, set before the first
// GLib call (GLib caches it), so that parallel runs never share a socket path.
#include "daemon.h"
#include "testfolders.h"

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
    TestFolders folders("tovel-player");
    if (!folders.ok())
        return 2;
    directory = folders.tmp();

    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
