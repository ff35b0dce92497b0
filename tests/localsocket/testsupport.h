// Shared by the local socket tests.
#ifndef TOVEL_TESTS_LOCALSOCKET_TESTSUPPORT_H
#define TOVEL_TESTS_LOCALSOCKET_TESTSUPPORT_H

#include "testmain.h"

#include <string>

// The process's own scratch directory; TMPDIR lies below it.
inline const std::string &testBaseDir()
{
    return testFolders().root();
}

#endif
