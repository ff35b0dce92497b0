// A stand-in player for the preview: listens on the control socket of session 0
// and answers the few questions the window's paint code asks, so that no real
// player is needed and none is ever touched.
#ifndef TOVEL_TOOLS_SKIN_SIMULATEDPLAYER_H
#define TOVEL_TOOLS_SKIN_SIMULATEDPLAYER_H

#include "answeringloop.h"

#include <string>

class SimulatedPlayer
{
public:
    SimulatedPlayer() = default;
    ~SimulatedPlayer();
    SimulatedPlayer(const SimulatedPlayer &) = delete;
    SimulatedPlayer &operator=(const SimulatedPlayer &) = delete;

    // Listens on session 0's control socket, which must lie in a directory of our
    // own (TMPDIR, read at GLib's first call) where no socket is live; false with a
    // reason in `error` otherwise.
    bool start(std::string *error);
    void stop();

private:
    AnsweringLoop m_loop;
};

#endif
