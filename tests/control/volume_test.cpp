// Main volume and balance, worked out from the two channel volumes.
#include "fakeplayer.h"
#include "xmmsctrl.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

// Runs the main volume and balance setters against a fake player, one table row per test. Each row
// puts the player into a starting state, makes one control call, then checks the commands the
// player received and the channel volumes it ended with.
struct VolumeCase
{
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char *name;
    // A negative balance lowers the right channel, a positive one the left.
    int left, right, balance; // the player's state before the call
    // Deferred so that it runs only once the fake player exists and holds the starting state.
    std::function<void()> call;
    std::vector<uint32_t> commands;
    int expectedLeft, expectedRight;
};

// GoogleTest finds this by argument type and prints the name instead of the struct's raw bytes.
void PrintTo(const VolumeCase &c, std::ostream *os)
{
    *os << c.name;
}

class ChannelSplit : public testing::TestWithParam<VolumeCase>
{
};

TEST_P(ChannelSplit, SetsBothChannels)
{
    const VolumeCase &c = GetParam();
    FakePlayer player;
    player.update([&c](FakePlayer::State &s) {
        s.left = c.left;
        s.right = c.right;
        s.balance = c.balance;
    });
    c.call();
    EXPECT_EQ(player.commands(), c.commands);
    EXPECT_EQ(player.state().left, c.expectedLeft);
    EXPECT_EQ(player.state().right, c.expectedRight);
}

// Compared as whole vectors, so an extra, missing or reordered command fails the row.
const std::vector<uint32_t> balanceThenSet = {XMMS_CMD_GET_BALANCE, XMMS_CMD_SET_VOLUME};
const std::vector<uint32_t> volumeThenSet = {XMMS_CMD_GET_VOLUME, XMMS_CMD_SET_VOLUME};

// The quieter channel is the louder times (100 - |balance|) / 100, truncated: 33 at balance 50
// gives 16. Volume 150 at -10 splits into 150 and 135, then both drop to 100; limiting first would
// give 100 and 90.
INSTANTIATE_TEST_SUITE_P(
    Control, ChannelSplit,
    testing::Values(VolumeCase{"main_left_balance", 0, 0, -25,
                               [] { xmms_remote_set_main_volume(0, 80); }, balanceThenSet, 80, 60},
                    VolumeCase{"main_right_balance_truncates", 0, 0, 50,
                               [] { xmms_remote_set_main_volume(0, 33); }, balanceThenSet, 16, 33},
                    VolumeCase{"main_centre", 0, 0, 0, [] { xmms_remote_set_main_volume(0, 45); },
                               balanceThenSet, 45, 45},
                    VolumeCase{"main_limited_after_split", 0, 0, -10,
                               [] { xmms_remote_set_main_volume(0, 150); }, balanceThenSet, 100,
                               100},
                    VolumeCase{"main_balance_beyond_range", 0, 0, -300,
                               [] { xmms_remote_set_main_volume(0, 80); }, balanceThenSet, 80, 0},
                    VolumeCase{"balance_limited_to_left_only", 70, 40, 0,
                               [] { xmms_remote_set_balance(0, -150); }, volumeThenSet, 70, 0},
                    VolumeCase{"balance_right", 40, 90, 0, [] { xmms_remote_set_balance(0, 30); },
                               volumeThenSet, 63, 90}),
    [](const testing::TestParamInfo<VolumeCase> &info) { return std::string(info.param.name); });

TEST(MainVolume, IsTheLouderChannel)
{
    FakePlayer player;
    player.update([](FakePlayer::State &s) {
        s.left = 30;
        s.right = 70;
    });
    EXPECT_EQ(xmms_remote_get_main_volume(0), 70);
}

} // namespace
