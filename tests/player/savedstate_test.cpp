// The saved state as a file left it: equalizer values the player would refuse by
// command keep their defaults instead.
#include "savedstate.h"
#include "scratchfolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SavedStateFile : public testing::Test
{
protected:
    SavedState load(const std::string &playerGroup)
    {
        const std::string path = scratch.write("tovel-player.state", "[Player]\n" + playerGroup);
        EXPECT_FALSE(path.empty());
        return loadSavedState(path);
    }

    ScratchFolder scratch{"tovel-state"};
};

TEST_F(SavedStateFile, EqualizerValuesThatAreNoFiniteFloatKeepTheirDefaults)
{
    const char *refused[] = {"nan", "inf", "-inf", "1e39", "-1e39", "1e308"};
    for (const char *text : refused) {
        SCOPED_TRACE(text);
        SavedState state = load(std::string("eq_preamp=") + text + "\neq_bands=1.5;" + text +
                                ";-2.25;" + text + "\n");
        EXPECT_EQ(state.preamp, 0.0f);
        EqualizerBands expected{};
        expected[0] = 1.5f;
        expected[2] = -2.25f;
        EXPECT_EQ(state.bands, expected);
    }

    // The largest float is still a setting.
    SavedState largest = load("eq_preamp=-3.4028234e38\neq_bands=3.4028234e38\n");
    EXPECT_EQ(largest.preamp, -3.4028234e38f);
    EXPECT_EQ(largest.bands[0], 3.4028234e38f);
}

} // namespace
