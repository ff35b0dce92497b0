// The server side of every command code: decodes a request's payload, acts on the
// player and encodes the value reply.
#ifndef TOVEL_PLAYER_COMMANDS_H
#define TOVEL_PLAYER_COMMANDS_H

#include "controlserver.h"
#include "player.h"

#include <string>

class CommandHandler
{
public:
    explicit CommandHandler(Player &player) : player(player) {}
    Reply handle(uint16_t command, const std::string &payload);

private:
    Player &player;
    // Window and skin requests come from front ends of players that have windows;
    // this daemon has none and only remembers what it was told.
    bool mainWindow = true;
    bool playlistWindow = false;
    bool equalizerWindow = false;
    bool alwaysOnTop = false;
    std::string skin;
};

#endif
