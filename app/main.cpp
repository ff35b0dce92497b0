// Tovel's entry: one instance per user, the window, the player process, the first
// synchronisation with the player, the event loop and the player's quit.
#include "basefolder.h"
#include "buttonmap.h"
#include "keyremap.h"
#include "platformchoice.h"
#include "playerconfig.h"
#include "qcopchannel.h"
#include "qdaemonapp.h"
#include "quitsignals.h"
#include "tovelplayer.h"
#include "tovelversion.h"
#include "translation.h"
#include "xmmsctrl.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Tovel has no options of its own: these two are answered before anything starts,
// and every other argument is Qt's.
bool answeredInformationOption(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs("usage: tovel [QT-OPTION...]\n"
                       "The full-screen, skinnable front end of the player: it starts its\n"
                       "player with \"xmms &\" and drives it over the control socket.\n"
                       "Other arguments go to Qt (for example -platform offscreen).\n"
                       "\n"
                       "  --help             show this help and exit\n"
                       "  --version          show the version and exit\n",
                       stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("tovel %s\n", TOVEL_VERSION);
            return true;
        }
    }
    return false;
}

// How long the player has to answer after its launch, and how often it is asked.
constexpr int playerStartLimitMs = 2000;
constexpr int playerAskIntervalMs = 50;
// How long the shown window may take to gain the focus before the player is launched
// all the same.
constexpr int focusLimitMs = 200;

// The window shows its first frame once it has the focus, so that a key pressed when
// something is on the screen reaches it. Nothing here reaches the player: it is not
// launched yet, and a request to none fails at once.
void showFirstFrame(TovelPlayer *window)
{
    QElapsedTimer clock;
    clock.start();
    QCoreApplication::processEvents();
    while (window->screen == NoScreen && clock.elapsed() < focusLimitMs) {
        QThread::msleep(5);
        QCoreApplication::processEvents();
    }
    if (window->screen == NoScreen)
        return;
    window->paintFirstFrame();
    QCoreApplication::processEvents();
}

// Asks the player whether it runs until it answers, every playerAskIntervalMs at most
// and for playerStartLimitMs in all, the last question at the limit itself. Keys and
// messages meanwhile wait for the event loop, as the start-up's requests come first.
bool waitForPlayer()
{
    QElapsedTimer clock;
    clock.start();
    for (qint64 askAt = 0;; askAt += playerAskIntervalMs) {
        askAt = qMin<qint64>(askAt, playerStartLimitMs);
        if (const qint64 early = askAt - clock.elapsed(); early > 0)
            QThread::msleep(early);
        if (xmms_remote_is_running(0))
            return true;
        if (clock.elapsed() >= playerStartLimitMs)
            return false;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (answeredInformationOption(argc, argv))
        return 0;

    // Before Qt starts, which would abort on a platform that cannot show anything.
    std::string noPlatform;
    if (!choosePlatform(argc, argv, &noPlatform)) {
        std::fprintf(stderr, "%s\n", noPlatform.c_str());
        return 1;
    }

    // Qt allows one application object per process: it serves the probe and the run.
    QDaemonApp app(argc, argv);

    if (QCopChannel::isRegistered("Tovel")) {
        QCopChannel::send("Tovel", "show", QByteArray());
        return 0;
    }

    // Outside a prepared base folder (started from a desktop menu) tovel makes its
    // own and moves there before the window reads anything from it.
    QString setUpError;
    if (!setUpBaseFolder(QCoreApplication::applicationDirPath(), &setUpError)) {
        qWarning("tovel: %s", qPrintable(setUpError));
        return 1;
    }

    quitOnTerminationSignals(&app);
    useUserLanguage();

    // Lives until the process ends.
    auto *window = new TovelPlayer();
    app.setMainWidget(window);
    KeyRemap::install(window, readButtonMap(window->baseDir + QStringLiteral(".xmms/config")));
    const QByteArray home = window->baseDir.toLocal8Bit();
    window->show();
    showFirstFrame(window);
    const int startVolume = readStartVolume(window->baseDir + ".xmms/config");

    setenv("HOME", home.constData(), 1);
    [[maybe_unused]] int launched = system("xmms &");

    if (!waitForPlayer()) {
        qDebug("xmms is not running!");
        // exit() skips the quit that would close the channels.
        for (QCopChannel *channel : window->findChildren<QCopChannel *>())
            channel->close();
        exit(-1);
    }

    volume = vl = vr = 50;
    if (startVolume == keepStartVolume) {
        // The level the user left survives the restart: set again as the player has it.
        xmms_remote_get_volume(0, &vl, &vr);
        volume = vl;
    } else {
        volume = vl = vr = startVolume;
    }
    xmms_remote_set_volume(0, vl, vr);
    xmms_remote_play(0);
    xmms_remote_get_volume(0, &vl, &vr);
    play_position = -1;
    play_total = xmms_remote_get_playlist_length(0);
    repeat = xmms_remote_is_repeat(0) != 0;
    shuffle = xmms_remote_is_shuffle(0) != 0;
    xmms_remote_get_info(0, &bitrate, &frequency, &numberchannels);

    app.exec();

    // A player that did not answer the last conversation would only hold the quit
    // for the whole conversation bound once more; ending promptly matters more.
    if (xmms_remote_last_call_reached())
        xmms_exit();
    return 0;
}
