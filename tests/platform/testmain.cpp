// Every test process gets its own scratch directory, TMPDIR and runtime directory
// before anything reads them. Started as "--receive CHANNEL", the binary is instead
// a receiver in a process of its own: it prints "ready", then one line per message
// ("<message> <data size> <sha1 of data>"), and ends cleanly when stdin closes.
// Started as "--x11-probe NAME ..." it runs runX11Probe() on the X server it is given.
#include "qcopchannel.h"
#include "testfolders.h"
#include "testsupport.h"
#include "zapplication.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QSocketNotifier>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QString baseDir;

int runReceiver(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCopChannel channel{QByteArray(argv[2])};
    QObject::connect(
        &channel, &QCopChannel::received, [](const QByteArray &message, const QByteArray &data) {
            std::printf(
                "%s %lld %s\n", message.constData(), static_cast<long long>(data.size()),
                QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex().constData());
            std::fflush(stdout);
        });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char byte;
        if (read(STDIN_FILENO, &byte, 1) <= 0)
            app.quit();
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
} // namespace

QString testBaseDir()
{
    return baseDir;
}

bool waitFor(const std::function<bool()> &done, int boundMs)
{
    QDeadlineTimer bound(boundMs);
    while (!done() && !bound.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

void settleEvents()
{
    for (int round = 0; round < 5; ++round)
        QCoreApplication::processEvents();
}

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--receive") == 0)
        return runReceiver(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "--x11-probe") == 0)
        return runX11Probe(argc, argv);

    TestFolders folders("tovel-platform");
    if (!folders.ok())
        return 1;
    if (chdir(folders.root().c_str()) != 0)
        return 1;
    baseDir = QString::fromStdString(folders.root());
    // Widgets need no display, also when the test list is read at build time.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);

    int result;
    {
        ZApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return chdir("/") == 0 ? result : 1;
}
