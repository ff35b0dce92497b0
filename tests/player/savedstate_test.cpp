// The saved state as a file left it: equalizer values the player would refuse by
// command keep their defaults instead, a damaged line or key costs only itself,
// and temporaries of killed saves are cleared away unless a save still holds one.
#include "replacefile.h"
#include "savedstate.h"
#include "scratchfolder.h"

#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

class SavedStateFile : public testing::Test
{
protected:
    // The argument holds only the key lines; the group header is put in front here. The path is
    // checked with EXPECT because ASSERT returns without a value and so doesn't compile in a
    // function that returns a state.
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
    // The three numbers are finite as doubles but beyond the largest float, about 3.4028e38, so a
    // check made before narrowing would let them pass.
    const char *refused[] = {"nan", "inf", "-inf", "1e39", "-1e39", "1e308"};
    for (const char *text : refused) {
        SCOPED_TRACE(text);
        // The refused text stands second and fourth in the list, between good values, so a reader
        // that dropped it and closed the gap would put -2.25 in the wrong band.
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
    // The text is slightly below the largest float and rounds to it, so this is the outermost
    // value still accepted. The list holds one entry, which goes to the first band.
    EXPECT_EQ(largest.preamp, -3.4028234e38f);
    EXPECT_EQ(largest.bands[0], 3.4028234e38f);
}

// The warnings GLib's printerr gives while it lives.
class Warnings
{
public:
    Warnings() { previous = g_set_printerr_handler(&Warnings::take); }
    ~Warnings() { g_set_printerr_handler(previous); }
    // Static because GLib's handler is given only the text, with no pointer to an object. The
    // lines outlive each instance, so a test has to clear them itself.
    static std::vector<std::string> &taken()
    {
        static std::vector<std::string> lines;
        return lines;
    }

private:
    // One entry for each g_printerr call, so the size counts warnings and not lines of text.
    static void take(const gchar *text) { taken().push_back(text); }
    GPrintFunc previous;
};

TEST_F(SavedStateFile, ADamagedLineOrKeyCostsOnlyItselfWithOneWarning)
{
    SavedState set;
    set.position = 2;
    set.timeMs = 1234;
    set.repeat = true;
    // 37 here and 6.5 below differ from the 100 and 0 read when their keys are lost, so a lost key
    // can't pass for a kept one.
    set.left = 37;
    set.right = 40;
    set.bands[9] = 6.5f;
    set.replayGain.mode = ReplayGainMode::Album;
    // Saved twice, as after the second quit: [Player] is then the last group, and
    // the equalizer's bands its last line.
    const std::string path = scratch.path() + "/saved.state";
    ASSERT_TRUE(saveSavedState(path, set));
    ASSERT_TRUE(saveSavedState(path, set));
    gchar *read = nullptr;
    ASSERT_TRUE(g_file_get_contents(path.c_str(), &read, nullptr, nullptr));
    const std::string saved = read;
    g_free(read);
    const size_t bands = saved.rfind("eq_bands=");
    ASSERT_NE(bands, std::string::npos);
    // The cuts below count from the start of this line or from the end of the file, so it must be
    // the last one and end in a newline.
    ASSERT_EQ(saved.find('\n', bands), saved.size() - 1) << saved;
    // Works on a copy and changes the first match only; a text that isn't found fails the test
    // instead of quietly loading an undamaged file.
    auto replaced = [&saved](const std::string &line, const std::string &with) {
        std::string text = saved;
        size_t at = text.find(line);
        EXPECT_NE(at, std::string::npos) << line;
        return at == std::string::npos ? text : text.replace(at, line.size(), with);
    };
    // Cutting at bands + 5 leaves "eq_ba", a line without "=", which earns a warning. Cutting six
    // characters off the end takes the newline, ";6.5" and one character more: still a valid key,
    // with a shorter list, so the last band reads 0 without a warning. The zero byte needs the
    // explicit length 14, 13 characters and the zero, or the string would end before it.
    struct Case
    {
        const char *what;
        std::string text;
        int left;       // what volume_left reads
        float lastBand; // what eq_bands reads
        size_t warnings;
    } cases[] = {
        {"the last line cut short", saved.substr(0, bands + 5), 37, 0.0f, 1},
        {"the last line cut in its list", saved.substr(0, saved.size() - 6), 37, 0.0f, 0},
        {"a band that is no number", replaced(";6.5", ";6.5x"), 37, 0.0f, 1},
        {"no number", replaced("volume_left=37", "volume_left=loud"), 100, 6.5f, 1},
        {"no key at all", replaced("volume_left=37", "\x01\x02\x7f"), 100, 6.5f, 1},
        {"a line with a zero byte", replaced("volume_left=37", std::string("volume_left=3\0", 14)),
         100, 6.5f, 1},
        {"a key before any group", "stray=1\n" + saved, 37, 6.5f, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string damaged = scratch.write("damaged.state", c.text);
        // Has to be in place before the load, whose warnings it collects.
        Warnings warnings;
        Warnings::taken().clear();
        SavedState state = loadSavedState(damaged);
        EXPECT_EQ(state.left, c.left);
        EXPECT_EQ(state.bands[9], c.lastBand);
        // Every other key as saved.
        EXPECT_EQ(state.position, 2);
        EXPECT_EQ(state.timeMs, 1234);
        EXPECT_TRUE(state.repeat);
        EXPECT_EQ(state.right, 40);
        EXPECT_EQ(state.replayGain.mode, ReplayGainMode::Album);
        ASSERT_EQ(Warnings::taken().size(), c.warnings);
        for (const std::string &warning : Warnings::taken())
            EXPECT_NE(warning.find("damaged.state"), std::string::npos) << warning;
    }
}

TEST(UnfinishedSaves, AreRemovedUnlessASaveStillHoldsThem)
{
    ScratchFolder scratch("tovel-saves");
    const std::string path = scratch.path() + "/tovel-player.state";
    const std::string killed = scratch.write("tovel-player.state.saving-a1B2c3", "[Pla");
    const std::string writing = scratch.write("tovel-player.state.saving-Zz9Yy8", "[Player]");
    // Each differs from a temporary of this path in one way: no ".saving-" part, an ending of five
    // characters instead of six, or another file's name in front.
    const std::string others[] = {
        scratch.write("tovel-player.state.backup", "mine"),
        scratch.write("tovel-player.state.saving-short", "mine"),
        scratch.write("tovel-player.m3u.saving-a1B2c3", "another file's"),
    };
    int held = open(writing.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // A flock belongs to the open file, not the process, so a second open of the same file meets
    // it even from within this test.
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    removeUnfinishedSaves(path);
    EXPECT_FALSE(g_file_test(killed.c_str(), G_FILE_TEST_EXISTS));
    EXPECT_TRUE(g_file_test(writing.c_str(), G_FILE_TEST_EXISTS));
    for (const std::string &other : others)
        EXPECT_TRUE(g_file_test(other.c_str(), G_FILE_TEST_EXISTS)) << other;
    // Closing the only descriptor drops the lock, as the end of a killed process would. The file
    // now goes, which shows that the lock and not its name had kept it.
    close(held);
    removeUnfinishedSaves(path);
    EXPECT_FALSE(g_file_test(writing.c_str(), G_FILE_TEST_EXISTS));
}

} // namespace
