// What the daemon plays, recorded through TOVEL_AUDIO_SINK as a WAV file of 32-bit
// floats, and tones written as 16-bit WAV files to play; levels are measured in
// dB against full scale.
#ifndef TOVEL_TESTS_PLAYER_RECORDING_H
#define TOVEL_TESTS_PLAYER_RECORDING_H

#include <string>
#include <vector>

struct Tone
{
    double frequency; // Hz
    double amplitude; // of full scale
};

// Writes frames [first, first + count) of the sum of `tones` at 44.1 kHz, the same
// on both channels, so that two files of consecutive ranges are the halves of one.
void writeToneWav(const std::string &path, const std::vector<Tone> &tones, long first, long count);

struct Recording
{
    int rate = 0;
    int channels = 0;
    std::vector<float> samples; // interleaved
    long frames() const { return channels ? long(samples.size()) / channels : 0; }
    float at(long frame, int channel = 0) const
    {
        return samples[size_t(frame * channels + channel)];
    }
};

// The TOVEL_AUDIO_SINK description that records into `path`: as fast as the
// daemon can play, or in real time, as a sound card would take it.
std::string recordingSink(const std::string &path, bool realTime = false);

// An empty recording when `path` holds no WAV file of floats.
Recording readRecording(const std::string &path);

// The level of `frequency` in the first channel over frames [first, first + count),
// through a Hann window; a full-scale sine reads 0 dB.
double levelDb(const Recording &recording, double frequency, long first, long count);

// The value of the tones at `frame`, as writeToneWav writes it before rounding.
double toneAt(const std::vector<Tone> &tones, long frame);

#endif
