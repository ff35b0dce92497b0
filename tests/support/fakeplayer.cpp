/*
 * Plays the server side of client conversations from a model of a player or from scripted replies.
 * The loop hands a conversation to converse, which finds the script, lets answerFromModel read or
 * change the state, records the request, tells waiters and the observer, and then replies. Test
 * threads use the same data, so mutex_ guards state, scripts, records and counters, but is free
 * while packets are sent or the observer runs. Two counters let readers of the records wait for
 * conversations to end. A second class leaves a socket file that refuses connections.
 */
#include "fakeplayer.h"

#include "controlsocket.h"
#include "packet.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

template <typename T> void append(std::string *to, T value)
{
    // Copies the raw bytes in host order. T sets the width on the wire, so append<int32_t> sends a
    // bool as four bytes.
    to->append(reinterpret_cast<const char *>(&value), sizeof value);
}

template <typename T> T payloadValue(const std::string &payload, size_t offset)
{
    // A payload too short for the value reads as zero: four bytes hold an int32 at offset 0, but
    // offset 4 needs eight. The copy also avoids reading through a misaligned pointer.
    T value{};
    if (payload.size() >= offset + sizeof value)
        std::memcpy(&value, payload.data() + offset, sizeof value);
    return value;
}

std::string cString(const std::string &text)
{
    // The terminating NUL is part of the value, so "b" takes two bytes and an empty string still
    // takes one.
    return std::string(text.c_str(), text.size() + 1);
}

template <typename T> T at(const std::vector<T> &list, int position)
{
    // The lists may be shorter than the playlist: with three titles, position 3 gives an empty
    // string.
    if (position < 0 || size_t(position) >= list.size())
        return T{};
    return list[size_t(position)];
}

} // namespace

// One connection at a time, as a client of this protocol talks: the next client
// waits in the listen queue until this conversation has ended. A socket left behind
// by an earlier fake that was killed is replaced; anything else at the path is a
// mistake in the test.
FakePlayer::FakePlayer(int session)
{
    AnsweringLoop::Handlers handlers;
    handlers.accepted = [this] {
        std::lock_guard<std::mutex> lock(mutex_);
        ++started_;
    };
    handlers.answer = [this](AnsweringLoop::Conversation &conversation) {
        // Every way out of converse leads to the count below, even for a conversation without a
        // header; otherwise waitForConversations would run into its time limit.
        converse(conversation);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++finished_;
        }
        changed_.notify_all();
    };
    std::string error;
    if (!loop_.start(control::socketPath(session), std::move(handlers), std::nullopt, &error))
        throw std::runtime_error("FakePlayer: " + error);
}

FakePlayer::~FakePlayer()
{
    // The handlers use this object, so the loop has to end while the mutex and the records still
    // exist.
    loop_.stop();
}

FakePlayer::State FakePlayer::state() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

void FakePlayer::setState(const State &state)
{
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = state;
}

void FakePlayer::update(const std::function<void(State &)> &change)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Runs with mutex_ held, so the change is one step to the serving thread. The callback must
    // not call other locking methods of this object, as the mutex is not recursive.
    change(state_);
}

void FakePlayer::script(uint32_t command, Reply reply)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces an earlier script for the same code and stays in force for later requests until
    // clearScripts.
    scripts_[command] = std::move(reply);
}

void FakePlayer::clearScripts()
{
    std::lock_guard<std::mutex> lock(mutex_);
    scripts_.clear();
}

void FakePlayer::waitForConversations() const
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Only conversations started by now count: with three started and two finished, the wait ends
    // at the third, whatever connects later. After two seconds the caller goes on regardless, for
    // example while a client holds a NeverAnswer connection open.
    const uint64_t target = started_;
    changed_.wait_for(lock, std::chrono::seconds(2), [&] { return finished_ >= target; });
}

