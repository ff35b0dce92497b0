/*
 * Answers control requests from a table of replies keyed by command code: setValue and setData
 * fill it, and the loop's callback looks each whole request up in it under the same mutex.
 */
#include "answeringpeer.h"

#include "controlsocket.h"
#include "packet.h"

#include <stdexcept>

AnsweringPeer::AnsweringPeer(int session)
{
    std::string error;
    if (!loop_.start(control::socketPath(session),
                     {nullptr, [this](AnsweringLoop::Conversation &c) { answer(c); }}, std::nullopt,
                     &error))
        throw std::runtime_error("AnsweringPeer: " + error);
}

AnsweringPeer::~AnsweringPeer()
{
    loop_.stop();
}

void AnsweringPeer::setValue(uint32_t command, int32_t value)
{
    // The bytes go in the machine's own order: 3 becomes 03 00 00 00 on a little-endian one.
    setData(command, std::string(reinterpret_cast<const char *>(&value), sizeof value));
}

void AnsweringPeer::setData(uint32_t command, std::string data)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A later reply for the same code replaces the earlier one.
    replies_[command] = std::move(data);
}

void AnsweringPeer::answer(AnsweringLoop::Conversation &conversation)
{
    if (!conversation.whole())
        return;
    const uint16_t command = conversation.request.header().command;
    std::string answer;
    if (xmms_command_has_value_reply(command)) {
        // Held only while the reply is looked up and copied, not during the send.
        std::lock_guard<std::mutex> lock(mutex_);
        auto scripted = replies_.find(command);
        answer = control::replyPacket(command, scripted != replies_.end() ? scripted->second
                                                                          : std::string(4, '\0'));
    }
    // One write for both packets: the peer should cost as little as it can.
    conversation.send(answer + control::replyPacket(command, ""));
}
