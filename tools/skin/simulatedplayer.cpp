/*
 * Serves fixed values from the preview namespace over the control socket, in place of a running
 * player. start() hands the loop a handler that looks up the value for each whole request with
 * answer() and sends it, followed by an empty reply as the acknowledgement. The object owns the
 * loop, which stops with it at the latest.
 */
#include "simulatedplayer.h"

#include "controlsocket.h"
#include "packet.h"
#include "previewstate.h"

#include <chrono>
#include <cstdint>
#include <cstring>

namespace {

// The value reply to a request, empty for requests that only get an acknowledgement.
std::string answer(uint32_t command)
{
    std::string reply;
    // Appends the bytes of the value as they lie in memory; the int32_t casts below fix each
    // number at four bytes.
    const auto put = [&reply](const auto &value) {
        reply.append(reinterpret_cast<const char *>(&value), sizeof value);
    };
    switch (command) {
    case XMMS_CMD_GET_PLAYLIST_POS:
        put(int32_t(preview::position));
        break;
    case XMMS_CMD_GET_PLAYLIST_LENGTH:
        put(int32_t(preview::total));
        break;
    case XMMS_CMD_GET_OUTPUT_TIME:
        put(int32_t(preview::outputTimeMs));
        break;
    case XMMS_CMD_GET_PLAYLIST_TIME:
        put(int32_t(preview::lengthMs));
        break;
    case XMMS_CMD_GET_PLAYLIST_TITLE:
        // The + 1 sends the terminating null byte along with the title.
        reply.assign(preview::title, std::strlen(preview::title) + 1);
        break;
    // Three numbers back to back, 12 bytes in all; their order is part of the reply.
    case XMMS_CMD_GET_INFO:
        put(int32_t(preview::bitrate));
        put(int32_t(preview::frequency));
        put(int32_t(preview::channels));
        break;
    default:
        break;
    }
    return reply;
}

} // namespace

SimulatedPlayer::~SimulatedPlayer()
{
    stop();
}

bool SimulatedPlayer::start(std::string *error)
{
    // The window is the only client; a bounded conversation keeps a stuck one from
    // holding the thread.
    const auto answerWhole = [](AnsweringLoop::Conversation &conversation) {
        if (!conversation.whole())
            return;
        const uint16_t command = conversation.request.header().command;
        const std::string reply = answer(command);
        // The value goes before the acknowledgement. When sending it fails the conversation ends
        // here, without an acknowledgement that would suggest a complete answer.
        if (!reply.empty() && !conversation.send(control::replyPacket(command, reply)))
            return;
        conversation.send(control::replyPacket(command, ""));
    };
    return m_loop.start(control::socketPath(0), {nullptr, answerWhole}, std::chrono::seconds(2),
                        error);
}

void SimulatedPlayer::stop()
{
    m_loop.stop();
}
