// tovel-send CHANNEL MESSAGE [DATA]: hands one message to every program that
// receives on CHANNEL, for hardware-key daemons, key bindings and scripts.
#include "qcopchannel.h"
#include "tovelmessages.h"
#include "tovelversion.h"

#include <cstdio>
#include <cstring>

namespace {

// The caller picks the stream: standard output for requested help, so that it can be piped, and
// standard error when the arguments are wrong.
void usage(FILE *to)
{
    std::fputs("usage: tovel-send CHANNEL MESSAGE [DATA]\n"
               "       tovel-send --help | --version\n"
               "Sends MESSAGE (with DATA, if given) to every receiver of CHANNEL,\n"
               "for example: tovel-send Tovel show\n"
               "Exit status: 0 delivered, 1 nobody receives on CHANNEL, 2 usage.\n",
               to);
}

} // namespace

int main(int argc, char **argv)
{
    // Both options are looked for before the arguments are counted: "tovel-send --help" has an
    // argc of 2 and would otherwise be refused below.
    if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) {
        usage(stdout);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("tovel-send %s\n", TOVEL_VERSION);
        return 0;
    }
    // argc includes the program's name, so 3 means CHANNEL and MESSAGE, and 4 adds DATA.
    if (argc < 3 || argc > 4) {
        usage(stderr);
        return 2;
    }
    const QByteArray channel(argv[1]);
    const QByteArray message(argv[2]);
    const QByteArray data = argc == 4 ? QByteArray(argv[3]) : QByteArray();
    // The limit applies to the sum, and a sum of exactly MaxFrameBytes passes. Testing it before
    // sending gives an oversized message exit status 2, so that scripts don't take it for an
    // absent receiver, which is status 1.
    if (message.size() + data.size() > QCopChannel::MaxFrameBytes) {
        std::fprintf(stderr, "tovel-send: message and data are longer than %d bytes together\n",
                     QCopChannel::MaxFrameBytes);
        return 2;
    }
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
