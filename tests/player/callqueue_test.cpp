// Calls from the bus are served a few in each turn of the main loop, and a queue
// that is full refuses more rather than growing.
#include "callqueue.h"

#include <gtest/gtest.h>

namespace {

TEST(CallQueue, ACrowdOfCallsIsServedInTurnsOfTheLoop)
{
    CallQueue queue;
    const int crowd = 3 * int(CallQueue::CallsPerTurn);
    int served = 0;
    for (int i = 0; i < crowd; ++i)
        ASSERT_TRUE(queue.push([&served] { ++served; }));

    // The control socket's watches are sources of the same priority: one of them
    // gets its turn while the crowd is still being served.
    struct Seen
    {
        const int *served;
        int whenOthersRan = -1;
    } seen{&served};
    g_timeout_add(
        0,
        [](gpointer data) {
            auto *seen = static_cast<Seen *>(data);
            seen->whenOthersRan = *seen->served;
            return G_SOURCE_REMOVE;
        },
        &seen);
    g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(served, int(CallQueue::CallsPerTurn));

    for (int turn = 0; turn < 100 && served < crowd; ++turn)
        g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(served, crowd);
    EXPECT_GE(seen.whenOthersRan, 0);
    EXPECT_LT(seen.whenOthersRan, crowd);
    EXPECT_EQ(queue.waiting(), 0u);
    EXPECT_FALSE(g_main_context_pending(nullptr)) << "an empty queue keeps no source";
}

TEST(CallQueue, AFullQueueRefusesMoreAndServesWhatItHolds)
{
    CallQueue queue;
    int served = 0;
    for (size_t i = 0; i < CallQueue::MaxWaiting; ++i)
        ASSERT_TRUE(queue.push([&served] { ++served; }));
    EXPECT_FALSE(queue.push([&served] { served += 1000000; }));
    EXPECT_EQ(queue.waiting(), CallQueue::MaxWaiting);

    for (int turn = 0; turn < 1000 && queue.waiting() > 0; ++turn)
        g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(served, int(CallQueue::MaxWaiting));
    EXPECT_TRUE(queue.push([&served] { ++served; })) << "room again once served";
}

} // namespace
