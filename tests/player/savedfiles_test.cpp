// What the daemon saved at its last quit, as a crash or a cut-off disk left it: a
// state file with a damaged line keeps every other setting, and the temporaries
// of saves killed before their rename are gone after the next start.
#include "fixture.h"

#include <glib/gstdio.h>

namespace {

class SavedFiles : public PlayerTest
{
protected:
    const std::string xmms = daemon.home + "/.xmms";
    const std::string state = xmms + "/tovel-player.state";
};

TEST_F(SavedFiles, AStateCutShortKeepsItsGoodKeys)
{
    startWith({tracks().wav});
    xmms_remote_set_volume(s, 37, 37);
    xmms_remote_toggle_repeat(s);
    ASSERT_EQ(daemon.quit(), 0) << daemon.errors();
    std::string saved = readFile(state);
    // The last line, cut short by a save that never ended.
    size_t last = saved.rfind('\n', saved.size() - 2);
    ASSERT_NE(last, std::string::npos);
    writeFile(state, saved.substr(0, last + 6));

    startWith({tracks().wav});
    int left = 0, right = 0;
    xmms_remote_get_volume(s, &left, &right);
    EXPECT_EQ(left, 37);
    EXPECT_EQ(right, 37);
    EXPECT_EQ(xmms_remote_is_repeat(s), 1);
    std::string errors = daemon.errors();
    EXPECT_NE(errors.find("damaged line"), std::string::npos) << errors;
}

TEST_F(SavedFiles, TemporariesOfKilledSavesAreGoneAfterStart)
{
    ASSERT_EQ(g_mkdir_with_parents(xmms.c_str(), 0700), 0);
    const std::string left[] = {state + ".saving-a1B2c3", xmms + "/tovel-player.m3u.saving-XyZ789"};
    const std::string kept = state + ".backup"; // the user's own
    for (const std::string &path : left)
        writeFile(path, "[Player]\nvolume_le");
    writeFile(kept, "mine");
    startWith({});
    for (const std::string &path : left)
        EXPECT_FALSE(g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) << path;
    EXPECT_EQ(readFile(kept), "mine");
    ASSERT_EQ(daemon.quit(), 0) << daemon.errors();
}

} // namespace
