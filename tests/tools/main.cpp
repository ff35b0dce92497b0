// One private world per test process: working directory, TMPDIR (read once by
// GLib, so set before anything asks it), runtime directory and music root.
#include "testfolders.h"

#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    TestFolders folders("tovel-skintool");
    if (!folders.ok())
        return 1;
    const std::string base = folders.root() + "/base";
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!QDir().mkpath(QString::fromStdString(base)) || chdir(base.c_str()) != 0)
        return 1;

    int status;
    {
        QApplication app(argc, argv);
        status = RUN_ALL_TESTS();
    }
    return chdir("/") == 0 ? status : 1;
}
