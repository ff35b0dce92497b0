/*
 * Finds an entry's neighbours by index arithmetic or, with shuffle, by looking the entry up in a
 * permutation of the indices. No position is kept: callers pass `from` and `count` each time, and
 * following() and preceding() first redraw a permutation of another size, such as one emptied by
 * clear().
 */
#include "playorder.h"

#include <algorithm>
#include <numeric>

PlayOrder::PlayOrder(uint32_t seed) : random(seed) {}

void PlayOrder::setShuffled(bool on, int count, int current)
{
    shuffled = on;
    if (shuffled)
        reshuffle(count, current);
}

void PlayOrder::listChanged(int count, int current)
{
    if (shuffled)
        reshuffle(count, current);
}

void PlayOrder::reshuffle(int count, int current)
{
    order.resize(size_t(count));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random);
    // The entry in hand leads the new order, so every other entry still comes once.
    auto here = std::find(order.begin(), order.end(), current);
    if (here != order.end())
        std::iter_swap(order.begin(), here);
}

int PlayOrder::following(int from, int count, bool wrap)
{
    if (count == 0)
        return -1;
    if (!shuffled)
        return from + 1 < count ? from + 1 : (wrap ? 0 : -1);
    if (int(order.size()) != count)
        reshuffle(count, from);
    auto here = std::find(order.begin(), order.end(), from);
    if (here != order.end() && here + 1 != order.end())
        return *(here + 1);
    if (!wrap)
        return -1;
    // The new order is led by `from`, which was just used, so the second entry is the answer: with
    // 4 entries and `from` 2, an order of 2, 0, 3, 1 gives 0. Asking again with 2 gives 0 again.
    reshuffle(count, from);
    if (count > 1 && order.front() == from)
        return order[1];
    return order.front();
}

int PlayOrder::preceding(int from, int count, bool wrap)
{
    if (count == 0)
        return -1;
    if (!shuffled)
        return from > 0 ? from - 1 : (wrap ? count - 1 : -1);
    if (int(order.size()) != count)
        reshuffle(count, from);
    auto here = std::find(order.begin(), order.end(), from);
    if (here != order.end() && here != order.begin())
        return *(here - 1);
    // Unlike following(), wrapping here keeps the order as drawn.
    return wrap ? order.back() : -1;
}

int PlayOrder::restart() const
{
    return shuffled && !order.empty() ? order.front() : 0;
}
