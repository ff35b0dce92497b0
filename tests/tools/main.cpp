// One private world per test process: working directory, TMPDIR (read once by
// GLib, so set before anything asks it), runtime directory and music root.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    QTemporaryDir root(QDir::tempPath() + "/skintool-test-XXXXXX");
    if (!root.isValid())
        return 1;
    const QDir dir(root.path());
    for (const char *sub : {"tmp", "run", "music", "base"})
        dir.mkpath(sub);
    QFile::setPermissions(dir.filePath("run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setenv("TMPDIR", qPrintable(dir.filePath("tmp")), 1);
    setenv("XDG_RUNTIME_DIR", qPrintable(dir.filePath("run")), 1);
    setenv("TOVEL_MUSIC_DIR", qPrintable(dir.filePath("music")), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (chdir(qPrintable(dir.filePath("base"))) != 0)
        return 1;

    QApplication app(argc, argv);
    const int status = RUN_ALL_TESTS();
    if (chdir("/") != 0)
        return 1;
    return status;
}
