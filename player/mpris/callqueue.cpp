#include "callqueue.h"

CallQueue::~CallQueue()
{
    if (turn)
        g_source_remove(turn);
}

bool CallQueue::push(std::function<void()> call)
{
    if (calls.size() >= MaxWaiting)
        return false;
    calls.push_back(std::move(call));
    // Of the same priority as the control socket's watches and the pipeline's bus,
    // so that the loop takes them in turn with the calls.
    if (!turn)
        turn = g_idle_add_full(G_PRIORITY_DEFAULT, &CallQueue::onTurn, this, nullptr);
    return true;
}

gboolean CallQueue::onTurn(gpointer self)
{
    auto *queue = static_cast<CallQueue *>(self);
    for (size_t served = 0; served < CallsPerTurn && !queue->calls.empty(); ++served) {
        std::function<void()> call = std::move(queue->calls.front());
        queue->calls.pop_front();
        call();
    }
    if (!queue->calls.empty())
        return G_SOURCE_CONTINUE;
    queue->turn = 0;
    return G_SOURCE_REMOVE;
}
