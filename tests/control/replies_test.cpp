// How each getter reads good and bad replies. Results are compared as text so that
// one table holds ints, reals, strings and the multi-value getters; "-1" marks an
// output the getter left untouched.
#include "fakeplayer.h"
#include "testsupport.h"
#include "xmmsctrl.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

using Reply = FakePlayer::Reply;

// Takes ownership of the getter's string: copies it, then frees it with g_free, which accepts
// null. A null result becomes "(null)", so that a missing string stays distinct from an empty one.
std::string text(char *owned)
{
    std::string result = owned ? owned : "(null)";
    g_free(owned);
    return result;
}

std::string volume()
{
    // Both start at -1, so a getter that filled in just one of them would show as "30,-1" and fail
    // the short_volume case.
    int left = -1, right = -1;
    xmms_remote_get_volume(0, &left, &right);
    return std::to_string(left) + "," + std::to_string(right);
}

std::string streamInfo()
{
    int bitrate = -1, frequency = -1, channels = -1;
    xmms_remote_get_info(0, &bitrate, &frequency, &channels);
    return std::to_string(bitrate) + "," + std::to_string(frequency) + "," +
           std::to_string(channels);
}

std::string position()
{
    return std::to_string(xmms_remote_get_playlist_pos(0));
}
std::string skin()
{
    return text(xmms_remote_get_skin(0));
}
std::string title()
{
    return text(xmms_remote_get_playlist_title(0, 1));
}
std::string preamp()
{
    return std::to_string(xmms_remote_get_eq_preamp(0));
}
std::string running()
{
    return std::to_string(xmms_remote_is_running(0));
}
std::string play()
{
    return std::to_string(xmms_remote_play(0));
}

// Packs the values back to back in the machine's own byte order, without a header: ints({30, 70})
// is 8 bytes.
std::string ints(std::initializer_list<int32_t> values)
{
    std::string bytes;
    for (int32_t value : values)
        bytes += bytesOf(value);
    return bytes;
}

