// The command table: a row for every code a client sends, the reply each code
// gets, and requests too short for their command left undone.
#include "commands.h"

#include "packet.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// The payload bytes of `values`, laid out as the control client sends them.
template <typename... T> std::string bytes(T... values)
{
    std::string out;
    (out.append(reinterpret_cast<const char *>(&values), sizeof values), ...);
    return out;
}

class Commands : public testing::Test
{
protected:
    Commands() : player(twoEntries()), handler(player) {}

    static Playlist twoEntries()
    {
        Playlist list;
        list.add("/music/one.ogg");
        list.add("/music/two.ogg");
        return list;
    }

    Player player; // never started: nothing here reaches GStreamer
    CommandHandler handler;
};

TEST_F(Commands, EveryCodeAClientSendsHasOneRowAndItsKindOfReply)
{
    const std::set<int> unsent = {0, 1, 21, 22, 40, 50, 51};
    for (int code = 0; code <= 60; ++code) {
        const Command *command = findCommand(uint16_t(code));
        bool sent = code <= int(XMMS_CMD_IS_EQ_ACTIVE) && !unsent.count(code);
        ASSERT_EQ(command != nullptr, sent) << "code " << code;
        if (!command)
            continue;
        EXPECT_EQ(command->code, code);
        Reply reply = handler.handle(uint16_t(code), std::string(command->minPayload, '\0'));
        EXPECT_EQ(reply.hasValue, xmms_command_has_value_reply(uint32_t(code))) << "code " << code;
        EXPECT_EQ(reply.quitAfter, code == XMMS_CMD_QUIT) << "code " << code;
    }
    Reply unknown = handler.handle(999, bytes(int32_t(1)));
    EXPECT_FALSE(unknown.hasValue || unknown.quitAfter);
}

TEST_F(Commands, ARequestShorterThanItsCommandIsAcknowledgedAndNotActedOn)
{
    std::string eq = bytes(1.5f);
    for (int band = 0; band < XMMS_EQ_BAND_COUNT; ++band)
        eq += bytes(float(band) - 4.25f);
    struct Case
    {
        uint16_t code;
        std::string payload; // as long as the command's layout
        uint16_t observe;    // a question whose answer the command changes
    } cases[] = {
        {XMMS_CMD_SET_PLAYLIST_POS, bytes(int32_t(1)), XMMS_CMD_GET_PLAYLIST_POS},
        {XMMS_CMD_SET_VOLUME, bytes(int32_t(30), int32_t(40)), XMMS_CMD_GET_VOLUME},
        {XMMS_CMD_SET_EQ, eq, XMMS_CMD_GET_EQ},
        {XMMS_CMD_SET_EQ_PREAMP, bytes(3.5f), XMMS_CMD_GET_EQ_PREAMP},
        {XMMS_CMD_SET_EQ_BAND, bytes(int32_t(2), 4.5f), XMMS_CMD_GET_EQ},
        {XMMS_CMD_PL_WIN_TOGGLE, bytes(int32_t(1)), XMMS_CMD_IS_PL_WIN},
        {XMMS_CMD_EQ_WIN_TOGGLE, bytes(int32_t(1)), XMMS_CMD_IS_EQ_WIN},
        {XMMS_CMD_MAIN_WIN_TOGGLE, bytes(int32_t(0)), XMMS_CMD_IS_MAIN_WIN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        ASSERT_EQ(findCommand(c.code)->minPayload, c.payload.size());
        std::string before = handler.handle(c.observe, "").value;

        Reply shortReply = handler.handle(c.code, c.payload.substr(0, c.payload.size() - 1));
        EXPECT_FALSE(shortReply.hasValue);
        EXPECT_EQ(handler.handle(c.observe, "").value, before);

        handler.handle(c.code, c.payload);
        EXPECT_NE(handler.handle(c.observe, "").value, before);
    }
}

} // namespace
