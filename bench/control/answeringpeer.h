// The least a player can be: it listens on the control socket of one session and
// answers every request at once, a value packet (4 zero bytes, or what was set for
// that code) for the codes that expect one, then an acknowledgement, then closes.
// Benchmarks measure the front end's side against it.
#ifndef TOVEL_BENCH_ANSWERINGPEER_H
#define TOVEL_BENCH_ANSWERINGPEER_H

#include "answeringloop.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

class AnsweringPeer
{
public:
    // Listens at the path the client computes for `session`; ready on return.
    explicit AnsweringPeer(int session = 0);
    ~AnsweringPeer();
    AnsweringPeer(const AnsweringPeer &) = delete;
    AnsweringPeer &operator=(const AnsweringPeer &) = delete;

    void setValue(uint32_t command, int32_t value);   // a 4-byte value reply
    void setData(uint32_t command, std::string data); // any value reply, e.g. 8 bytes of volume

    const std::string &socketPath() const { return loop_.path(); }

private:
    void answer(AnsweringLoop::Conversation &conversation);

    std::mutex mutex_;
    std::unordered_map<uint32_t, std::string> replies_;
    AnsweringLoop loop_; // last: stopped before the replies go
};

#endif
