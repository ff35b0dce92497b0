// The server side of every command code: one row per code with the payload it
// needs and what it does to the player, and the handler that looks a request up
// there.
#ifndef TOVEL_PLAYER_COMMANDS_H
#define TOVEL_PLAYER_COMMANDS_H

#include "controlserver.h"
#include "player.h"

#include <cstdint>
#include <cstring>
#include <string>

// A request's payload. Numbers are taken only from the bytes that arrived; a
// missing one reads 0.
class Payload
{
public:
    explicit Payload(const std::string &bytes) : bytes(bytes) {}
    int32_t integer(size_t index) const { return number<int32_t>(index); }
    float real(size_t index) const { return number<float>(index); }
    // Up to its zero byte, or all of it when the zero is missing.
    std::string text() const { return bytes.substr(0, bytes.find('\0')); }

private:
    template <typename T> T number(size_t index) const
    {
        T value{};
        size_t offset = index * sizeof(T);
        if (bytes.size() >= offset + sizeof(T))
            std::memcpy(&value, bytes.data() + offset, sizeof(T));
        return value;
    }
    const std::string &bytes;
};

// Window and skin requests come from front ends of players that have windows;
// this daemon has none and only remembers what it was told.
struct WindowRequests
{
    bool mainWindow = true;
    bool playlistWindow = false;
    bool equalizerWindow = false;
    bool alwaysOnTop = false;
    std::string skin;
};

struct CommandContext
{
    Player &player;
    WindowRequests &windows;
};

struct Command
{
    uint16_t code;
    // A request with fewer payload bytes is acknowledged and not acted on; bytes
    // beyond those a command reads are ignored.
    uint32_t minPayload;
    Reply (*run)(CommandContext &context, const Payload &payload);
};

// The row of `code`; null for the codes no client function sends.
const Command *findCommand(uint16_t code);

class CommandHandler
{
public:
    explicit CommandHandler(Player &player) : context{player, windows} {}
    CommandHandler(const CommandHandler &) = delete;
    CommandHandler &operator=(const CommandHandler &) = delete;

    Reply handle(uint16_t code, const std::string &payload);

private:
    WindowRequests windows;
    CommandContext context;
};

#endif
