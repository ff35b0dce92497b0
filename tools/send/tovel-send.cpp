// tovel-send CHANNEL MESSAGE [DATA]: hands one message to every program that
// receives on CHANNEL, for hardware-key daemons, key bindings and scripts.
#include "qcopchannel.h"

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
    const QByteArray data = argc == 4 ? QByteArray(argv[3]) : QByteArray();
    if (!QCopChannel::send(channel, QByteArray(argv[2]), data)) {
        std::fprintf(stderr, "tovel-send: nobody receives on channel %s\n", argv[1]);
        return 1;
    }
    return 0;
}
