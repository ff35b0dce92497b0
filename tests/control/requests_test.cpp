// What goes onto the wire for each kind of request, byte for byte.
#include "fakeplayer.h"
#include "testsupport.h"
#include "xmmsctrl.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <functional>
#include <ostream>

namespace {

// One client call and the exact packet it must produce.
struct RequestCase
{
    const char *name;
    // Compared with the code the player decoded, while `bytes` pins the number itself, so
    // renumbering the constant in the shared header would still fail.
    XmmsCommand command;
    std::function<void()> call;
    const char *bytes; // header and payload in hex, the code as its number on the wire
};

void PrintTo(const RequestCase &c, std::ostream *os)
{
    *os << c.name;
}

class RequestBytes : public testing::TestWithParam<RequestCase>
{
};

TEST_P(RequestBytes, AreWrittenExactly)
{
    FakePlayer player;
    GetParam().call();
    auto requests = player.requests();
    // An ASSERT, because the lines below index the first request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].command, GetParam().command);
    EXPECT_EQ(hex(requests[0].bytes), GetParam().bytes);
}

// Ten different values, so that a swapped or skipped band changes the expected bytes.
const float bands[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// The hex shows numbers with the low byte first. In "0100020000000000" the code 2 is at bytes 2
// and 3, and the last four bytes are the payload length, here 0. Position 258 is 0x0102 and so
// goes out as 02010000, which a wrong byte order would change. Volumes of -5 and 150 leave as 0
// and 100 (0x64). The whole equalizer announces 0x2c, or 44 bytes: eleven reals of four bytes
// each.
INSTANTIATE_TEST_SUITE_P(
    Control, RequestBytes,
    testing::Values(
        RequestCase{"bare_command", XMMS_CMD_PLAY, [] { xmms_remote_play(0); }, "0100020000000000"},
        RequestCase{"string_with_its_zero_byte", XMMS_CMD_SET_SKIN,
                    [] { xmms_remote_set_skin(0, "abc"); }, "010010000400000061626300"},
        RequestCase{"null_string_has_no_payload", XMMS_CMD_SET_SKIN,
                    [] { xmms_remote_set_skin(0, nullptr); }, "0100100000000000"},
        RequestCase{"position_payload", XMMS_CMD_GET_PLAYLIST_TITLE,
                    [] { g_free(xmms_remote_get_playlist_title(0, 258)); },
                    "010012000400000002010000"},
        RequestCase{"entry_time_position", XMMS_CMD_GET_PLAYLIST_TIME,
                    [] { xmms_remote_get_playlist_time(0, 5); }, "010013000400000005000000"},
        RequestCase{"eq_band_index_then_value", XMMS_CMD_SET_EQ_BAND,
                    [] { xmms_remote_set_eq_band(0, 3, 1.5f); },
                    "0100300008000000030000000000c03f"},
        RequestCase{"eq_band_query", XMMS_CMD_GET_EQ_BAND, [] { xmms_remote_get_eq_band(0, 7); },
                    "01002d000400000007000000"},
        RequestCase{"volume_limited_to_0_100", XMMS_CMD_SET_VOLUME,
                    [] { xmms_remote_set_volume(0, -5, 150); }, "01000e00080000000000000064000000"},
        RequestCase{"truth_value_as_passed", XMMS_CMD_PL_WIN_TOGGLE,
                    [] { xmms_remote_pl_win_toggle(0, 7); }, "010017000400000007000000"},
        RequestCase{"jump_target", XMMS_CMD_JUMP_TO_TIME,
                    [] { xmms_remote_jump_to_time(0, 65536); }, "01000c000400000000000100"},
        RequestCase{"preamp_real", XMMS_CMD_SET_EQ_PREAMP,
                    [] { xmms_remote_set_eq_preamp(0, -2.0f); }, "01002f0004000000000000c0"},
        RequestCase{"whole_eq_preamp_then_ten_bands", XMMS_CMD_SET_EQ,
                    [] { xmms_remote_set_eq(0, 0.5f, bands); },
                    "01002e002c0000000000003f0000803f00000040000040400000804000"
                    "00a0400000c0400000e040000000410000104100002041"},
        RequestCase{"quit", XMMS_CMD_QUIT, [] { EXPECT_EQ(xmms_exit(), 1); }, "0100310000000000"}),
    [](const testing::TestParamInfo<RequestCase> &info) { return std::string(info.param.name); });

} // namespace
