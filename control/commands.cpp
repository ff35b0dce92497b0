// The command set: one function per request Tovel can make of the player.
#include "conversation.h"
#include "xmmsctrl.h"

#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Brings a value into low..high: limited(130, 0, 100) gives 100 and limited(-5, 0, 100) gives 0.
// Callers pass low no greater than high.
int limited(int value, int low, int high)
{
    return std::min(std::max(value, low), high);
}

// Splits a main volume over the two channels by the balance: the far channel gets
// volume * (100 - |balance|) / 100, truncated toward zero. The product is taken in
// 64 bits so that no caller's volume can overflow it; within 32 bits it is the same.
void splitVolume(int volume, int balance, int *left, int *right)
{
    // The balance may come from a caller or straight from a player's reply, so it is limited
    // before use. Otherwise a balance of 150 would give a factor of -50 and a negative volume.
    balance = limited(balance, -100, 100);
    // Volume 80 with balance 30 gives 80 * 70 / 100 = 56, so left becomes 56 and right stays 80.
    // At balance 0 the reduced value equals the volume and both channels match.
    const int reduced = int(int64_t(volume) * (100 - std::abs(balance)) / 100);
    *left = balance > 0 ? reduced : volume;
    *right = balance < 0 ? reduced : volume;
}

} // namespace

// The result tells whether the conversation ended in time, 1 or 0, not whether playback began:
// remote_cmd throws the acknowledgement's data away.
int xmms_remote_play(int session)
{
    return remote_cmd(session, XMMS_CMD_PLAY);
}

int xmms_remote_pause(int session)
{
    return remote_cmd(session, XMMS_CMD_PAUSE);
}

int xmms_remote_stop(int session)
{
    return remote_cmd(session, XMMS_CMD_STOP);
}

// A 0 can mean "no" or that no usable reply came; xmms_remote_last_call_reached tells whether the
// player was reached. Other values are passed on as the player sent them, not reduced to 0 or 1.
int xmms_remote_is_playing(int session)
{
    return remote_get_gboolean(session, XMMS_CMD_IS_PLAYING);
}

int xmms_remote_is_paused(int session)
{
    return remote_get_gboolean(session, XMMS_CMD_IS_PAUSED);
}

int xmms_remote_get_playlist_pos(int session)
{
    return remote_get_gint(session, XMMS_CMD_GET_PLAYLIST_POS);
}

// The position is not checked here; a negative one travels as its unsigned 32-bit pattern.
void xmms_remote_set_playlist_pos(int session, int position)
{
    remote_send_guint32(session, XMMS_CMD_SET_PLAYLIST_POS, unsigned(position));
}

int xmms_remote_get_playlist_length(int session)
{
    return remote_get_gint(session, XMMS_CMD_GET_PLAYLIST_LENGTH);
}

int xmms_remote_playlist_clear(int session)
{
    return remote_cmd(session, XMMS_CMD_PLAYLIST_CLEAR);
}

int xmms_remote_get_output_time(int session)
{
    return remote_get_gint(session, XMMS_CMD_GET_OUTPUT_TIME);
}

void xmms_remote_jump_to_time(int session, int milliseconds)
{
    remote_send_guint32(session, XMMS_CMD_JUMP_TO_TIME, unsigned(milliseconds));
}

// Both outputs are written only from a reply that holds both channels.
void xmms_remote_get_volume(int session, int *left, int *right)
{
    int32_t channels[2];
    // The array needs no initial values, as remote_get_bytes fills it before returning true and it
    // is read only then. Neither output pointer may be null.
    if (remote_get_bytes(session, XMMS_CMD_GET_VOLUME, nullptr, 0, channels, sizeof channels)) {
        *left = channels[0];
        *right = channels[1];
    }
}

void xmms_remote_set_volume(int session, int left, int right)
{
    // Each channel is limited by itself, so 150 and -5 go out as 100 and 0, left first.
    int32_t channels[2] = {limited(left, 0, 100), limited(right, 0, 100)};
    remote_send_data(session, XMMS_CMD_SET_VOLUME, channels, sizeof channels);
}

// Null when the player is not reached or sends no data. The packet reader adds a zero byte, so the
// string ends inside its buffer even if the player sent no terminator.
char *xmms_remote_get_skin(int session)
{
    return remote_get_string(session, XMMS_CMD_GET_SKIN);
}

// The terminating zero is sent too, so "abc" takes four bytes; a null skin sends the request with
// no payload.
void xmms_remote_set_skin(int session, const char *skin)
{
    remote_send_string(session, XMMS_CMD_SET_SKIN, skin);
}

