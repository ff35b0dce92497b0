/*
 * Synthesizes tones into 16-bit WAV files and parses float WAV recordings back into samples that
 * can be compared with them or measured. A tone's phase comes from the absolute frame number, so a
 * file starting at a later frame continues the same wave. The sink description fixes the 32-bit
 * float format that the reader requires. put and get copy numbers in the machine's byte order,
 * which matches WAV on little-endian hosts.
 */
#include "recording.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr int ToneRate = 44100;

template <typename T> void put(std::string &out, T value)
{
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}

// A value that would run past the end of the input reads as 0, so a truncated header yields zero
// fields.
template <typename T> T get(const std::string &in, size_t at)
{
    T value{};
    if (at + sizeof value <= in.size())
        std::memcpy(&value, in.data() + at, sizeof value);
    return value;
}

} // namespace

double toneAt(const std::vector<Tone> &tones, long frame)
{
    double value = 0;
    for (const Tone &tone : tones)
        value += tone.amplitude * std::sin(2 * M_PI * tone.frequency * double(frame) / ToneRate);
    return value;
}

void writeToneWav(const std::string &path, const std::vector<Tone> &tones, long first, long count)
{
    const int channels = 2;
    std::string data;
    for (long frame = first; frame < first + count; ++frame) {
        // Summed tones can exceed full scale; clamping first keeps the result within ±32767, so
        // the cast cannot overflow.
        auto sample = int16_t(std::lround(std::clamp(toneAt(tones, frame), -1.0, 1.0) * 32767));
        for (int c = 0; c < channels; ++c)
            put(data, sample);
    }
    std::string wav = "RIFF";
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the fmt chunk and 8 for the
    // data header make 36.
    put<uint32_t>(wav, uint32_t(36 + data.size()));
    wav += "WAVEfmt ";
    put<uint32_t>(wav, 16);
    put<uint16_t>(wav, 1); // PCM
    put<uint16_t>(wav, channels);
    put<uint32_t>(wav, ToneRate);
    put<uint32_t>(wav, ToneRate * channels * 2);
    put<uint16_t>(wav, channels * 2);
    put<uint16_t>(wav, 16);
    wav += "data";
    put<uint32_t>(wav, uint32_t(data.size()));
    std::ofstream(path, std::ios::binary) << wav << data;
}

std::string recordingSink(const std::string &path, bool realTime)
{
    return std::string("audioconvert ! audio/x-raw,format=F32LE ! wavenc ! filesink sync=") +
           (realTime ? "true" : "false") + " location=\"" + path + "\"";
}

Recording readRecording(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::string wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Recording recording;
    if (wav.compare(0, 4, "RIFF") != 0 || wav.compare(8, 4, "WAVE") != 0)
        return recording;
    bool floats = false;
    for (size_t at = 12; at + 8 <= wav.size();) {
        std::string id = wav.substr(at, 4);
        size_t size = get<uint32_t>(wav, at + 4);
        size_t body = at + 8;
        if (id == "fmt ") {
            // Format tag 3 is IEEE float; a data chunk is taken only after a fmt chunk with this
            // tag and 32 bits.
            floats = get<uint16_t>(wav, body) == 3 && get<uint16_t>(wav, body + 14) == 32;
            recording.channels = get<uint16_t>(wav, body + 2);
            recording.rate = int(get<uint32_t>(wav, body + 4));
        } else if (id == "data" && floats) {
            // A recording that was not ended keeps the size of its first header.
            size_t available = wav.size() - body;
            if (size == 0 || size > available)
                size = available;
            recording.samples.resize(size / sizeof(float));
            std::memcpy(recording.samples.data(), wav.data() + body,
                        recording.samples.size() * sizeof(float));
            return recording;
        }
        // Chunks are padded to an even length, so a size of 5 advances 6 bytes past the header.
        at = body + size + (size & 1);
    }
    return Recording{};
}

double levelDb(const Recording &recording, double frequency, long first, long count)
{
    double re = 0, im = 0, weights = 0;
    for (long i = 0; i < count && first + i < recording.frames(); ++i) {
        double window = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(count));
        double phase = 2 * M_PI * frequency * double(first + i) / recording.rate;
        double x = recording.at(first + i) * window;
        re += x * std::cos(phase);
        im += x * std::sin(phase);
        weights += window;
    }
    // A sine of amplitude A correlates to about A/2 times the summed weights, hence the 2; 0.1
    // gives -20 dB.
    double amplitude = weights > 0 ? 2 * std::hypot(re, im) / weights : 0;
    // The floor keeps silence, or a range with no frames, at -240 dB instead of minus infinity.
    return 20 * std::log10(std::max(amplitude, 1e-12));
}
