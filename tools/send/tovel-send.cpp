// tovel-send CHANNEL MESSAGE [DATA]: hands one message to every program that
// receives on CHANNEL, for hardware-key daemons, key bindings and scripts.
#include "qcopchannel.h"
#include "tovelmessages.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc < 3 || argc > 4 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr, "usage: tovel-send CHANNEL MESSAGE [DATA]\n"
                             "Sends MESSAGE (with DATA, if given) to every receiver of CHANNEL,\n"
                             "for example: tovel-send Tovel show\n"
                             "Exit status: 0 delivered, 1 nobody receives on CHANNEL, 2 usage.\n");
        return 2;
    }
    const QByteArray channel(argv[1]);
    const QByteArray message(argv[2]);
    const QByteArray data = argc == 4 ? QByteArray(argv[3]) : QByteArray();
    // Still sent: other receivers of a broadcast channel may understand it.
    if (isTovelChannel(channel) && !tovelMessage(message))
        std::fprintf(stderr, "tovel-send: warning: Tovel knows no message \"%s\" (it knows %s)\n",
                     argv[2], tovelMessageNames().constData());
    if (!QCopChannel::send(channel, message, data)) {
        std::fprintf(stderr, "tovel-send: nobody receives on channel %s\n", argv[1]);
        return 1;
    }
    return 0;
}
