// Every test process gets its own scratch directory and TMPDIR before anything reads
// them, so the sockets of parallel runs never meet.
#include "testfolders.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace {
std::string base;
}

const std::string &testBaseDir()
{
    return base;
}

int main(int argc, char **argv)
{
    TestFolders folders("tovel-localsocket");
    if (!folders.ok())
        return 2;
    base = folders.root();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