std::vector<FakePlayer::Request> FakePlayer::requests() const
{
    // Has to come before the lock, because the wait takes mutex_ itself.
    waitForConversations();
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::vector<FakePlayer::Request> FakePlayer::requests(uint32_t command) const
{
    std::vector<Request> all = requests();
    std::vector<Request> matching;
    std::copy_if(all.begin(), all.end(), std::back_inserter(matching),
                 [command](const Request &r) { return r.command == command; });
    return matching;
}

std::vector<uint32_t> FakePlayer::commands() const
{
    std::vector<uint32_t> codes;
    for (const Request &request : requests())
        codes.push_back(request.command);
    return codes;
}

void FakePlayer::clearRequests()
{
    // Lets a running conversation finish first, so that its record does not turn up after the
    // clear.
    waitForConversations();
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
}

bool FakePlayer::quitReceived() const
{
    // Does not wait for the conversation to end, so this can be true before the quit is
    // acknowledged.
    std::lock_guard<std::mutex> lock(mutex_);
    return quit_;
}

bool FakePlayer::waitForQuit(int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    // quit_ is never reset, so a quit that came before this call returns true at once.
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return quit_; });
}

void FakePlayer::setRequestObserver(std::function<void(const Request &)> observer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A conversation that has already copied the old observer can still call it after this
    // returns, so what it captures must live on.
    observer_ = std::move(observer);
}

std::string FakePlayer::fakeXmmsDir()
{
    return TOVEL_FAKE_XMMS_DIR;
}

void FakePlayer::converse(AnsweringLoop::Conversation &conversation)
{
    // A conversation that ended before its header is not a request.
    if (!conversation.request.hasHeader())
        return;
    Request request;
    request.bytes = conversation.request.bytes();
    request.command = conversation.request.header().command;
    request.payload = conversation.request.payload();
    // A request cut short is still recorded and shown to the observer, but it neither changes the
    // model nor gets an answer.
    const bool complete = conversation.whole();

    Reply reply;
    std::function<void(const Request &)> observer;
    std::string value;
    bool valueReply = false;
    size_t index = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto scripted = scripts_.find(request.command);
        if (scripted != scripts_.end())
            reply = scripted->second;
        // Only these two kinds run the model. A command scripted with another kind leaves the
        // state alone: PLAY scripted as Data does not set playing.
        if (complete && (reply.kind == Reply::Model || reply.kind == Reply::AckWithData))
            valueReply = answerFromModel(request.command, request.payload, &value);
        else
            valueReply = xmms_command_has_value_reply(request.command);
        // Remembers the place of this record, so that bytes arriving after the reply can be added
        // to it.
        index = requests_.size();
        requests_.push_back(request);
        if (request.command == XMMS_CMD_QUIT)
            quit_ = true;
        observer = observer_;
    }
    changed_.notify_all();
    // Called through a copy and without the lock, so the observer may call state() or update().
    // Calling requests() there would wait for the very conversation it is holding up.
    if (observer)
        observer(request);
    if (!complete)
        return;

    const uint16_t code = uint16_t(request.command);
    using control::replyPacket;
    switch (reply.kind) {
    case Reply::Model:
        // A query such as the playlist length sends its value and then an empty ack; PLAY sends
        // the ack alone.
        if (valueReply)
            conversation.send(replyPacket(code, value));
        conversation.send(replyPacket(code, ""));
        break;
    case Reply::Data:
        conversation.send(replyPacket(code, reply.data));
        conversation.send(replyPacket(code, ""));
        break;
    case Reply::NoData:
        conversation.send(replyPacket(code, ""));
        conversation.send(replyPacket(code, ""));
        break;
    case Reply::CloseAfterRequest:
        // Returning skips the read below, so the connection does not wait for the client to
        // finish, unlike NeverAnswer.
        return;
    case Reply::NeverAnswer:
        break;
    case Reply::OversizedLength:
        // No data follows the announced length, so a client that believes it would take the next
        // packet for part of the value.
        conversation.send(replyPacket(code, "", 0x7fffffffu));
        conversation.send(replyPacket(code, ""));
        break;
    case Reply::AckWithData:
        if (valueReply)
            conversation.send(replyPacket(code, value));
        conversation.send(replyPacket(code, reply.data));
        break;
    }

    // Whatever the client sends after its request belongs to the record too: a
    // correct client sends nothing more and closes.
    const std::string rest = conversation.readToEnd();
    if (!rest.empty()) {
        std::lock_guard<std::mutex> lock(mutex_);
        // The lock was free during the exchange, so clearRequests may have removed the record and
        // others may have taken its place.
        if (index < requests_.size() && requests_[index].command == code)
            requests_[index].bytes += rest;
    }
}

