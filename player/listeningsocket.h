// The daemon's listening control socket: created so that only this user can
// connect, and never bound over anything but a stale socket of our own.
#ifndef TOVEL_PLAYER_LISTENINGSOCKET_H
#define TOVEL_PLAYER_LISTENINGSOCKET_H

#include <string>
#include <sys/types.h>

struct ListeningSocket
{
    int fd = -1;
    std::string path;
    dev_t device = 0; // identity of the file we bound, so that we remove only our own
    ino_t inode = 0;
};

// Binds and listens at `path`. Whatever already lies there is left alone unless it
// is a socket of this user that refuses connections (a player that died); then it
// is replaced. On refusal returns false with the reason in `error`.
bool openListeningSocket(const std::string &path, ListeningSocket &socket, std::string &error);

// Closes the socket and removes its file if the file is still the one we bound.
void closeListeningSocket(ListeningSocket &socket);

#endif
