// The gain a stream's ReplayGain tags give, in the cases that take no recording
// to tell apart: which tag stands in for a missing one, the reference level, and
// peaks that do not limit as given, and tags that are no measurement.
#include "replaygain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

TEST(ReplayGainRule, TagsStandInForEachOtherAndPeaksLimitOnlyAsTheyCan)
{
    ReplayGain track, album, unlimited;
    album.mode = ReplayGainMode::Album;
    unlimited.preventClipping = false;
    ReplayGainTags albumOnly;
    albumOnly.albumGain = -4.0;
    ReplayGainTags otherReference;
    otherReference.trackGain = -4.0;
    otherReference.referenceLevel = 95.0;
    ReplayGainTags noPeak;
    noPeak.trackGain = 5.0;
    ReplayGainTags overFullScale;
    overFullScale.trackGain = 5.0;
    overFullScale.trackPeak = 1.3;
    struct Case
    {
        const char *what;
        const ReplayGain &setting;
        const ReplayGainTags &tags;
        double gain;
    } cases[] = {
        {"track mode, only an album gain", track, albumOnly, -4.0},
        {"album mode, only an album gain", album, albumOnly, -4.0},
        {"measured against 95 dB SPL", track, otherReference, -10.0},
        {"a raise without a peak", track, noPeak, 0.0},
        {"a raise without a peak, clipping allowed", unlimited, noPeak, 5.0},
        {"a peak past full scale counts as full scale", track, overFullScale, 0.0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(replayGainDb(c.setting, c.tags), c.gain) << c.what;
}

// Tags as a hostile file gives them: held to -24..+15 dB, and those that are no
// number pass over to what else the file says.
TEST(ReplayGainRule, TagsThatAreNoMeasurementNeitherBlastNorSilence)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    ReplayGain track, unlimited, preamped;
    unlimited.preventClipping = false;
    preamped.preventClipping = false;
    preamped.preampDb = 3.0;
    auto tags = [](std::optional<double> gain, std::optional<double> peak,
                   std::optional<double> albumGain = std::nullopt,
                   std::optional<double> reference = std::nullopt) {
        ReplayGainTags made;
        made.trackGain = gain;
        made.trackPeak = peak;
        made.albumGain = albumGain;
        made.referenceLevel = reference;
        return made;
    };
    struct Case
    {
        const char *what;
        const ReplayGain &setting;
        ReplayGainTags tags;
        double gain;
    } cases[] = {
        {"peak 0", track, tags(60, 0.0), 0.0},
        {"peak NaN", track, tags(60, nan), 0.0},
        {"negative peak", track, tags(60, -0.5), 0.0},
        {"infinite peak", track, tags(60, inf), 0.0},
        {"a true quiet peak still raises, up to +15 dB", track, tags(60, 0.01), 15.0},
        {"+60 dB without clipping prevention", unlimited, tags(60, std::nullopt), 15.0},
        {"the preamp counts past the range", preamped, tags(60, std::nullopt), 18.0},
        {"-1e9 dB", track, tags(-1e9, std::nullopt), -24.0},
        {"a reference level of 1e9 dB SPL", track, tags(-3, std::nullopt, std::nullopt, 1e9),
         -24.0},
        {"an infinite reference level is passed over", track,
         tags(-3, std::nullopt, std::nullopt, -inf), -3.0},
        {"a track gain of -inf: unity", track, tags(-inf, std::nullopt), 0.0},
        {"a NaN track gain: the album's", track, tags(nan, std::nullopt, -4.0), -4.0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(replayGainDb(c.setting, c.tags), c.gain) << c.what;
}

// The tags as GStreamer hands them on: what is no finite gain is reported.
TEST(ReplayGainTagReader, ReportsGainsThatAreNoNumber)
{
    gst_init(nullptr, nullptr);
    struct Case
    {
        const char *tags;
        bool usable;
    } cases[] = {
        {"taglist, replaygain-track-gain=(double)-6.5, replaygain-track-peak=(double)0", true},
        {"taglist, replaygain-track-peak=(double)nan, replaygain-album-peak=(double)-inf", true},
        {"taglist, replaygain-track-gain=(double)-inf", false},
        {"taglist, replaygain-album-gain=(double)nan", false},
        {"taglist, replaygain-reference-level=(double)inf", false},
        {"taglist, title=(string)x", true},
    };
    for (const Case &c : cases) {
        GstTagList *list = gst_tag_list_new_from_string(c.tags);
        ASSERT_NE(list, nullptr) << c.tags;
        ReplayGainTags read;
        EXPECT_EQ(readReplayGainTags(list, read), c.usable) << c.tags;
        gst_tag_list_unref(list);
    }
    GstTagList *list = gst_tag_list_new_from_string(
        "taglist, replaygain-track-gain=(double)-6.5, replaygain-album-peak=(double)0.5");
    ReplayGainTags read;
    read.trackPeak = 0.25; // from an earlier tag event of the stream
    EXPECT_TRUE(readReplayGainTags(list, read));
    gst_tag_list_unref(list);
    EXPECT_EQ(read.trackGain, -6.5);
    EXPECT_EQ(read.trackPeak, 0.25);
    EXPECT_EQ(read.albumPeak, 0.5);
    EXPECT_FALSE(read.albumGain);
}

// The peak the guard of a raised stream reads, in the formats decoders give; the
// loudest sample last, where a wrong sample width reads past or short of it.
TEST(SamplePeak, ReadsEveryFormatToItsLastSample)
{
    gst_init(nullptr, nullptr);
    auto bytesOf = [](auto... values) {
        std::vector<uint8_t> bytes;
        for (auto value : {values...}) {
            uint8_t raw[sizeof value];
            std::memcpy(raw, &value, sizeof value);
            bytes.insert(bytes.end(), raw, raw + sizeof value);
        }
        return bytes;
    };
    struct Case
    {
        GstAudioFormat format;
        std::vector<uint8_t> bytes;
        double peak;
    } cases[] = {
        {GST_AUDIO_FORMAT_S16LE, bytesOf(int16_t(100), int16_t(-200), int16_t(16384)), 0.5},
        {GST_AUDIO_FORMAT_S24_32LE, bytesOf(int32_t(1000), int32_t(-2000), int32_t(-0x200000)),
         0.25},
        {GST_AUDIO_FORMAT_S24LE, {0x10, 0, 0, 0x20, 0, 0, 0, 0, 0x40}, 0.5},
        {GST_AUDIO_FORMAT_S32LE, bytesOf(int32_t(7), int32_t(INT32_MIN)), 1.0},
        {GST_AUDIO_FORMAT_F32LE, bytesOf(0.25f, -0.5f, -1.5f), 1.5},
        {GST_AUDIO_FORMAT_F64LE, bytesOf(0.125, 0.75), 0.75},
    };
    for (const Case &c : cases) {
        GstAudioInfo info;
        gst_audio_info_set_format(&info, c.format, 44100, 1, nullptr);
        GstBuffer *buffer = gst_buffer_new_memdup(c.bytes.data(), c.bytes.size());
        EXPECT_NEAR(samplePeak(buffer, info), c.peak, 1e-4) << gst_audio_format_to_string(c.format);
        gst_buffer_unref(buffer);
    }
}

} // namespace
