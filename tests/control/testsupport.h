// Helpers shared by the control client's tests.
#ifndef TOVEL_TESTS_CONTROL_TESTSUPPORT_H
#define TOVEL_TESTS_CONTROL_TESTSUPPORT_H

#include "testmain.h"

#include <cstdint>
#include <cstring>
#include <string>

// The test process's own temporary directory; TMPDIR points at it.
inline std::string testDirectory()
{
    return testFolders().tmp();
}

inline std::string hex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

template <typename T> std::string bytesOf(T value)
{
    return std::string(reinterpret_cast<const char *>(&value), sizeof value);
}

#endif
