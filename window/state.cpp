// The player state shared by the window's handlers, zero or empty at process start.
#include "tovelplayer.h"

int volume = 0;
int vl = 0, vr = 0;
int vol_s = 0;
bool mute = false;
int is_playing = 0, is_paused = 0;
int play_total = 0;
int play_position = 0;
bool repeat = false, shuffle = false;
QString trackTime;
QString curTime;
int trkTim = 0;
int bitrate = 0;
int frequency = 0;
int numberchannels = 0;
int rw = 0, fw = 0;
int set_pos = 0;
int eq_band = 0;
float eq_val[eqBandCount] = {};
float preamp_val = 0.0f;