char *xmms_remote_get_playlist_file(int session, int position)
{
    return remote_get_string_pos(session, XMMS_CMD_GET_PLAYLIST_FILE, unsigned(position));
}

char *xmms_remote_get_playlist_title(int session, int position)
{
    return remote_get_string_pos(session, XMMS_CMD_GET_PLAYLIST_TITLE, unsigned(position));
}

int xmms_remote_get_playlist_time(int session, int position)
{
    // This 0 is the result when the player is not reached or replies with fewer than four bytes.
    int32_t time = 0;
    remote_get_bytes(session, XMMS_CMD_GET_PLAYLIST_TIME, &position, sizeof position, &time,
                     sizeof time);
    return time;
}

// All three outputs are written only from a reply that holds all three.
void xmms_remote_get_info(int session, int *bitrate, int *frequency, int *channels)
{
    int32_t info[3];
    if (remote_get_bytes(session, XMMS_CMD_GET_INFO, nullptr, 0, info, sizeof info)) {
        *bitrate = info[0];
        *frequency = info[1];
        *channels = info[2];
    }
}

// The caller's value goes out unchanged as a four-byte integer.
void xmms_remote_pl_win_toggle(int session, int show)
{
    remote_send_boolean(session, XMMS_CMD_PL_WIN_TOGGLE, show);
}

void xmms_remote_eq_win_toggle(int session, int show)
{
    remote_send_boolean(session, XMMS_CMD_EQ_WIN_TOGGLE, show);
}

int xmms_remote_show_prefs_box(int session)
{
    return remote_cmd(session, XMMS_CMD_SHOW_PREFS_BOX);
}

void xmms_remote_toggle_aot(int session, int on_top)
{
    remote_send_boolean(session, XMMS_CMD_TOGGLE_AOT, on_top);
}

int xmms_remote_show_about_box(int session)
{
    return remote_cmd(session, XMMS_CMD_SHOW_ABOUT_BOX);
}

int xmms_remote_eject(int session)
{
    return remote_cmd(session, XMMS_CMD_EJECT);
}

int xmms_remote_playlist_prev(int session)
{
    return remote_cmd(session, XMMS_CMD_PLAYLIST_PREV);
}

int xmms_remote_playlist_next(int session)
{
    return remote_cmd(session, XMMS_CMD_PLAYLIST_NEXT);
}

// No value is asked for; a conversation that ends in time is itself the answer. A player that
// closes without acknowledging therefore counts as running, and one that stalls past the deadline
// does not.
int xmms_remote_is_running(int session)
{
    return remote_cmd(session, XMMS_CMD_IS_RUNNING);
}

int xmms_remote_get_balance(int session)
{
    return remote_get_gint(session, XMMS_CMD_GET_BALANCE);
}

int xmms_remote_toggle_repeat(int session)
{
    return remote_cmd(session, XMMS_CMD_TOGGLE_REPEAT);
}

int xmms_remote_toggle_shuffle(int session)
{
    return remote_cmd(session, XMMS_CMD_TOGGLE_SHUFFLE);
}

void xmms_remote_main_win_toggle(int session, int show)
{
    remote_send_boolean(session, XMMS_CMD_MAIN_WIN_TOGGLE, show);
}

void xmms_remote_playlist_add_url_string(int session, const char *url)
{
    remote_send_string(session, XMMS_CMD_PLAYLIST_ADD_URL_STRING, url);
}

int xmms_remote_is_eq_win(int session)
{
    return remote_get_gboolean(session, XMMS_CMD_IS_EQ_WIN);
}

int xmms_remote_is_pl_win(int session)
{
    return remote_get_gboolean(session, XMMS_CMD_IS_PL_WIN);
}

int xmms_remote_is_main_win(int session)
{
    return remote_get_gboolean(session, XMMS_CMD_IS_MAIN_WIN);
}

int xmms_remote_is_repeat(int session)
{
    return remote_get_gboolean(session, XMMS_CMD_IS_REPEAT);
}

int xmms_remote_is_shuffle(int session)
{
    return remote_get_gboolean(session, XMMS_CMD_IS_SHUFFLE);
}

