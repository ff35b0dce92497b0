// The play order: the list's own order, and shuffled orders that bring every entry
// once before a new order is drawn.
#include "playorder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

constexpr uint32_t Seed = 20240611;

// Every entry reached by following from `start` until the order ends; -1 ends it.
std::vector<int> walkForward(PlayOrder &order, int start, int count)
{
    std::vector<int> walk = {start};
    for (int next = order.following(start, count, false); next >= 0 && int(walk.size()) <= count;
         next = order.following(next, count, false))
        walk.push_back(next);
    return walk;
}

TEST(PlayOrder, InListOrderStopsOrWrapsAtTheEnds)
{
    struct Case
    {
        int count, from;
        bool wrap;
        int following, preceding;
    } cases[] = {
        {0, 0, false, -1, -1}, {0, 0, true, -1, -1}, {1, 0, false, -1, -1},
        {1, 0, true, 0, 0},    {3, 0, false, 1, -1}, {3, 0, true, 1, 2},
        {3, 1, false, 2, 0},   {3, 2, false, -1, 1}, {3, 2, true, 0, 1},
    };
    for (const Case &c : cases) {
        PlayOrder order(Seed);
        SCOPED_TRACE(testing::Message()
                     << c.count << " entries, from " << c.from << (c.wrap ? ", wrapping" : ""));
        EXPECT_EQ(order.following(c.from, c.count, c.wrap), c.following);
        EXPECT_EQ(order.preceding(c.from, c.count, c.wrap), c.preceding);
        EXPECT_EQ(order.restart(), 0);
    }
}

TEST(PlayOrder, AShuffledOrderBringsEveryEntryOnceLedByTheCurrentOne)
{
    struct Case
    {
        int count, start;
    } cases[] = {{1, 0}, {2, 1}, {5, 0}, {5, 4}, {40, 17}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " entries from " << c.start);
        PlayOrder order(Seed);
        order.setShuffled(true, c.count, c.start);
        ASSERT_TRUE(order.isShuffled());
        std::vector<int> walk = walkForward(order, c.start, c.count);
        ASSERT_EQ(walk.size(), size_t(c.count));
        EXPECT_EQ(std::set<int>(walk.begin(), walk.end()).size(), size_t(c.count));
        EXPECT_EQ(*std::min_element(walk.begin(), walk.end()), 0);
        EXPECT_EQ(*std::max_element(walk.begin(), walk.end()), c.count - 1);
        EXPECT_EQ(order.restart(), c.start);

        // Back through the same order to where it began, and no further.
        for (size_t i = walk.size() - 1; i > 0; --i)
            EXPECT_EQ(order.preceding(walk[i], c.count, false), walk[i - 1]);
        EXPECT_EQ(order.preceding(c.start, c.count, false), -1);
        EXPECT_EQ(order.preceding(c.start, c.count, true), walk.back());

        // Wrapping past the last entry draws a new order; it never plays the last
        // entry twice in a row.
        int wrapped = order.following(walk.back(), c.count, true);
        EXPECT_GE(wrapped, 0);
        EXPECT_LT(wrapped, c.count);
        if (c.count > 1) {
            EXPECT_NE(wrapped, walk.back());
        }
    }
}

TEST(PlayOrder, TheSeedFixesTheOrder)
{
    PlayOrder first(Seed), again(Seed), other(Seed + 1);
    for (PlayOrder *order : {&first, &again, &other})
        order->setShuffled(true, 20, 0);
    std::vector<int> walk = walkForward(first, 0, 20);
    EXPECT_EQ(walkForward(again, 0, 20), walk);
    EXPECT_NE(walkForward(other, 0, 20), walk);
}

TEST(PlayOrder, AListThatGrewIsShuffledWhole)
{
    // Told of the change, or finding it when asked for the next entry.
    for (bool told : {true, false}) {
        SCOPED_TRACE(told ? "told" : "not told");
        PlayOrder order(Seed);
        order.setShuffled(true, 3, 1);
        if (told)
            order.listChanged(8, 1);
        std::vector<int> walk = walkForward(order, 1, 8);
        EXPECT_EQ(std::set<int>(walk.begin(), walk.end()).size(), 8u);
    }
}

TEST(PlayOrder, ShuffleOffAndClearedGoBackToTheListsOrder)
{
    PlayOrder order(Seed);
    order.setShuffled(true, 5, 3);
    order.setShuffled(false, 5, 3);
    EXPECT_FALSE(order.isShuffled());
    EXPECT_EQ(order.following(3, 5, false), 4);
    EXPECT_EQ(order.restart(), 0);

    order.setShuffled(true, 5, 3);
    order.clear(); // the list was emptied
    EXPECT_EQ(order.restart(), 0);
    EXPECT_EQ(order.following(0, 0, true), -1);
}

} // namespace
