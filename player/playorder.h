// The order in which a playlist's entries follow one another: the list's own
// order, or with shuffle a random order of every entry that is used up before a
// new one is drawn.
#ifndef TOVEL_PLAYER_PLAYORDER_H
#define TOVEL_PLAYER_PLAYORDER_H

#include <cstdint>
#include <random>
#include <vector>

class PlayOrder
{
public:
    // The seed fixes every shuffled order drawn, so that a test can repeat them.
    explicit PlayOrder(uint32_t seed = std::random_device{}());

    bool isShuffled() const { return shuffled; }
    // Turning shuffle on draws an order of `count` entries led by `current`.
    void setShuffled(bool on, int count, int current);
    // The list now has `count` entries; a shuffled order is drawn again.
    void listChanged(int count, int current);
    void clear() { order.clear(); }

    // The entry after or before `from` in a list of `count` entries, or -1 at an
    // end of the order when not `wrap`ping. Going on past the last entry of a
    // shuffled order draws a new one.
    int following(int from, int count, bool wrap);
    int preceding(int from, int count, bool wrap);
    // Where the list starts again once it has been played to its end.
    int restart() const;

private:
    void reshuffle(int count, int current);

    bool shuffled = false;
    std::vector<int> order;
    std::mt19937 random;
};

#endif
