// The fake "xmms" as the front end meets it: started by a shell with "xmms &", it
// lets the shell's output end at once, serves the model, logs each request and
// leaves when told to quit.
#include "fakeplayer.h"
#include "xmmsctrl.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

std::vector<std::string> lines(const std::string &path)
{
    std::vector<std::string> result;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        result.push_back(line);
    return result;
}

// Waits (bounded) until `done` holds; a guard against hanging, not a measurement.
template <typename F> bool eventually(F done)
{
    for (int i = 0; i < 500; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(FakeXmms, StartsDetachedServesLogsAndQuits)
{
    // Before the first GLib call: the fake and the client must agree on it.
    const char *base = getenv("TMPDIR");
    std::string directory = std::string(base && *base ? base : "/tmp") + "/tovel-fakexmms-XXXXXX";
    ASSERT_NE(mkdtemp(directory.data()), nullptr);
    setenv("TMPDIR", directory.c_str(), 1);
    const std::string log = directory + "/requests.log";

    const std::string command = "cd '" + directory + "' && PATH='" + FakePlayer::fakeXmmsDir() +
                                "':\"$PATH\" HOME=./ FAKE_XMMS_LOG='" + log +
                                "' FAKE_XMMS_TITLES='a|b|c' xmms &";
    FILE *shell = popen(command.c_str(), "r");
    ASSERT_NE(shell, nullptr);
    // The shell's output ends as soon as the shell does, unless the fake holds it.
    pollfd output{fileno(shell), POLLIN, 0};
    ASSERT_EQ(poll(&output, 1, 5000), 1) << "the fake holds the caller's output open";
    char byte;
    EXPECT_EQ(read(fileno(shell), &byte, 1), 0);
    EXPECT_EQ(pclose(shell), 0);

    ASSERT_TRUE(eventually([] { return xmms_remote_is_running(0) == 1; }));
    xmms_remote_set_volume(0, 50, 50);
    EXPECT_EQ(xmms_remote_get_playlist_length(0), 3);
    char *title = xmms_remote_get_playlist_title(0, 1);
    EXPECT_STREQ(title, "b");
    g_free(title);
    EXPECT_EQ(xmms_exit(), 1);

    const std::string socket = directory + "/xmms_" + g_get_user_name() + ".0";
    EXPECT_TRUE(eventually([&] { return !std::filesystem::exists(socket); }))
        << "the fake did not leave on quit";
    EXPECT_EQ(lines(log),
              (std::vector<std::string>{"HOME=./", "CWD=" + directory, "31", "14 3200000032000000",
                                        "9", "18 01000000", "49"}));
    std::filesystem::remove_all(directory);
}

} // namespace
