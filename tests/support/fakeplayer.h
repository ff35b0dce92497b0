// A scripted stand-in for the player, for tests. It listens on the control socket of
// one session (the path the client computes from g_get_tmp_dir(), g_get_user_name()
// and the session number), records every request byte for byte and answers from a
// small model of a player, unless a test scripts another answer for a command code.
//
// Set TMPDIR before the first GLib call of the test process: GLib caches it, and the
// socket must land in the test's own directory.
#ifndef TOVEL_TESTS_FAKEPLAYER_H
#define TOVEL_TESTS_FAKEPLAYER_H

#include "answeringloop.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

class FakePlayer
{
public:
    // What the model reports and what commands change. Titles, files and times are
    // per playlist position; a position without one reads as "" or 0.
    struct State
    {
        int position = 0;
        int length = 0; // playlist length
        int outputTime = 0;
        int left = 50, right = 50;
        int balance = 0;
        bool playing = false, paused = false, repeat = false, shuffle = false, eqActive = false;
        bool mainWin = true, plWin = false, eqWin = false;
        float preamp = 0;
        float bands[10] = {};
        std::vector<std::string> titles;
        std::vector<std::string> files;
        std::vector<int> times;
        int bitrate = 0, frequency = 0, channels = 0;
        std::string skin;
    };

    struct Request
    {
        uint32_t command = 0;
        std::string payload;
        std::string bytes; // header and payload as received, and anything sent after them
    };

    // An answer that replaces the model's for one command code.
    struct Reply
    {
        enum Kind {
            Model,             // as the model answers
            Data,              // `data` as the value packet, then an empty ack
            NoData,            // a value packet of length 0, then an empty ack
            CloseAfterRequest, // read the request, then close without a word
            NeverAnswer,       // read the request, then hold the connection silently
            OversizedLength,   // a header announcing 0x7fffffff bytes, then an empty ack
            AckWithData,       // the model's value packet, if any, then an ack carrying `data`
        };
        Kind kind = Model;
        std::string data;
    };

    explicit FakePlayer(int session = 0);
    ~FakePlayer();
    FakePlayer(const FakePlayer &) = delete;
    FakePlayer &operator=(const FakePlayer &) = delete;

    const std::string &socketPath() const { return loop_.path(); }

    State state() const;
    void setState(const State &state);
    void update(const std::function<void(State &)> &change);

    void script(uint32_t command, Reply reply);
    void clearScripts();

    // These wait (briefly) until the conversation in progress has ended, so that a
    // request is complete once the client call that made it has returned.
    std::vector<Request> requests() const;
    std::vector<Request> requests(uint32_t command) const; // only those with this code
    std::vector<uint32_t> commands() const;
    void clearRequests();

    bool quitReceived() const;
    // True once the quit command (49) has arrived; false after timeoutMs. It is still
    // acknowledged if the FakePlayer is destroyed right after.
    bool waitForQuit(int timeoutMs) const;

    // Called on the serving thread for each request, before it is answered.
    void setRequestObserver(std::function<void(const Request &)> observer);

    // Folder holding the fake-xmms executable under the name "xmms"; put it first on
    // PATH so that "xmms &" starts the fake.
    static std::string fakeXmmsDir();

private:
    void converse(AnsweringLoop::Conversation &conversation);
    bool answerFromModel(uint32_t command, const std::string &payload, std::string *value);
    void waitForConversations() const;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    State state_;
    std::unordered_map<uint32_t, Reply> scripts_;
    std::vector<Request> requests_;
    std::function<void(const Request &)> observer_;
    bool quit_ = false;
    uint64_t started_ = 0, finished_ = 0;
    AnsweringLoop loop_; // last: stopped before the state it serves goes
};

// What a player that died leaves at the session's path: a socket file of our own
// user that nobody listens on, so that a connect is refused at once. The file goes
// with this object; a FakePlayer started later replaces it as stale.
class RefusingSocket
{
public:
    explicit RefusingSocket(int session = 0);
    ~RefusingSocket();
    RefusingSocket(const RefusingSocket &) = delete;
    RefusingSocket &operator=(const RefusingSocket &) = delete;

    const std::string &path() const { return path_; }

private:
    std::string path_;
};

#endif
