// The player control client: one public function per request that Tovel can make of
// the player. Each call is one conversation on a connection of its own (connect,
// request, optional value reply, acknowledgement, close) and keeps no state but
// whether the last one reached the player. Failure shows in the results (0, 0.0,
// null, or outputs left untouched) and in xmms_remote_last_call_reached.
// Strings returned are owned by the caller and released with g_free.
#ifndef TOVEL_CONTROL_XMMSCTRL_H
#define TOVEL_CONTROL_XMMSCTRL_H

#include "packet.h"

// A player that accepts a connection but stops answering, or answers a byte at a
// time, would otherwise block the caller for good. One conversation, from the connect
// to the last byte of the acknowledgement, ends within this long (on the monotonic
// clock); when the time runs out it counts as "player not reached" and the call gives
// the same results as for a player that is not running.
#define XMMS_CONVERSATION_TIMEOUT_MS 3000

// Whether the calling thread's most recent call that names a session reached the
// player: 1 when it connected to a player of our own user and the conversation ended
// (answered, or closed by the player) within XMMS_CONVERSATION_TIMEOUT_MS; 0 when no
// player could be connected to or the time ran out. For a call of two conversations
// it tells of the last one made. 1 before the first call. Costs no system call, so a
// caller making several requests in a row can stop at the first 0 rather than wait
// once more for each.
int xmms_remote_last_call_reached(void);

// Whether that call failed by running out of XMMS_CONVERSATION_TIMEOUT_MS: 1 for a
// player that took the connection and did not finish answering in time, or whose
// connect did not complete in time; 0 when it was reached or failed at once (no
// socket, nobody listening, a player of another user). 0 before the first call.
int xmms_remote_last_call_stalled(void);

// Session and framing. The three functions on a caller's descriptor each wait at most
// XMMS_CONVERSATION_TIMEOUT_MS; a packet cut off by that reads as none, and the
// connection is shut down, so that what follows on the same descriptor ends at once.
int xmms_connect_to_session(int session);
void remote_send_packet(int fd, unsigned int command, const void *data, unsigned int data_length);
void *remote_read_packet(int fd, ServerPktHeader *header);
void remote_read_ack(int fd);

// Typed requests.
int remote_cmd(int session, unsigned int command);
void remote_send_guint32(int session, unsigned int command, unsigned int value);
void remote_send_boolean(int session, unsigned int command, int value);
void remote_send_gfloat(int session, unsigned int command, float value);
void remote_send_string(int session, unsigned int command, const char *string);
int remote_get_gboolean(int session, int command);
int remote_get_gint(int session, int command);
float remote_get_gfloat(int session, int command);
char *remote_get_string(int session, int command);
char *remote_get_string_pos(int session, int command, unsigned int position);

// The command set.
int xmms_remote_play(int session);
int xmms_remote_pause(int session);
int xmms_remote_stop(int session);
int xmms_remote_is_playing(int session);
int xmms_remote_is_paused(int session);
int xmms_remote_get_playlist_pos(int session);
void xmms_remote_set_playlist_pos(int session, int position);
int xmms_remote_get_playlist_length(int session);
int xmms_remote_playlist_clear(int session);
int xmms_remote_get_output_time(int session);
void xmms_remote_jump_to_time(int session, int milliseconds);
void xmms_remote_get_volume(int session, int *left, int *right);
void xmms_remote_set_volume(int session, int left, int right);
char *xmms_remote_get_skin(int session);
void xmms_remote_set_skin(int session, const char *skin);
char *xmms_remote_get_playlist_file(int session, int position);
char *xmms_remote_get_playlist_title(int session, int position);
int xmms_remote_get_playlist_time(int session, int position);
void xmms_remote_get_info(int session, int *bitrate, int *frequency, int *channels);
void xmms_remote_pl_win_toggle(int session, int show);
void xmms_remote_eq_win_toggle(int session, int show);
int xmms_remote_show_prefs_box(int session);
void xmms_remote_toggle_aot(int session, int on_top);
int xmms_remote_show_about_box(int session);
int xmms_remote_eject(int session);
int xmms_remote_playlist_prev(int session);
int xmms_remote_playlist_next(int session);
int xmms_remote_is_running(int session);
int xmms_remote_get_balance(int session);
int xmms_remote_toggle_repeat(int session);
int xmms_remote_toggle_shuffle(int session);
void xmms_remote_main_win_toggle(int session, int show);
void xmms_remote_playlist_add_url_string(int session, const char *url);
int xmms_remote_is_eq_win(int session);
int xmms_remote_is_pl_win(int session);
int xmms_remote_is_main_win(int session);
int xmms_remote_is_repeat(int session);
int xmms_remote_is_shuffle(int session);
void xmms_remote_get_eq(int session, float *preamp, float **bands);
float xmms_remote_get_eq_preamp(int session);
float xmms_remote_get_eq_band(int session, int band);
void xmms_remote_set_eq(int session, float preamp, const float *bands);
void xmms_remote_set_eq_preamp(int session, float preamp);
void xmms_remote_set_eq_band(int session, int band, float value);
void xmms_remote_quit(int session);
int xmms_remote_play_pause(int session);
int xmms_remote_toggle_eq_active(int session);
int xmms_remote_is_eq_active(int session);

// Derived from the two channel volumes. The setters ask, then set, in two
// conversations; when the question does not reach the player nothing is set.
int xmms_remote_get_main_volume(int session);
void xmms_remote_set_main_volume(int session, int volume);
void xmms_remote_set_balance(int session, int balance);

// Tells the player of session 0 to quit; always 1.
int xmms_exit();

#endif