void xmms_remote_get_eq(int session, float *preamp, float **bands)
{
    // Unlike the volume and info getters, this one clears its outputs first, so a failed call
    // leaves 0.0 and null. Either pointer may be null when the caller does not want that part.
    if (preamp)
        *preamp = 0.0f;
    if (bands)
        *bands = nullptr;
    ServerPktHeader header;
    char *data =
        static_cast<char *>(remote_get_reply(session, XMMS_CMD_GET_EQ, nullptr, 0, &header));
    // The reply must hold 44 bytes: a four-byte preamp and ten four-byte bands. The data pointer
    // is tested first because the header is not filled in when no connection was made.
    if (data && header.data_length > 43) {
        if (preamp)
            std::memcpy(preamp, data, sizeof *preamp);
        // The bands get an allocation of their own, since the reply is freed below; the caller
        // releases it with g_free.
        if (bands)
#if GLIB_CHECK_VERSION(2, 68, 0)
            *bands = static_cast<float *>(g_memdup2(data + 4, 10 * sizeof(float)));
#else
            *bands = static_cast<float *>(g_memdup(data + 4, 10 * sizeof(float)));
#endif
    }
    g_free(data);
}

float xmms_remote_get_eq_preamp(int session)
{
    return remote_get_gfloat(session, XMMS_CMD_GET_EQ_PREAMP);
}

float xmms_remote_get_eq_band(int session, int band)
{
    float value = 0.0f;
    remote_get_bytes(session, XMMS_CMD_GET_EQ_BAND, &band, sizeof band, &value, sizeof value);
    return value;
}

void xmms_remote_set_eq(int session, float preamp, const float *bands)
{
    // Nothing is sent to a player that cannot be reached, so connect before reading
    // the caller's bands.
    Conversation conversation;
    if (!conversation_open(&conversation, session))
        return;
    // Same layout as the reply xmms_remote_get_eq reads: preamp, then ten bands, 44 bytes in one
    // payload. Once the player is connected, the caller's array must hold ten floats.
    float values[11];
    values[0] = preamp;
    std::memcpy(values + 1, bands, 10 * sizeof(float));
    conversation_send(&conversation, XMMS_CMD_SET_EQ, values, sizeof values);
    // Waiting for the acknowledgement before closing lets a stalled player expire the
    // conversation, which conversation_close then records as not reached.
    conversation_read_ack(&conversation);
    conversation_close(&conversation);
}

void xmms_remote_set_eq_preamp(int session, float preamp)
{
    remote_send_gfloat(session, XMMS_CMD_SET_EQ_PREAMP, preamp);
}

void xmms_remote_set_eq_band(int session, int band, float value)
{
    char payload[8];
    // Band number in bytes 0 to 3, value in bytes 4 to 7, both in host byte order.
    std::memcpy(payload, &band, 4);
    std::memcpy(payload + 4, &value, 4);
    remote_send_data(session, XMMS_CMD_SET_EQ_BAND, payload, sizeof payload);
}

void xmms_remote_quit(int session)
{
    remote_send_data(session, XMMS_CMD_QUIT, nullptr, 0);
}

int xmms_remote_play_pause(int session)
{
    return remote_cmd(session, XMMS_CMD_PLAY_PAUSE);
}

int xmms_remote_toggle_eq_active(int session)
{
    return remote_cmd(session, XMMS_CMD_TOGGLE_EQ_ACTIVE);
}

int xmms_remote_is_eq_active(int session)
{
    return remote_get_gboolean(session, XMMS_CMD_IS_EQ_ACTIVE);
}

// With no player neither channel is ever filled in: both start at 0, so 0 it is.
int xmms_remote_get_main_volume(int session)
{
    int left = 0, right = 0;
    xmms_remote_get_volume(session, &left, &right);
    // splitVolume leaves one channel at the full volume, so the louder one gives it back: 56 and
    // 80 yield 80.
    return std::max(left, right);
}

// A player the question did not reach is not asked to set anything: where none runs
// the setting would fail anyway, and a stalled one would hold the call for a second
// conversation's time.
void xmms_remote_set_main_volume(int session, int volume)
{
    const int balance = xmms_remote_get_balance(session);
    // Must directly follow the query, as the next conversation on this thread overwrites the
    // outcome. Without it, the 0 of a failed query would pass for a centred balance.
    if (!xmms_remote_last_call_reached())
        return;
    int left, right;
    splitVolume(volume, balance, &left, &right);
    xmms_remote_set_volume(session, left, right);
}

void xmms_remote_set_balance(int session, int balance)
{
    // The louder channel is kept and the other recomputed from it: channels 56 and 80 with a new
    // balance of -50 become 80 and 40.
    const int volume = xmms_remote_get_main_volume(session);
    if (!xmms_remote_last_call_reached())
        return;
    int left, right;
    splitVolume(volume, balance, &left, &right);
    xmms_remote_set_volume(session, left, right);
}

int xmms_exit()
{
    // The outcome is not returned, but xmms_remote_last_call_reached still reports it.
    xmms_remote_quit(0);
    return 1;
}
