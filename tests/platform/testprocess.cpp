// Every test process gets its own scratch directory (also its working directory),
// TMPDIR and runtime directory before anything reads them. Started as "--receive
// CHANNEL", the binary is instead a receiver in a process of its own: it prints
// "ready", then one line per message ("<message> <data size> <sha1 of data>"), and
// ends cleanly when stdin closes. Started as "--x11-probe NAME ..." it runs
// runX11Probe() on the X server it is given.
#include "qcopchannel.h"
#include "testmain.h"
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
int helperMode(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--receive") == 0)
        return runReceiver(argc, argv);
    if (argc >= 3 && std::strcmp(argv[1], "--x11-probe") == 0)
        return runX11Probe(argc, argv);
    return -1;
}

bool prepare(const TestFolders &)
{
    // Widgets need no display, also when the test list is read at build time; a
    // platform the environment names is kept.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return true;
}
} // namespace

const TestProcess testProcess = {"tovel-platform",
                                 TestProcess::WorkingDir::Root,
                                 TestProcess::AnyPlatform,
                                 runInside<ZApplication>,
                                 prepare,
                                 helperMode};

QString testBaseDir()
{
    return QString::fromStdString(testFolders().root());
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
