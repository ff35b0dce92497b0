// The serving loop of the peers that stand in for the player: the tests' fake player,
// the benchmarks' answering peer and the skin preview's simulated player. A thread
// accepts one connection at a time, reads its request, lets its owner answer and
// closes the connection; the next client waits in the listen queue meanwhile, as
// clients of this protocol do. A wake pipe ends the wait for a connection, and
// shutting down the reading side ends a conversation's reads, so stop() returns
// whatever the client in hand does; what the owner is writing still goes out.
#ifndef TOVEL_CONTROL_ANSWERINGLOOP_H
#define TOVEL_CONTROL_ANSWERINGLOOP_H

#include "controlsocket.h"
#include "localsocket.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class AnsweringLoop
{
public:
    // One accepted connection and its request, as far as it arrived.
    struct Conversation
    {
        int fd = -1;
        localsocket::Deadline deadline = localsocket::NoDeadline;
        control::RequestReader request;
        control::RequestReader::Status status = control::RequestReader::Status::Ended;

        bool whole() const { return status == control::RequestReader::Status::Whole; }
        // Writes all of `bytes` before the deadline; false when the client went away.
        bool send(const std::string &bytes) const;
        // Whatever the client sends after its request, until it closes, the deadline
        // passes or the loop stops.
        std::string readToEnd() const;
    };

    struct Handlers
    {
        std::function<void()> accepted; // optional: a connection was taken, nothing read yet
        // Every conversation, whether its request came whole or not; the connection
        // is closed when it returns.
        std::function<void(Conversation &)> answer;
    };

    AnsweringLoop() = default;
    ~AnsweringLoop();
    AnsweringLoop(const AnsweringLoop &) = delete;
    AnsweringLoop &operator=(const AnsweringLoop &) = delete;

    // Listens at `path` by localsocket::listenAt's rule and starts serving. With a
    // `bound`, each conversation ends that long after its accept; without, it lasts as
    // long as the client keeps it. False, with the reason in `error`, when the path is
    // refused.
    bool start(const std::string &path, Handlers handlers,
               std::optional<std::chrono::milliseconds> bound, std::string *error);
    // Ends the serving thread, closes the socket and removes its file. Safe to call
    // more than once.
    void stop();

    const std::string &path() const { return m_socket.path; }

private:
    void run();

    localsocket::ListeningSocket m_socket;
    Handlers m_handlers;
    std::optional<std::chrono::milliseconds> m_bound;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::mutex m_mutex;
    int m_current = -1; // the connection in hand, shut down by stop()
    bool m_stopping = false;
};

#endif
