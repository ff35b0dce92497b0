// Shared by the local socket tests.
#ifndef TOVEL_TESTS_LOCALSOCKET_TESTSUPPORT_H
#define TOVEL_TESTS_LOCALSOCKET_TESTSUPPORT_H

#include <string>

// The process's own scratch directory; TMPDIR lies below it.
const std::string &testBaseDir();

#endif