// Applies one command to the model and builds its value reply; false for commands
// that are only acknowledged. Called with mutex_ held.
bool FakePlayer::answerFromModel(uint32_t command, const std::string &payload, std::string *value)
{
    State &s = state_;
    // Read ahead for all commands; it is 0 when there is no payload, and commands without an
    // argument ignore it.
    const int argument = payloadValue<int32_t>(payload, 0);
    // Changing the entry restarts its time but leaves playing and paused as they are.
    auto moveTo = [&s](int position) {
        s.position = position;
        s.outputTime = 0;
    };
    switch (command) {
    case XMMS_CMD_PLAY:
        s.playing = true;
        s.paused = false;
        break;
    case XMMS_CMD_PAUSE:
        // Pausing a stopped player does nothing, whereas PLAY_PAUSE starts it.
        if (s.playing)
            s.paused = !s.paused;
        break;
    case XMMS_CMD_STOP:
        s.playing = s.paused = false;
        s.outputTime = 0;
        break;
    case XMMS_CMD_PLAY_PAUSE:
        if (s.playing)
            s.paused = !s.paused;
        else
            s.playing = true;
        break;
    case XMMS_CMD_SET_PLAYLIST_POS:
        // Positions outside the playlist are ignored: with length 3, only 0 to 2 move.
        if (argument >= 0 && argument < s.length)
            moveTo(argument);
        break;
    case XMMS_CMD_PLAYLIST_CLEAR:
        s.length = s.position = s.outputTime = 0;
        s.titles.clear();
        s.files.clear();
        s.times.clear();
        break;
    case XMMS_CMD_JUMP_TO_TIME:
        s.outputTime = argument;
        break;
    case XMMS_CMD_SET_VOLUME:
        s.left = argument;
        // The right channel follows the left: payload 3200000032000000 sets both to 50.
        s.right = payloadValue<int32_t>(payload, 4);
        break;
    case XMMS_CMD_SET_SKIN:
        // Going through c_str() drops the terminating NUL and anything after it.
        s.skin = std::string(payload.c_str());
        break;
    case XMMS_CMD_PL_WIN_TOGGLE:
        // Despite its name, the command carries the wanted state and does not flip the old one;
        // the other two window commands do the same.
        s.plWin = argument != 0;
        break;
    case XMMS_CMD_EQ_WIN_TOGGLE:
        s.eqWin = argument != 0;
        break;
    case XMMS_CMD_MAIN_WIN_TOGGLE:
        s.mainWin = argument != 0;
        break;
    case XMMS_CMD_PLAYLIST_PREV:
        if (s.position > 0)
            moveTo(s.position - 1);
        break;
    case XMMS_CMD_PLAYLIST_NEXT:
        // The last entry stays put, with no wrap to the start, even when repeat is on.
        if (s.position + 1 < s.length)
            moveTo(s.position + 1);
        break;
    case XMMS_CMD_TOGGLE_REPEAT:
        s.repeat = !s.repeat;
        break;
    case XMMS_CMD_TOGGLE_SHUFFLE:
        s.shuffle = !s.shuffle;
        break;
    case XMMS_CMD_PLAYLIST_ADD_URL_STRING:
        // Pads the files to the playlist length, so the new one lands at the end: length 3 without
        // files gives three empty names, the URL at index 3 and length 4.
        s.files.resize(size_t(std::max(s.length, 0)));
        s.files.push_back(std::string(payload.c_str()));
        s.length = int(s.files.size());
        break;
    case XMMS_CMD_SET_EQ:
        s.preamp = payloadValue<float>(payload, 0);
        // The preamp fills bytes 0 to 3 and band 9 starts at 40, so a full payload has 44 bytes.
        // Bands missing from a shorter one become 0.
        for (int band = 0; band < 10; ++band)
            s.bands[band] = payloadValue<float>(payload, 4 + 4 * size_t(band));
        break;
    case XMMS_CMD_SET_EQ_PREAMP:
        s.preamp = payloadValue<float>(payload, 0);
        break;
    case XMMS_CMD_SET_EQ_BAND:
        if (argument >= 0 && argument < 10)
            s.bands[argument] = payloadValue<float>(payload, 4);
        break;
    case XMMS_CMD_TOGGLE_EQ_ACTIVE:
        s.eqActive = !s.eqActive;
        break;

    case XMMS_CMD_IS_PLAYING:
        append<int32_t>(value, s.playing);
        break;
    case XMMS_CMD_IS_PAUSED:
        append<int32_t>(value, s.paused);
        break;
    case XMMS_CMD_GET_PLAYLIST_POS:
        append<int32_t>(value, s.position);
        break;
    case XMMS_CMD_GET_PLAYLIST_LENGTH:
        append<int32_t>(value, s.length);
        break;
    case XMMS_CMD_GET_OUTPUT_TIME:
        append<int32_t>(value, s.outputTime);
        break;
    case XMMS_CMD_GET_VOLUME:
        append<int32_t>(value, s.left);
        append<int32_t>(value, s.right);
        break;
    case XMMS_CMD_GET_SKIN:
        *value = cString(s.skin);
        break;
    case XMMS_CMD_GET_PLAYLIST_FILE:
        *value = cString(at(s.files, argument));
        break;
    case XMMS_CMD_GET_PLAYLIST_TITLE:
        *value = cString(at(s.titles, argument));
        break;
    case XMMS_CMD_GET_PLAYLIST_TIME:
        append<int32_t>(value, at(s.times, argument));
        break;
    case XMMS_CMD_GET_INFO:
        append<int32_t>(value, s.bitrate);
        append<int32_t>(value, s.frequency);
        append<int32_t>(value, s.channels);
        break;
    case XMMS_CMD_GET_BALANCE:
        append<int32_t>(value, s.balance);
        break;
    case XMMS_CMD_IS_EQ_WIN:
        append<int32_t>(value, s.eqWin);
        break;
    case XMMS_CMD_IS_PL_WIN:
        append<int32_t>(value, s.plWin);
        break;
    case XMMS_CMD_IS_MAIN_WIN:
        append<int32_t>(value, s.mainWin);
        break;
    case XMMS_CMD_IS_REPEAT:
        append<int32_t>(value, s.repeat);
        break;
    case XMMS_CMD_IS_SHUFFLE:
        append<int32_t>(value, s.shuffle);
        break;
    case XMMS_CMD_GET_EQ:
        // Same layout as SET_EQ takes: the preamp, then ten bands.
        append<float>(value, s.preamp);
        for (float band : s.bands)
            append<float>(value, band);
        break;
    case XMMS_CMD_GET_EQ_PREAMP:
        append<float>(value, s.preamp);
        break;
    case XMMS_CMD_GET_EQ_BAND:
        append<float>(value, argument >= 0 && argument < 10 ? s.bands[argument] : 0.0f);
        break;
    case XMMS_CMD_IS_EQ_ACTIVE:
        append<int32_t>(value, s.eqActive);
        break;
    default:
        break;
    }
    // The result comes from the protocol's own list, not from the switch. A value command added
    // there without a case here would send an empty value packet.
    return xmms_command_has_value_reply(command);
}

RefusingSocket::RefusingSocket(int session) : path_(control::socketPath(session))
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminating NUL must fit too, so a path exactly as long as sun_path is refused.
    if (path_.size() >= sizeof address.sun_path)
        throw std::runtime_error("RefusingSocket: path too long: " + path_);
    std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Bound, never listening, then closed: the file stays and refuses every connect.
    const bool bound =
        fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        close(fd);
    // Checked after the close, so a failed bind leaks no descriptor. A file already at the path
    // makes bind fail.
    if (!bound)
        throw std::runtime_error("RefusingSocket: cannot bind " + path_);
}

RefusingSocket::~RefusingSocket()
{
    // Closing the socket does not remove its file, so it is deleted by name.
    unlink(path_.c_str());
}
