// A stand-in player for the preview: listens on the control socket of session 0
// and answers the few questions the window's paint code asks, so that no real
// player is needed and none is ever touched.
#ifndef TOVEL_TOOLS_SKIN_SIMULATEDPLAYER_H
#define TOVEL_TOOLS_SKIN_SIMULATEDPLAYER_H

#include <string>
#include <thread>

class SimulatedPlayer
{
public:
    SimulatedPlayer() = default;
    ~SimulatedPlayer();
    SimulatedPlayer(const SimulatedPlayer &) = delete;
    SimulatedPlayer &operator=(const SimulatedPlayer &) = delete;

    // Listens on `socketPath`, which must lie in a directory of our own where
    // nothing is yet; false with a reason in `error` otherwise.
    bool start(const std::string &socketPath, std::string *error);
    void stop();

private:
    void run();
    void serve(int fd);

    std::string m_path;
    int m_listenFd = -1;
    int m_wakeFds[2] = {-1, -1};
    std::thread m_thread;
};

#endif
