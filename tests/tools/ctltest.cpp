// tovel-ctl against the scripted fake player: the requests each command makes, what
// status prints, and the exit statuses for usage errors and for no player.
#include "fakeplayer.h"
#include "packet.h"
#include "programrun.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Runs the real program as a separate process, so each test sees only what a user would: exit
// status, stdout, stderr and the requests that reach the fake player. TOVEL_CTL must expand to a
// string literal, because QStringLiteral accepts nothing else.
ProgramRun tovelCtl(const QStringList &arguments)
{
    return runProgram(QStringLiteral(TOVEL_CTL), arguments);
}

// One request as the player received it: its code and its payload.
struct Sent
{
    uint32_t command;
    std::string payload;
    // Lets EXPECT_EQ compare whole vectors of requests. The payload is a std::string, so zero
    // bytes inside it take part in the comparison instead of ending it.
    bool operator==(const Sent &other) const
    {
        return command == other.command && payload == other.payload;
    }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Sent.
// Without it a mismatch would be reported as a raw dump of the object.
void PrintTo(const Sent &sent, std::ostream *os)
{
    *os << sent.command << " [";
    // Going through unsigned char keeps bytes above 127 positive, and int prints numbers instead
    // of characters. On a little-endian machine the 90000 of seek_to shows as 144 95 1 0.
    for (unsigned char byte : sent.payload)
        *os << ' ' << int(byte);
    *os << " ]";
}

template <typename T> std::string bytesOf(T value)
{
    return std::string(reinterpret_cast<const char *>(&value), sizeof value);
}

std::string ints(int32_t first, int32_t second)
{
    return bytesOf(first) + bytesOf(second);
}

// The explicit length is what keeps the terminator: a std::string built from c_str() alone would
// stop before it, and the expected payload would be one byte short.
std::string text(const std::string &string)
{
    return std::string(string.c_str(), string.size() + 1); // with its zero byte
}

// Keeps the order of arrival and any repeats, so comparing the result checks the sequence as well
// as the contents.
std::vector<Sent> sentTo(const FakePlayer &player)
{
    std::vector<Sent> sent;
    for (const FakePlayer::Request &request : player.requests())
        sent.push_back({request.command, request.payload});
    return sent;
}

struct CommandCase
{
    const char *name;
    QStringList arguments;
    // May be empty, given as nullptr in the table. It has to be tested before use, since calling
    // an empty std::function throws.
    std::function<void(FakePlayer::State &)> before; // the player's state, if it matters
    std::vector<Sent> expected;
};

void PrintTo(const CommandCase &c, std::ostream *os)
{
    *os << c.arguments.join(' ').toStdString();
}

// Holds nothing, as each test builds its own player in its body and no state passes from one case
// to the next.
class CtlCommand : public testing::TestWithParam<CommandCase>
{
};

TEST_P(CtlCommand, SendsExactlyItsRequests)
{
    FakePlayer player;
    // The starting point the table's numbers are worked out from: 5 seconds into the entry,
    // channels at 40 and 60, and repeat and shuffle left at their defaults. Changing a value here
    // changes the expected payloads of the relative seek and volume cases.
    player.update([](FakePlayer::State &s) {
        s.length = 3;
        s.outputTime = 5000;
        s.left = 40;
        s.right = 60;
    });
    // Applied after the common state, so a case can override any part of it.
    if (GetParam().before)
        player.update(GetParam().before);

    const ProgramRun run = tovelCtl(GetParam().arguments);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    // A command that succeeds is silent on both streams; only the requests show that it did
    // something.
    EXPECT_EQ(run.out, QByteArray());
    EXPECT_EQ(run.err, QByteArray());
    // Equality of the whole list, so an extra query, a missing one or a changed order fails just
    // as a wrong payload does.
    EXPECT_EQ(sentTo(player), GetParam().expected);
}

void repeatOn(FakePlayer::State &s)
{
    s.repeat = true;
}

// Seconds on the command line become milliseconds in the request: from 5000, seek +10 gives 5000 +
// 10000 = 15000, and seek -10 would give -5000 and is held at 0. Relative volume starts from the
// larger channel: 60 + 5 = 65, 60 + 80 is held at 100, 60 - 61 at 0. An absolute volume skips the
// volume query but still asks for the balance. With on or off the current flag is read first and
// the toggle sent only if it differs. Case names become part of the test names, so they must be
// unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Ctl, CtlCommand,
    testing::Values(
        CommandCase{"play", {"play"}, nullptr, {{XMMS_CMD_PLAY, ""}}},
        CommandCase{"pause", {"pause"}, nullptr, {{XMMS_CMD_PAUSE, ""}}},
        CommandCase{"stop", {"stop"}, nullptr, {{XMMS_CMD_STOP, ""}}},
        CommandCase{"next", {"next"}, nullptr, {{XMMS_CMD_PLAYLIST_NEXT, ""}}},
        CommandCase{"prev", {"prev"}, nullptr, {{XMMS_CMD_PLAYLIST_PREV, ""}}},
        CommandCase{"clear", {"clear"}, nullptr, {{XMMS_CMD_PLAYLIST_CLEAR, ""}}},
        CommandCase{"quit", {"quit"}, nullptr, {{XMMS_CMD_QUIT, ""}}},
        CommandCase{
            "seek_to", {"seek", "90"}, nullptr, {{XMMS_CMD_JUMP_TO_TIME, bytesOf<int32_t>(90000)}}},
        CommandCase{"seek_on",
                    {"seek", "+10"},
                    nullptr,
                    {{XMMS_CMD_GET_OUTPUT_TIME, ""}, {XMMS_CMD_JUMP_TO_TIME, bytesOf(15000)}}},
        CommandCase{"seek_back_stops_at_the_start",
                    {"seek", "-10"},
                    nullptr,
                    {{XMMS_CMD_GET_OUTPUT_TIME, ""}, {XMMS_CMD_JUMP_TO_TIME, bytesOf(0)}}},
        CommandCase{"volume_to",
                    {"volume", "70"},
                    nullptr,
                    {{XMMS_CMD_GET_BALANCE, ""}, {XMMS_CMD_SET_VOLUME, ints(70, 70)}}},
        CommandCase{"volume_up_from_the_louder_channel",
                    {"volume", "+5"},
                    nullptr,
                    {{XMMS_CMD_GET_VOLUME, ""},
                     {XMMS_CMD_GET_BALANCE, ""},
                     {XMMS_CMD_SET_VOLUME, ints(65, 65)}}},
        CommandCase{"volume_up_stops_at_100",
                    {"volume", "+80"},
                    nullptr,
                    {{XMMS_CMD_GET_VOLUME, ""},
                     {XMMS_CMD_GET_BALANCE, ""},
                     {XMMS_CMD_SET_VOLUME, ints(100, 100)}}},
        CommandCase{"volume_down_stops_at_0",
                    {"volume", "-61"},
                    nullptr,
                    {{XMMS_CMD_GET_VOLUME, ""},
                     {XMMS_CMD_GET_BALANCE, ""},
                     {XMMS_CMD_SET_VOLUME, ints(0, 0)}}},
        CommandCase{"repeat_toggles", {"repeat"}, nullptr, {{XMMS_CMD_TOGGLE_REPEAT, ""}}},
        CommandCase{"repeat_on_when_off",
                    {"repeat", "on"},
                    nullptr,
                    {{XMMS_CMD_IS_REPEAT, ""}, {XMMS_CMD_TOGGLE_REPEAT, ""}}},
        CommandCase{"repeat_on_when_on", {"repeat", "on"}, repeatOn, {{XMMS_CMD_IS_REPEAT, ""}}},
        CommandCase{"repeat_off_when_on",
                    {"repeat", "off"},
                    repeatOn,
                    {{XMMS_CMD_IS_REPEAT, ""}, {XMMS_CMD_TOGGLE_REPEAT, ""}}},
        CommandCase{"shuffle_toggles", {"shuffle"}, nullptr, {{XMMS_CMD_TOGGLE_SHUFFLE, ""}}},
        CommandCase{
            "shuffle_off_when_off", {"shuffle", "off"}, nullptr, {{XMMS_CMD_IS_SHUFFLE, ""}}},
        CommandCase{"eq_band",
                    {"eq", "3", "-4.5"},
                    nullptr,
                    {{XMMS_CMD_SET_EQ_BAND, bytesOf<int32_t>(3) + bytesOf(-4.5f)}}},
        CommandCase{"eq_last_band",
                    {"eq", "9", "12"},
                    nullptr,
                    {{XMMS_CMD_SET_EQ_BAND, bytesOf<int32_t>(9) + bytesOf(12.0f)}}},
        CommandCase{"eq_preamp",
                    {"eq", "preamp", "6.25"},
                    nullptr,
                    {{XMMS_CMD_SET_EQ_PREAMP, bytesOf(6.25f)}}}),
    [](const testing::TestParamInfo<CommandCase> &info) { return std::string(info.param.name); });

