// Packet layout of the player's control socket, shared by the control client and
// by tovel-player. Numbers travel in host byte order: both ends run on one machine.
#ifndef TOVEL_CONTROL_PACKET_H
#define TOVEL_CONTROL_PACKET_H

#include <cstdint>

#define XMMS_PROTOCOL_VERSION 1

// "%s/xmms_%s.%d": temporary directory, user name, session number.
#define XMMS_SOCKET_PATH_FORMAT "%s/xmms_%s.%d"

struct RequestPktHeader
{
    uint16_t version;     // always XMMS_PROTOCOL_VERSION
    uint16_t command;     // low 16 bits of the command code
    uint32_t data_length; // payload bytes after the header
};

struct ServerPktHeader
{
    uint16_t version; // the client does not look at these two fields
    uint16_t command;
    uint32_t data_length; // data bytes after the header
};

static_assert(sizeof(RequestPktHeader) == 8, "request header is 8 bytes on the wire");
static_assert(sizeof(ServerPktHeader) == 8, "reply header is 8 bytes on the wire");

// Command codes. Codes 0, 1, 21, 22, 40, 50 and 51 are sent by no client function;
// a player still acknowledges them.
enum XmmsCommand : uint32_t {
    XMMS_CMD_PLAY = 2,
    XMMS_CMD_PAUSE = 3,
    XMMS_CMD_STOP = 4,
    XMMS_CMD_IS_PLAYING = 5,
    XMMS_CMD_IS_PAUSED = 6,
    XMMS_CMD_GET_PLAYLIST_POS = 7,
    XMMS_CMD_SET_PLAYLIST_POS = 8,
    XMMS_CMD_GET_PLAYLIST_LENGTH = 9,
    XMMS_CMD_PLAYLIST_CLEAR = 10,
    XMMS_CMD_GET_OUTPUT_TIME = 11,
    XMMS_CMD_JUMP_TO_TIME = 12,
    XMMS_CMD_GET_VOLUME = 13,
    XMMS_CMD_SET_VOLUME = 14,
    XMMS_CMD_GET_SKIN = 15,
    XMMS_CMD_SET_SKIN = 16,
    XMMS_CMD_GET_PLAYLIST_FILE = 17,
    XMMS_CMD_GET_PLAYLIST_TITLE = 18,
    XMMS_CMD_GET_PLAYLIST_TIME = 19,
    XMMS_CMD_GET_INFO = 20,
    XMMS_CMD_PL_WIN_TOGGLE = 23,
    XMMS_CMD_EQ_WIN_TOGGLE = 24,
    XMMS_CMD_SHOW_PREFS_BOX = 25,
    XMMS_CMD_TOGGLE_AOT = 26,
    XMMS_CMD_SHOW_ABOUT_BOX = 27,
    XMMS_CMD_EJECT = 28,
    XMMS_CMD_PLAYLIST_PREV = 29,
    XMMS_CMD_PLAYLIST_NEXT = 30,
    XMMS_CMD_IS_RUNNING = 31,
    XMMS_CMD_GET_BALANCE = 32,
    XMMS_CMD_TOGGLE_REPEAT = 33,
    XMMS_CMD_TOGGLE_SHUFFLE = 34,
    XMMS_CMD_MAIN_WIN_TOGGLE = 35,
    XMMS_CMD_PLAYLIST_ADD_URL_STRING = 36,
    XMMS_CMD_IS_EQ_WIN = 37,
    XMMS_CMD_IS_PL_WIN = 38,
    XMMS_CMD_IS_MAIN_WIN = 39,
    XMMS_CMD_IS_REPEAT = 41,
    XMMS_CMD_IS_SHUFFLE = 42,
    XMMS_CMD_GET_EQ = 43,
    XMMS_CMD_GET_EQ_PREAMP = 44,
    XMMS_CMD_GET_EQ_BAND = 45,
    XMMS_CMD_SET_EQ = 46,
    XMMS_CMD_SET_EQ_PREAMP = 47,
    XMMS_CMD_SET_EQ_BAND = 48,
    XMMS_CMD_QUIT = 49,
    XMMS_CMD_PLAY_PAUSE = 52,
    XMMS_CMD_TOGGLE_EQ_ACTIVE = 53,
    XMMS_CMD_IS_EQ_ACTIVE = 54,
};

// Whether the player answers a request of this code with a value packet before
// its acknowledgement.
inline bool xmms_command_has_value_reply(uint32_t command)
{
    switch (command) {
    case XMMS_CMD_IS_PLAYING:
    case XMMS_CMD_IS_PAUSED:
    case XMMS_CMD_GET_PLAYLIST_POS:
    case XMMS_CMD_GET_PLAYLIST_LENGTH:
    case XMMS_CMD_GET_OUTPUT_TIME:
    case XMMS_CMD_GET_VOLUME:
    case XMMS_CMD_GET_SKIN:
    case XMMS_CMD_GET_PLAYLIST_FILE:
    case XMMS_CMD_GET_PLAYLIST_TITLE:
    case XMMS_CMD_GET_PLAYLIST_TIME:
    case XMMS_CMD_GET_INFO:
    case XMMS_CMD_GET_BALANCE:
    case XMMS_CMD_IS_EQ_WIN:
    case XMMS_CMD_IS_PL_WIN:
    case XMMS_CMD_IS_MAIN_WIN:
    case XMMS_CMD_IS_REPEAT:
    case XMMS_CMD_IS_SHUFFLE:
    case XMMS_CMD_GET_EQ:
    case XMMS_CMD_GET_EQ_PREAMP:
    case XMMS_CMD_GET_EQ_BAND:
    case XMMS_CMD_IS_EQ_ACTIVE:
        return true;
    default:
        return false;
    }
}

// Value ranges of the protocol: equalizer bands 0 to XMMS_EQ_BAND_COUNT - 1,
// channel volumes 0 to XMMS_VOLUME_MAX, balance from -XMMS_BALANCE_MAX (left only)
// to XMMS_BALANCE_MAX (right only).
#define XMMS_EQ_BAND_COUNT 10
#define XMMS_VOLUME_MAX 100
#define XMMS_BALANCE_MAX 100

// No reply of the protocol comes near this; a longer announced length counts as no
// reply at all, so a broken or hostile peer cannot make either side allocate it.
#define XMMS_MAX_DATA_LENGTH (64u * 1024u)

#endif
