// Runs of requests to the player. A tick of the refresh cycle, a key or a message is
// one run: once a request of it has not reached the player (none is there, or the
// conversation ran out of time), its later requests are not made and each gives at
// once what a request that does not reach the player gives (0, 0.0, null, outputs
// left untouched). A stalled player so holds a run up for one deadline, not for one
// per request. Outside any run every request is made.
#ifndef TOVEL_WINDOW_PLAYERREQUESTS_H
#define TOVEL_WINDOW_PLAYERREQUESTS_H

#include <type_traits>

// The player session that the window drives.
constexpr int playerSession = 0;

class PlayerRequestRun
{
public:
    // A run that starts given up makes no request at all.
    explicit PlayerRequestRun(bool givenUp = false);
    ~PlayerRequestRun();
    PlayerRequestRun(const PlayerRequestRun &) = delete;
    PlayerRequestRun &operator=(const PlayerRequestRun &) = delete;

    // True when the request that gave this run up ran out of time: the player took it
    // and did not answer, rather than being absent or refusing at once.
    bool stalled() const { return stall; }

private:
    friend bool playerRequestAllowed();
    friend void notePlayerRequestOutcome();

    PlayerRequestRun *outer; // the run this one interrupts, if any
    bool gaveUp;
    bool stall = false;
};

// Whether the current run still makes requests.
bool playerRequestAllowed();
// Gives the current run up when the request just made did not reach the player, and
// notes whether it stalled.
void notePlayerRequestOutcome();

// Makes a request of the window's player session, unless the current run has given
// up: then it gives the result of a request that did not reach the player.
template <typename Result, typename... Params, typename... Args>
Result askPlayer(Result (*request)(int, Params...), Args... args)
{
    if (!playerRequestAllowed())
        return Result(); // every such result is zero or null
    if constexpr (std::is_void_v<Result>) {
        request(playerSession, args...);
        notePlayerRequestOutcome();
    } else {
        const Result result = request(playerSession, args...);
        notePlayerRequestOutcome();
        return result;
    }
}

#endif