// Relative to tovel-ctl's working directory, since the player resolves a path against
// its own; what looks like an option after the command is a file name too.
TEST(Ctl, AddMakesPathsAbsoluteAndKeepsUris)
{
    FakePlayer player;
    // Covers relative paths, one with a parent step, an option-like name, an absolute path and two
    // URIs in a single run, so the order of the entries is checked too.
    const ProgramRun run = tovelCtl({"add", "song.mp3", "sub/../list.m3u", "--session",
                                     "/music/a.ogg", "http://host/stream", "file:///music/b.wav"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    // Builds the expectation from the test's own working directory, which holds only while the
    // child process inherits it. filePath merely joins the two parts, so the name passed in must
    // already be in its final form: list.m3u, not sub/../list.m3u.
    auto here = [](const char *name) { return text(QDir::current().filePath(name).toStdString()); };
    const std::vector<Sent> expected = {
        {XMMS_CMD_PLAYLIST_ADD_URL_STRING, here("song.mp3")},
        {XMMS_CMD_PLAYLIST_ADD_URL_STRING, here("list.m3u")},
        {XMMS_CMD_PLAYLIST_ADD_URL_STRING, here("--session")},
        {XMMS_CMD_PLAYLIST_ADD_URL_STRING, text("/music/a.ogg")},
        {XMMS_CMD_PLAYLIST_ADD_URL_STRING, text("http://host/stream")},
        {XMMS_CMD_PLAYLIST_ADD_URL_STRING, text("file:///music/b.wav")},
    };
    EXPECT_EQ(sentTo(player), expected);
}

TEST(Ctl, SessionOptionChoosesThePlayer)
{
    // The player listens on session 2 and stays alive to the end of the test, so the last run
    // shows that it is not found by default.
    FakePlayer player(2);
    for (const QStringList &arguments :
         {QStringList{"--session", "2", "stop"}, QStringList{"--session=2", "stop"}}) {
        const ProgramRun run = tovelCtl(arguments);
        EXPECT_EQ(run.status, 0) << arguments.join(' ').toStdString();
        EXPECT_EQ(run.err, QByteArray());
    }
    // One stop from each spelling of the option, gathered over both runs of the loop.
    EXPECT_EQ(player.commands(), (std::vector<uint32_t>{XMMS_CMD_STOP, XMMS_CMD_STOP}));

    // Without the option session 0 is asked, where this test has started no player.
    const ProgramRun other = tovelCtl({"stop"});
    EXPECT_EQ(other.status, 1);
    EXPECT_EQ(other.err, "tovel-ctl: no player answers on session 0\n");
}

// Nothing is sent for a command line that is wrong anywhere: a command is never
// half done.
TEST(Ctl, UsageErrorsExitTwoAndSendNothing)
{
    // Several entries sit just past a limit: volume 101 where 100 is the top, band 10 where 9 is
    // the last, and 1e39, which is beyond the largest float of about 3.4e38. Others are forms a
    // lenient number parser might let through: a leading space, a decimal comma, a doubled sign,
    // nan and inf.
    const QList<QStringList> wrong = {
        {"frobnicate"},
        {"play", "now"},
        {"seek"},
        {"seek", "ten"},
        {"seek", "+-5"},
        {"seek", "1.5"},
        {"seek", "10", "20"},
        {"volume"},
        {"volume", "101"},
        {"volume", "+x"},
        {"volume", " 5"},
        {"repeat", "yes"},
        {"shuffle", "on", "off"},
        {"eq", "3"},
        {"eq", "10", "1"},
        {"eq", "-1", "1"},
        {"eq", "bass", "1"},
        {"eq", "3", "loud"},
        {"eq", "3", "2,5"},
        {"eq", "3", "nan"},
        {"eq", "3", "inf"},
        {"eq", "3", "1e39"},
        {"add"},
        {"--session"},
        {"--session", "-1", "play"},
        {"--session", "x", "play"},
        {"--bogus", "play"},
        {"-v"},
    };
    // One player serves the whole list, so the single check after the loop catches a request made
    // by any of the runs. It must be running, or the absence of requests would prove nothing.
    FakePlayer player;
    for (const QStringList &arguments : wrong) {
        const ProgramRun run = tovelCtl(arguments);
        const std::string what = arguments.join(' ').toStdString();
        EXPECT_EQ(run.status, 2) << what;
        EXPECT_EQ(run.out, QByteArray()) << what;
        // The message between the prefix and the usage line differs by error, so only its two ends
        // are compared.
        EXPECT_TRUE(run.err.startsWith("tovel-ctl: ")) << what << ": " << run.err.toStdString();
        EXPECT_TRUE(run.err.endsWith("\nusage: tovel-ctl [--session N] [COMMAND [ARGUMENT...]]\n"))
            << what << ": " << run.err.toStdString();
    }
    EXPECT_EQ(sentTo(player), std::vector<Sent>());
}

TEST(Ctl, WithoutAPlayerExitsOneWithOneLine)
{
    // No FakePlayer may exist in this test. The empty list stands for a bare tovel-ctl, and the
    // add with two files checks that the failure is reported once, not once per file.
    const QList<QStringList> commands = {
        {},
        {"status"},
        {"play"},
        {"quit"},
        {"seek", "+5"},
        {"seek", "5"},
        {"volume", "+5"},
        {"volume", "5"},
        {"repeat", "on"},
        {"eq", "1", "2"},
        {"add", "a.mp3", "b.mp3"},
    };
    for (const QStringList &arguments : commands) {
        const ProgramRun run = tovelCtl(arguments);
        const std::string what = arguments.join(' ').toStdString();
        EXPECT_EQ(run.status, 1) << what;
        EXPECT_EQ(run.out, QByteArray()) << what;
        EXPECT_EQ(run.err, "tovel-ctl: no player answers on session 0\n") << what;
    }
}

struct StatusCase
{
    const char *name;
    // Called without a check, unlike the hook of CommandCase, so each case has to supply one.
    std::function<void(FakePlayer::State &)> state;
    const char *report;
};

void PrintTo(const StatusCase &c, std::ostream *os)
{
    *os << c.name;
}

class CtlStatus : public testing::TestWithParam<StatusCase>
{
};

TEST_P(CtlStatus, PrintsOneLinePerValue)
{
    FakePlayer player;
    player.update(GetParam().state);
    // With no command the program must report exactly as it does for status.
    for (const QStringList &arguments : {QStringList{"status"}, QStringList{}}) {
        const ProgramRun run = tovelCtl(arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, QByteArray());
        // Converting the output to std::string makes this a comparison of contents; the report is
        // UTF-8 text and has to match to the last newline.
        EXPECT_EQ(run.out.toStdString(), GetParam().report);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ctl, CtlStatus,
    testing::Values(StatusCase{"playing",
                               [](FakePlayer::State &s) {
                                   s.playing = true;
                                   // Counted from zero here and from one in the report, so
                                   // position 1 of 3 prints as 2/3.
                                   s.position = 1;
                                   s.length = 3;
                                   s.titles = {"first", "Artist - Song", "third"};
                                   s.times = {1000, 245000, 3000};
                                   // Milliseconds are cut off, not rounded: 83999 is 83 whole
                                   // seconds, printed as 1:23. The entry's 245000 is 245 seconds,
                                   // or 4:05.
                                   s.outputTime = 83999;
                                   // With unequal channels the report gives the louder one, 60.
                                   s.left = 40;
                                   s.right = 60;
                                   s.repeat = true;
                               },
                               "state: playing\n"
                               "entry: 2/3\n"
                               "title: Artist - Song\n"
                               "time: 1:23/4:05\n"
                               "volume: 60\n"
                               "repeat: on\n"
                               "shuffle: off\n"},
                    StatusCase{"paused_past_an_hour_of_unknown_length",
                               [](FakePlayer::State &s) {
                                   // Paused wins when both flags are set.
                                   s.playing = s.paused = true;
                                   s.length = 1;
                                   s.titles = {"Ünïcödé"};
                                   // A length of -1 means unknown and prints as a dash.
                                   s.times = {-1};
                                   // 3723 seconds are 62 minutes and 3 seconds; minutes run on
                                   // past 59 instead of turning into hours.
                                   s.outputTime = 3723000;
                                   s.shuffle = true;
                               },
                               "state: paused\n"
                               "entry: 1/1\n"
                               "title: Ünïcödé\n"
                               "time: 62:03/-\n"
                               "volume: 50\n"
                               "repeat: off\n"
                               "shuffle: on\n"},
                    StatusCase{"stopped_with_an_empty_playlist",
                               [](FakePlayer::State &s) {
                                   s.paused = true; // not playing: stopped, whatever paused says
                                   // The report keeps all its lines even with nothing to show:
                                   // entry 0/0, an empty title and zero times.
                                   s.length = 0;
                               },
                               "state: stopped\n"
                               "entry: 0/0\n"
                               "title: \n"
                               "time: 0:00/0:00\n"
                               "volume: 50\n"
                               "repeat: off\n"
                               "shuffle: off\n"},
                    StatusCase{"cp1251_title_and_line_breaks",
                               [](FakePlayer::State &s) {
                                   s.length = 2;
                                   s.position = 1;
                                   // These bytes are not valid UTF-8, and the title is expected to
                                   // come out as Cyrillic read from cp1251. Each line-break
                                   // character becomes one space, so \r\n leaves two and the lone
                                   // \n leaves one, which keeps the title on a single line.
                                   s.titles = {"", "\xcf\xf0\xe8\xe2\xe5\xf2\r\nmir\nend"};
                               },
                               "state: stopped\n"
                               "entry: 2/2\n"
                               "title: Привет  mir end\n"
                               "time: 0:00/0:00\n"
                               "volume: 50\n"
                               "repeat: off\n"
                               "shuffle: off\n"}),
    [](const testing::TestParamInfo<StatusCase> &info) { return std::string(info.param.name); });

// A player that stops answering half-way gives no half report, and is asked nothing
// more.
TEST(Ctl, StatusOfAPlayerThatStopsAnsweringPrintsNothing)
{
    FakePlayer player;
    // The other queries are still answered, so the program already holds part of the report when
    // the volume query goes unanswered.
    player.script(XMMS_CMD_GET_VOLUME, {FakePlayer::Reply::NeverAnswer, ""});
    const ProgramRun run = tovelCtl({"status"});
    EXPECT_EQ(run.status, 1);
    // Empty output means the values are gathered before the first line is written.
    EXPECT_EQ(run.out, QByteArray());
    EXPECT_EQ(run.err, "tovel-ctl: no player answers on session 0\n");
    // Has to be an ASSERT, since calling back() on an empty vector is undefined.
    ASSERT_FALSE(player.commands().empty());
    EXPECT_EQ(player.commands().back(), XMMS_CMD_GET_VOLUME);
}

} // namespace
