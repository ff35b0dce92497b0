/*
 * Turns a request, a numeric code and its payload bytes, into one call on the player or on the
 * window flags and packs the answer into a Reply. CommandHandler::handle looks the code up in a
 * constant table, checks the payload against the row's minimum size and only then runs the row's
 * function. Those functions share one signature and keep no state of their own: what they read or
 * change lives in the CommandContext passed to them. Answers are built by a few small helpers, so
 * the byte layout of a reply is decided here, while the payload is read through Payload.
 */
#include "commands.h"

#include "packet.h"

#include <algorithm>
#include <iterator>

namespace {

// --- replies ---

template <typename T> void put(std::string &out, T value)
{
    // The value's bytes go out as they lie in memory, in the machine's own byte order and with the
    // width of T. Callers that name T, as put<int32_t> does, pin the field's width whatever the
    // argument's type.
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}

Reply value(std::string data)
{
    // hasValue is set even when data is empty, which keeps "a value of no bytes" distinct from the
    // bare acknowledgement of a plain Reply().
    Reply reply;
    reply.hasValue = true;
    reply.value = std::move(data);
    return reply;
}

Reply number(int32_t n)
{
    std::string data;
    put(data, n);
    return value(data);
}

Reply real(float f)
{
    std::string data;
    put(data, f);
    return value(data);
}

Reply truth(bool b)
{
    // A yes or no travels as a full four-byte integer, not as a single byte.
    return number(b ? 1 : 0);
}

// Strings travel with their zero byte; an entry that does not exist has no data.
Reply string(const std::string &s, bool exists = true)
{
    // "abc" gives four bytes and an existing but empty string gives one, so zero bytes can only
    // mean that the entry does not exist.
    return exists ? value(s + '\0') : value(std::string());
}

// --- the commands ---

// Commands that only act, and the plain questions, are one member of the player.
template <void (Player::*action)()> Reply act(CommandContext &c, const Payload &)
{
    (c.player.*action)();
    return Reply();
}

template <bool (Player::*question)() const> Reply truthOf(CommandContext &c, const Payload &)
{
    // The question is a template argument, so each instance is a plain function with the table's
    // signature and needs no handler written by hand.
    return truth((c.player.*question)());
}

template <int (Player::*question)() const> Reply numberOf(CommandContext &c, const Payload &)
{
    return number((c.player.*question)());
}

template <bool WindowRequests::*flag> Reply setWindow(CommandContext &c, const Payload &p)
{
    // The client sends the state it wants, not a flip: any non-zero integer sets the flag, and
    // repeating the request changes nothing.
    c.windows.*flag = p.integer(0) != 0;
    return Reply();
}

template <bool WindowRequests::*flag> Reply windowOf(CommandContext &c, const Payload &)
{
    return truth(c.windows.*flag);
}

Reply acknowledgeOnly(CommandContext &, const Payload &)
{
    return Reply();
}

Reply setPosition(CommandContext &c, const Payload &p)
{
    c.player.setPosition(p.integer(0));
    return Reply();
}

Reply outputTime(CommandContext &c, const Payload &)
{
    return number(c.player.outputTime());
}

Reply jumpToTime(CommandContext &c, const Payload &p)
{
    c.player.jumpTo(p.integer(0));
    return Reply();
}

Reply volume(CommandContext &c, const Payload &)
{
    // Left goes first, then right, the same order in which setVolume reads them.
    int left = 0, right = 0;
    c.player.volume(left, right);
    std::string data;
    put<int32_t>(data, left);
    put<int32_t>(data, right);
    return value(data);
}

Reply setVolume(CommandContext &c, const Payload &p)
{
    c.player.setVolume(p.integer(0), p.integer(1));
    return Reply();
}

Reply skin(CommandContext &c, const Payload &)
{
    return string(c.windows.skin);
}

Reply setSkin(CommandContext &c, const Payload &p)
{
    c.windows.skin = p.text();
    return Reply();
}

bool isEntry(CommandContext &c, int32_t position)
{
    // Positions count from zero: with three entries 0 to 2 pass, while -1 and 3 do not. An empty
    // playlist has no valid position.
    return position >= 0 && position < c.player.length();
}

Reply entryFile(CommandContext &c, const Payload &p)
{
    int32_t position = p.integer(0);
    // The player is asked before the position's validity matters, since both arguments are
    // evaluated, so Player::file must accept any integer. The check only picks the form of the
    // reply; entryTitle works the same way.
    return string(c.player.file(position), isEntry(c, position));
}

Reply entryTitle(CommandContext &c, const Payload &p)
{
    int32_t position = p.integer(0);
    return string(c.player.title(position), isEntry(c, position));
}

Reply entryTime(CommandContext &c, const Payload &p)
{
    // No isEntry check here: the reply is always one integer, and what it says for a position
    // outside the list is up to the player.
    return number(c.player.entryTime(p.integer(0)));
}

Reply streamInfo(CommandContext &c, const Payload &)
{
    StreamInfo info = c.player.streamInfo();
    std::string data;
    put<int32_t>(data, info.bitrate);
    put<int32_t>(data, info.sampleRate);
    put<int32_t>(data, info.channels);
    return value(data);
}

Reply add(CommandContext &c, const Payload &p)
{
    c.player.add(p.text());
    return Reply();
}

Reply equalizer(CommandContext &c, const Payload &)
{
    std::string data;
    // The type is deduced here, so the width of each field follows what preamp() and band()
    // return. The preamp comes first, then the bands in ascending order, as setEqualizer expects
    // them.
    put(data, c.player.preamp());
    for (int band = 0; band < XMMS_EQ_BAND_COUNT; ++band)
        put(data, c.player.band(band));
    return value(data);
}

Reply preamp(CommandContext &c, const Payload &)
{
    return real(c.player.preamp());
}

Reply bandValue(CommandContext &c, const Payload &p)
{
    return real(c.player.band(p.integer(0)));
}

Reply setEqualizer(CommandContext &c, const Payload &p)
{
    EqualizerBands bands;
    // Field 0 is the preamp, so band 0 is read from field 1 and band 9, say, from field 10.
    for (size_t band = 0; band < bands.size(); ++band)
        bands[band] = p.real(band + 1);
    c.player.setEqualizer(p.real(0), bands);
    return Reply();
}

Reply setPreamp(CommandContext &c, const Payload &p)
{
    c.player.setPreamp(p.real(0));
    return Reply();
}

Reply setBand(CommandContext &c, const Payload &p)
{
    // The two fields differ in type but not in width, so the float after the integer is field 1.
    c.player.setBand(p.integer(0), p.real(1));
    return Reply();
}

Reply quit(CommandContext &, const Payload &)
{
    // Nothing is stopped here; the flag leaves the ending to the caller, which still has this
    // reply in hand.
    Reply reply;
    reply.quitAfter = true;
    return reply;
}

// --- the table ---

// Payload sizes of the protocol's requests.
constexpr uint32_t NoPayload = 0;
constexpr uint32_t OneInt = sizeof(int32_t);
constexpr uint32_t TwoInts = 2 * sizeof(int32_t);
constexpr uint32_t OneReal = sizeof(float);
constexpr uint32_t BandAndValue = sizeof(int32_t) + sizeof(float);
// One float for the preamp and one per band; it has to cover the fields setEqualizer reads.
constexpr uint32_t PreampAndBands = (1 + XMMS_EQ_BAND_COUNT) * sizeof(float);
// A text may be empty; a position that did not arrive reads 0.
constexpr uint32_t Text = 0;
// A zero minimum suits questions, where a missing index harmlessly asks about entry or band 0.
// Requests that change something by index demand their full size instead, so a cut-off one does
// not act on entry 0.
constexpr uint32_t Position = 0;

using Windows = WindowRequests;

// Rows are found by code, so their order is free, but of two rows with the same code only the
// first would run. The size is a minimum that must match the fields the function reads: change
// both together.
const Command Commands[] = {
    {XMMS_CMD_PLAY, NoPayload, act<&Player::play>},
    {XMMS_CMD_PAUSE, NoPayload, act<&Player::pause>},
    {XMMS_CMD_STOP, NoPayload, act<&Player::stop>},
    {XMMS_CMD_IS_PLAYING, NoPayload, truthOf<&Player::isPlaying>},
    {XMMS_CMD_IS_PAUSED, NoPayload, truthOf<&Player::isPaused>},
    {XMMS_CMD_GET_PLAYLIST_POS, NoPayload, numberOf<&Player::position>},
    {XMMS_CMD_SET_PLAYLIST_POS, OneInt, setPosition},
    {XMMS_CMD_GET_PLAYLIST_LENGTH, NoPayload, numberOf<&Player::length>},
    {XMMS_CMD_PLAYLIST_CLEAR, NoPayload, act<&Player::clear>},
    {XMMS_CMD_GET_OUTPUT_TIME, NoPayload, outputTime},
    {XMMS_CMD_JUMP_TO_TIME, OneInt, jumpToTime},
    {XMMS_CMD_GET_VOLUME, NoPayload, volume},
    {XMMS_CMD_SET_VOLUME, TwoInts, setVolume},
    {XMMS_CMD_GET_SKIN, NoPayload, skin},
    {XMMS_CMD_SET_SKIN, Text, setSkin},
    {XMMS_CMD_GET_PLAYLIST_FILE, Position, entryFile},
    {XMMS_CMD_GET_PLAYLIST_TITLE, Position, entryTitle},
    {XMMS_CMD_GET_PLAYLIST_TIME, Position, entryTime},
    {XMMS_CMD_GET_INFO, NoPayload, streamInfo},
    {XMMS_CMD_PL_WIN_TOGGLE, OneInt, setWindow<&Windows::playlistWindow>},
    {XMMS_CMD_EQ_WIN_TOGGLE, OneInt, setWindow<&Windows::equalizerWindow>},
    {XMMS_CMD_SHOW_PREFS_BOX, NoPayload, acknowledgeOnly},
    {XMMS_CMD_TOGGLE_AOT, OneInt, setWindow<&Windows::alwaysOnTop>},
    {XMMS_CMD_SHOW_ABOUT_BOX, NoPayload, acknowledgeOnly},
    {XMMS_CMD_EJECT, NoPayload, acknowledgeOnly},
    {XMMS_CMD_PLAYLIST_PREV, NoPayload, act<&Player::prev>},
    {XMMS_CMD_PLAYLIST_NEXT, NoPayload, act<&Player::next>},
    {XMMS_CMD_IS_RUNNING, NoPayload, acknowledgeOnly},
    {XMMS_CMD_GET_BALANCE, NoPayload, numberOf<&Player::balance>},
    {XMMS_CMD_TOGGLE_REPEAT, NoPayload, act<&Player::toggleRepeat>},
    {XMMS_CMD_TOGGLE_SHUFFLE, NoPayload, act<&Player::toggleShuffle>},
    {XMMS_CMD_MAIN_WIN_TOGGLE, OneInt, setWindow<&Windows::mainWindow>},
    {XMMS_CMD_PLAYLIST_ADD_URL_STRING, Text, add},
    {XMMS_CMD_IS_EQ_WIN, NoPayload, windowOf<&Windows::equalizerWindow>},
    {XMMS_CMD_IS_PL_WIN, NoPayload, windowOf<&Windows::playlistWindow>},
    {XMMS_CMD_IS_MAIN_WIN, NoPayload, windowOf<&Windows::mainWindow>},
    {XMMS_CMD_IS_REPEAT, NoPayload, truthOf<&Player::isRepeat>},
    {XMMS_CMD_IS_SHUFFLE, NoPayload, truthOf<&Player::isShuffle>},
    {XMMS_CMD_GET_EQ, NoPayload, equalizer},
    {XMMS_CMD_GET_EQ_PREAMP, NoPayload, preamp},
    {XMMS_CMD_GET_EQ_BAND, Position, bandValue},
    {XMMS_CMD_SET_EQ, PreampAndBands, setEqualizer},
    {XMMS_CMD_SET_EQ_PREAMP, OneReal, setPreamp},
    {XMMS_CMD_SET_EQ_BAND, BandAndValue, setBand},
    {XMMS_CMD_QUIT, NoPayload, quit},
    {XMMS_CMD_PLAY_PAUSE, NoPayload, act<&Player::playPause>},
    {XMMS_CMD_TOGGLE_EQ_ACTIVE, NoPayload, act<&Player::toggleEqActive>},
    {XMMS_CMD_IS_EQ_ACTIVE, NoPayload, truthOf<&Player::isEqActive>},
};

} // namespace

const Command *findCommand(uint16_t code)
{
    // The result points into the constant table, so it stays valid and is not to be freed; an
    // unknown code gives null.
    auto found = std::find_if(std::begin(Commands), std::end(Commands),
                              [code](const Command &command) { return command.code == code; });
    return found != std::end(Commands) ? found : nullptr;
}

Reply CommandHandler::handle(uint16_t code, const std::string &payload)
{
    const Command *command = findCommand(code);
    // Codes no client sends get the acknowledgement alone, as does a request too
    // short for its command.
    if (!command || payload.size() < command->minPayload)
        return Reply();
    // Reached only with enough bytes: a volume request needs eight, so one with four has already
    // been acknowledged and the volume left as it was. Longer payloads are let through.
    return command->run(context, Payload(payload));
}
