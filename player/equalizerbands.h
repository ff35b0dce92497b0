// The equalizer's band values in dB, one per band of the control protocol.
#ifndef TOVEL_PLAYER_EQUALIZERBANDS_H
#define TOVEL_PLAYER_EQUALIZERBANDS_H

#include "packet.h"

#include <array>

using EqualizerBands = std::array<float, XMMS_EQ_BAND_COUNT>;

#endif
