// Each test process gets a directory of its own before anything else runs: GLib
// keeps the TMPDIR it first sees, and the fake player's socket must land there.
#include "testfolders.h"
#include "testskin.h"

#include <QApplication>
#include <QDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    TestFolders folders("tovel-input");
    if (!folders.ok())
        return 1;
    const std::string base = folders.root() + "/base";
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!QDir().mkpath(QString::fromStdString(base)) || chdir(base.c_str()) != 0 ||
        !prepareBaseDir("./", "test", TestSkin::spaced())) {
        fprintf(stderr, "cannot prepare %s\n", base.c_str());
        return 1;
    }

    int result;
    {
        QApplication app(argc, argv);
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return chdir("/") == 0 ? result : 1;
}
