// A window on the fake player, with its refresh timer stopped so that only the
// handler under test talks to the player, and the shared player state reset.
#ifndef TOVEL_TESTS_INPUT_INPUTFIXTURE_H
#define TOVEL_TESTS_INPUT_INPUTFIXTURE_H

#include "fakeplayer.h"
#include "tovelplayer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>

using Ints = std::vector<int>;
using Codes = std::vector<uint32_t>;
using Volumes = std::vector<std::pair<int, int>>;

class InputTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Key events go through the widget's event() as the platform delivers them, so
    // its filtering of auto-repeated releases takes part.
    void press(int key, bool autoRepeat = false);
    void release(int key, bool autoRepeat = false);

    // Sends a message on a channel and waits (bounded) until the window's receiver
    // of that channel has handled it.
    bool deliver(const QByteArray &channel, const QByteArray &message);

    std::vector<uint32_t> commands() { return player.commands(); }
    // The first 32-bit value of each request's payload with that code.
    std::vector<int> arguments(uint32_t command);
    // Left and right of each volume request sent.
    std::vector<std::pair<int, int>> volumesSent();

    // The volume as the player screen shows it, painted now: the length of the volume
    // bar (the test skin's is 100 pixels, one per percent) and whether the mute icon
    // is shown.
    struct ShownVolume
    {
        int bar;
        bool muteIcon;
    };
    ShownVolume shownVolume();

    FakePlayer player;
    std::unique_ptr<TovelPlayer> window;
};

// Names parameterised cases by their `name` field.
struct CaseName
{
    template <typename Info> std::string operator()(const Info &info) const
    {
        return info.param.name;
    }
};
inline constexpr CaseName caseName{};

template <typename T> T payloadAt(const std::string &payload, size_t offset)
{
    T value{};
    if (payload.size() >= offset + sizeof(T))
        std::memcpy(&value, payload.data() + offset, sizeof(T));
    return value;
}

#endif
