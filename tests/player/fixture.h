// The fixture of the daemon tests: a home of the test's own and a daemon for it.
#ifndef TOVEL_TESTS_PLAYER_FIXTURE_H
#define TOVEL_TESTS_PLAYER_FIXTURE_H

#include "daemon.h"
#include "recording.h"
#include "tracks.h"
#include "xmmsctrl.h"

#include <glib.h>
#include <gtest/gtest.h>

inline std::string homeForThisTest()
{
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    for (char &c : name)
        if (c == '/')
            c = '_';
    return makeDirectory(name);
}

// Takes a string the control client returned, releasing it.
inline std::string taken(char *text)
{
    std::string result = text ? text : "<null>";
    g_free(text);
    return result;
}

class PlayerTest : public testing::Test
{
protected:
    PlayerTest() : daemon(homeForThisTest(), Daemon::freshSession()), s(daemon.session) {}

    void startWith(const std::vector<std::string> &arguments)
    {
        ASSERT_TRUE(daemon.startAndWait(arguments)) << daemon.errors();
    }

    // Waits until the current entry is heard, i.e. its time moves.
    bool progressing()
    {
        return eventually([&] { return xmms_remote_get_output_time(s) > 0; });
    }

    // Starts the daemon with what it plays recorded into `wav`.
    void startRecording(const std::vector<std::string> &arguments, const std::string &wav,
                        bool realTime = false)
    {
        ASSERT_TRUE(daemon.start(arguments, {"TOVEL_AUDIO_SINK=" + recordingSink(wav, realTime)}));
        ASSERT_TRUE(eventually([&] { return daemon.running(); })) << daemon.errors();
    }

    // Plays the list from where it stands to its end, quits, and returns what was
    // played. Recorded, playback runs as fast as the machine can go.
    Recording playToTheEnd(const std::string &wav)
    {
        xmms_remote_play(s);
        EXPECT_TRUE(eventually([&] { return xmms_remote_is_playing(s) == 0; }));
        EXPECT_EQ(daemon.quit(), 0) << daemon.errors();
        return readRecording(wav);
    }

    Daemon daemon;
    const int s; // the daemon's session
};

#endif
