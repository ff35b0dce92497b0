// Calls from the bus, taken a few at a time, one turn of the main loop after
// another. GDBus hands the main loop every call that has arrived in the same turn,
// so a storm of calls would be served in one long turn while the control socket
// and playback's own events waited behind it.
#ifndef TOVEL_PLAYER_MPRIS_CALLQUEUE_H
#define TOVEL_PLAYER_MPRIS_CALLQUEUE_H

#include <deque>
#include <functional>
#include <glib.h>

class CallQueue
{
public:
    // Calls served in one turn of the loop.
    static constexpr size_t CallsPerTurn = 8;
    // Calls waiting at most; a caller past them is refused at once, so that the
    // calls held stay a few hundred kilobytes however many a client sends.
    static constexpr size_t MaxWaiting = 1024;

    CallQueue() = default;
    ~CallQueue(); // calls still waiting are dropped unserved
    CallQueue(const CallQueue &) = delete;
    CallQueue &operator=(const CallQueue &) = delete;

    // Serves `call` in a later turn; false (and `call` dropped) when the queue is full.
    bool push(std::function<void()> call);
    size_t waiting() const { return calls.size(); }

private:
    static gboolean onTurn(gpointer self);

    std::deque<std::function<void()>> calls;
    guint turn = 0;
};

#endif
