// Tovel's entry: one instance per user, the window, the player process, the first
// synchronisation with the player, the event loop and the player's quit.
#include "qcopchannel.h"
#include "qdaemonapp.h"
#include "quitsignals.h"
#include "tovelplayer.h"
#include "xmmsctrl.h"

#include <QDebug>
#include <QString>

#include <cstdlib>
#include <unistd.h>

int main(int argc, char **argv)
{
    // Qt allows one application object per process: it serves the probe and the run.
    QDaemonApp app(argc, argv);

    if (QCopChannel::isRegistered("Tovel")) {
        QCopChannel::send("Tovel", "show", QByteArray());
        return 0;
    }

    quitOnTerminationSignals(&app);

    // Lives until the process ends.
    auto *window = new TovelPlayer();
    app.setMainWidget(window);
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
