// Each test process gets a directory of its own before anything else runs (GLib
// keeps the TMPDIR it first sees, and the fake player's socket must land there),
// with a prepared base folder as its working directory.
#include "testmain.h"
#include "testskin.h"

#include <QApplication>

#include <cstdio>

namespace {
bool prepare(const TestFolders &)
{
    if (prepareBaseDir("./", "test", TestSkin::spaced()))
        return true;
    std::fprintf(stderr, "cannot prepare the base folder\n");
    return false;
}
} // namespace

const TestProcess testProcess = {"tovel-input", TestProcess::WorkingDir::Base,
                                 TestProcess::Offscreen, runInside<QApplication>, prepare};