// One scripted exchange: the player answers `command` with `reply`, and `call` must turn that into
// `expected`.
struct ReplyCase
{
    const char *name;
    // Serves twice: as the request to be scripted and as the one request the player is expected to
    // have seen.
    uint32_t command;
    Reply reply;
    // Gives the getter's result as text. Plain functions such as position and captureless lambdas
    // both fit here.
    std::function<std::string()> call;
    std::string expected;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// ReplyCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const ReplyCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReplyHandling : public testing::TestWithParam<ReplyCase>
{
};

TEST_P(ReplyHandling, GivesTheResult)
{
    // The player has to exist before the getter is called, and has to outlive the check of its
    // commands.
    FakePlayer player;
    player.update([](FakePlayer::State &s) {
        // The model behind replies that carry no scripted value. In ack_with_data_after_value the
        // script fills just the acknowledgement, so the expected "4" is this position; model_title
        // expects "one" because title() asks for entry 1.
        s.position = 4;
        s.length = 2;
        s.titles = {"zero", "one"};
    });
    player.script(GetParam().command, GetParam().reply);
    EXPECT_EQ(GetParam().call(), GetParam().expected);
    // Comparing the whole list shows that exactly one request went out: a retry, or a second query
    // made by the getter, would fail here even if the value were right.
    EXPECT_EQ(player.commands(), std::vector<uint32_t>{GetParam().command});
}

// The names go through the lambda at the end into the test names, so they must be unique and hold
// just letters, digits and underscores. Replies with zero bytes inside are built with an explicit
// length, as a plain literal would stop at the first zero. In short_int two bytes arrive for a
// four-byte value, and the result is 0, not the 5 those bytes would suggest. In short_info 8 of 12
// bytes arrive, and all three outputs stay at -1 rather than the first two being filled.
INSTANTIATE_TEST_SUITE_P(
    Control, ReplyHandling,
    testing::Values(
        // Well-formed replies.
        ReplyCase{"int", XMMS_CMD_GET_PLAYLIST_POS, {Reply::Data, ints({12})}, position, "12"},
        ReplyCase{"truth_value_unreduced",
                  XMMS_CMD_IS_PLAYING,
                  {Reply::Data, ints({5})},
                  [] { return std::to_string(xmms_remote_is_playing(0)); },
                  "5"},
        ReplyCase{"real", XMMS_CMD_GET_EQ_PREAMP, {Reply::Data, bytesOf(1.5f)}, preamp, "1.500000"},
        ReplyCase{"band_real",
                  XMMS_CMD_GET_EQ_BAND,
                  {Reply::Data, bytesOf(-3.0f)},
                  [] { return std::to_string(xmms_remote_get_eq_band(0, 2)); },
                  "-3.000000"},
        ReplyCase{"entry_time",
                  XMMS_CMD_GET_PLAYLIST_TIME,
                  {Reply::Data, ints({180000})},
                  [] { return std::to_string(xmms_remote_get_playlist_time(0, 1)); },
                  "180000"},
        ReplyCase{
            "string", XMMS_CMD_GET_SKIN, {Reply::Data, std::string("Winamp\0", 7)}, skin, "Winamp"},
        ReplyCase{
            "string_lacking_its_zero_byte", XMMS_CMD_GET_SKIN, {Reply::Data, "abc"}, skin, "abc"},
        ReplyCase{"model_title", XMMS_CMD_GET_PLAYLIST_TITLE, {}, title, "one"},
        ReplyCase{"volume", XMMS_CMD_GET_VOLUME, {Reply::Data, ints({30, 70})}, volume, "30,70"},
        ReplyCase{"info",
                  XMMS_CMD_GET_INFO,
                  {Reply::Data, ints({128000, 44100, 2})},
                  streamInfo,
                  "128000,44100,2"},
        ReplyCase{"ack_with_data_after_value",
                  XMMS_CMD_GET_PLAYLIST_POS,
                  {Reply::AckWithData, "junkjunkjunk"},
                  position,
                  "4"},
        ReplyCase{
            "ack_with_data_for_command", XMMS_CMD_PLAY, {Reply::AckWithData, "xyz"}, play, "1"},
        // A reply without data.
        ReplyCase{"no_data_int", XMMS_CMD_GET_PLAYLIST_POS, {Reply::NoData, ""}, position, "0"},
        ReplyCase{"no_data_real", XMMS_CMD_GET_EQ_PREAMP, {Reply::NoData, ""}, preamp, "0.000000"},
        ReplyCase{"no_data_string", XMMS_CMD_GET_SKIN, {Reply::NoData, ""}, skin, "(null)"},
        ReplyCase{"no_data_volume", XMMS_CMD_GET_VOLUME, {Reply::NoData, ""}, volume, "-1,-1"},
        // Shorter than what the getter takes.
        ReplyCase{"short_int",
                  XMMS_CMD_GET_PLAYLIST_POS,
                  {Reply::Data, std::string("\x05\x00", 2)},
                  position,
                  "0"},
        ReplyCase{"short_volume", XMMS_CMD_GET_VOLUME, {Reply::Data, ints({30})}, volume, "-1,-1"},
        ReplyCase{"short_info",
                  XMMS_CMD_GET_INFO,
                  {Reply::Data, ints({128000, 44100})},
                  streamInfo,
                  "-1,-1,-1"},
        // Closed right after the request: a getter has nothing, a command was delivered.
        ReplyCase{
            "closed_int", XMMS_CMD_GET_PLAYLIST_POS, {Reply::CloseAfterRequest, ""}, position, "0"},
        ReplyCase{"closed_string",
                  XMMS_CMD_GET_PLAYLIST_TITLE,
                  {Reply::CloseAfterRequest, ""},
                  title,
                  "(null)"},
        ReplyCase{
            "closed_volume", XMMS_CMD_GET_VOLUME, {Reply::CloseAfterRequest, ""}, volume, "-1,-1"},
        ReplyCase{
            "closed_command", XMMS_CMD_IS_RUNNING, {Reply::CloseAfterRequest, ""}, running, "1"},
        // An absurd announced length counts as no reply and is never allocated.
        ReplyCase{"oversized_int",
                  XMMS_CMD_GET_PLAYLIST_POS,
                  {Reply::OversizedLength, ""},
                  position,
                  "0"},
        ReplyCase{
            "oversized_string", XMMS_CMD_GET_SKIN, {Reply::OversizedLength, ""}, skin, "(null)"},
        ReplyCase{"oversized_ack", XMMS_CMD_PLAY, {Reply::OversizedLength, ""}, play, "1"}),
    [](const testing::TestParamInfo<ReplyCase> &info) { return std::string(info.param.name); });

// One reply to the whole-equalizer query, with the choice of which outputs the caller asks for.
struct EqCase
{
    const char *name;
    std::string reply;
    // A false value makes the test pass a null pointer for that output and skip its check, so the
    // matching expected field then has no effect.
    bool wantPreamp, wantBands;
    float preamp;      // expected
    bool bandsPresent; // expected
};

void PrintTo(const EqCase &c, std::ostream *os)
{
    *os << c.name;
}

class WholeEqualizer : public testing::TestWithParam<EqCase>
{
};

TEST_P(WholeEqualizer, TakesElevenRealsOrNothing)
{
    FakePlayer player;
    player.script(XMMS_CMD_GET_EQ, {Reply::Data, GetParam().reply});
    // No case expects 99, so the 0.0 wanted for a short or empty reply proves that the getter
    // wrote the output itself.
    float preamp = 99.0f;
    // Starting from a non-null pointer makes the getter's own null visible: after a short reply
    // the pointer must have been cleared, not just left alone.
    float *bands = reinterpret_cast<float *>(&preamp); // any non-null value
    xmms_remote_get_eq(0, GetParam().wantPreamp ? &preamp : nullptr,
                       GetParam().wantBands ? &bands : nullptr);

    // For both_pointers_null this is the whole test: the query is still sent although nobody takes
    // its result.
    EXPECT_EQ(player.commands(), std::vector<uint32_t>{XMMS_CMD_GET_EQ});
    if (GetParam().wantPreamp) {
        EXPECT_EQ(preamp, GetParam().preamp);
    }
    if (GetParam().wantBands) {
        // Has to be an ASSERT: if the getter left the pointer aimed at `preamp`, going on would
        // read past that variable and hand a stack address to g_free.
        ASSERT_EQ(bands != nullptr, GetParam().bandsPresent);
        if (bands) {
            // The bands were sent as 1 to 10, so a result shifted by one, for example with the
            // preamp taken for band 0, fails at once.
            for (int band = 0; band < 10; ++band)
                EXPECT_EQ(bands[band], float(band + 1));
            g_free(bands);
        }
    }
}

// `count` includes the preamp: reals(11) is -6.5 followed by 1 to 10, 44 bytes in all, and
// reals(10) stops after 9, at 40 bytes.
std::string reals(int count)
{
    std::string bytes = bytesOf(-6.5f);
    for (int band = 1; band < count; ++band)
        bytes += bytesOf(float(band));
    return bytes;
}

// With forty_bytes the preamp did arrive, yet 0.0 and a null band pointer are expected: a reply
// that lacks one band is dropped as a whole.
INSTANTIATE_TEST_SUITE_P(
    Control, WholeEqualizer,
    testing::Values(EqCase{"full", reals(11), true, true, -6.5f, true},
                    EqCase{"forty_bytes", reals(10), true, true, 0.0f, false},
                    EqCase{"no_data", "", true, true, 0.0f, false},
                    EqCase{"both_pointers_null", reals(11), false, false, 0.0f, false},
                    EqCase{"bands_only", reals(11), false, true, 0.0f, true}),
    [](const testing::TestParamInfo<EqCase> &info) { return std::string(info.param.name); });

} // namespace
