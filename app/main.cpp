// Tovel's entry: one instance per user, the window, the player process, the first
// synchronisation with the player, the event loop and the player's quit.
#include "basefolder.h"
#include "buttonmap.h"
#include "keyremap.h"
#include "platformchoice.h"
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
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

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
    const bool launcherFolder = isPreparedBaseFolder(QDir::currentPath());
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
    KeyRemap::install(window, readButtonMap(window->baseDir + QStringLiteral(".xmms/config"),
                                            launcherFolder ? QString() : defaultButtonMapText));
    const QByteArray home = window->baseDir.toLocal8Bit();
    window->show();

    setenv("HOME", home.constData(), 1);
    [[maybe_unused]] int launched = system("xmms &");
    // The whole wait, even when a signal cuts a sleep short.
    for (unsigned int left = 2; left > 0;)
        left = sleep(left);

    if (!xmms_remote_is_running(0)) {
        qDebug("xmms is not running!");
        // exit() skips the quit that would close the channels.
        for (QCopChannel *channel : window->findChildren<QCopChannel *>())
            channel->close();
        exit(-1);
    }

    volume = vl = vr = 50;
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
