// Each test process gets a directory of its own before anything else runs: GLib
// keeps the TMPDIR it first sees, and the fake player's socket must land there.
#include "testskin.h"

#include <QApplication>
#include <QDir>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    const QByteArray parent =
        qEnvironmentVariableIsEmpty("TMPDIR") ? QByteArray("/tmp") : qgetenv("TMPDIR");
    QByteArray root = parent + "/tovel-input-XXXXXX";
    if (!mkdtemp(root.data())) {
        perror("mkdtemp");
        return 1;
    }
    const QString rootDir = QString::fromLocal8Bit(root);
    for (const char *sub : {"tmp", "run", "music", "base"})
        QDir().mkpath(rootDir + "/" + sub);
    QFile::setPermissions(rootDir + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    setenv("TMPDIR", root + "/tmp", 1);
    setenv("XDG_RUNTIME_DIR", root + "/run", 1);
    setenv("TOVEL_MUSIC_DIR", root + "/music", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (chdir(root + "/base") != 0 || !prepareBaseDir("./", "test", TestSkin::spaced())) {
        fprintf(stderr, "cannot prepare %s\n", root.constData());
        return 1;
    }

    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();

    chdir("/");
    QDir(rootDir).removeRecursively();
    return result;
}
