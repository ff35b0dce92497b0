// The filter chain passes audio through untouched at neutral settings, so a flat
// or switched-off equalizer and a centred balance cost nothing, and applies the
// settings otherwise.
#include "audiochain.h"

#include <chrono>
#include <gst/base/gstbasetransform.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace {

// Runs a test tone through the replay gain stage and the chain's bin into a sink that discards it,
// while a test changes the chain's settings. The results are read back from the stages themselves,
// as a property value or as their passthrough state. Property values are read at once after a
// setting, but passthrough is polled, since it settles while data flows on the pipeline's own
// threads. Each test gets a new chain and pipeline.
class Chain : public testing::Test
{
protected:
    // Runs once before the first fixture object exists, so GStreamer is initialised by the time
    // the chain member is constructed.
    static void SetUpTestSuite() { gst_init(nullptr, nullptr); }

    // Elements settle on passthrough from the data they see, so audio flows
    // through the chain for the whole test.
    void SetUp() override
    {
        pipeline = gst_pipeline_new("test");
        GstElement *source = gst_element_factory_make("audiotestsrc", nullptr);
        GstElement *sink = gst_element_factory_make("fakesink", nullptr);
        ASSERT_TRUE(source && sink);
        g_object_set(source, "samplesperbuffer", 256, nullptr);
        // Without clock sync the sink takes buffers as fast as they come, so stages see new data
        // soon after a change.
        g_object_set(sink, "sync", FALSE, nullptr);
        GstElement *tagGain = chain.replayGainStage();
        ASSERT_NE(tagGain, nullptr);
        // The replay gain stage is not part of the chain's bin, so it is added and linked on its
        // own ahead of it. The pipeline takes over the source and sink and frees them with itself.
        gst_bin_add_many(GST_BIN(pipeline), source, tagGain, chain.bin(), sink, nullptr);
        ASSERT_TRUE(gst_element_link_many(source, tagGain, chain.bin(), sink, nullptr));
        // The change to playing may still be under way on return; only an outright failure stops
        // the test here.
        ASSERT_NE(gst_element_set_state(pipeline, GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    }
    void TearDown() override
    {
        // An element must be back in the NULL state before its last reference goes; this also
        // stops the streaming threads before the chain member is destroyed.
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
    }

    GstElement *stage(const char *name)
    {
        if (std::string(name) == "replaygain")
            return chain.replayGainStage();
        GstElement *element = gst_bin_get_by_name(GST_BIN(chain.bin()), name);
        EXPECT_NE(element, nullptr) << name;
        gst_object_unref(element); // the bin keeps it alive
        return element;
    }
    // Whether `name` comes to pass buffers through as `expected`, within a bound.
    bool settles(const char *name, bool expected)
    {
        auto *transform = GST_BASE_TRANSFORM(stage(name));
        // At most 500 waits of 10 ms, about five seconds; returns as soon as the state matches.
        for (int i = 0; i < 500; ++i) {
            if (bool(gst_base_transform_is_passthrough(transform)) == expected)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    double property(const char *name, const char *key)
    {
        GValue value = G_VALUE_INIT;
        g_object_get_property(G_OBJECT(stage(name)), key, &value);
        GValue asDouble = G_VALUE_INIT;
        // The property keeps its own numeric type in the first value; the transform to double lets
        // one helper read float and double properties alike.
        g_value_init(&asDouble, G_TYPE_DOUBLE);
        g_value_transform(&value, &asDouble);
        double result = g_value_get_double(&asDouble);
        g_value_unset(&value);
        return result;
    }

    AudioChain chain;
    GstElement *pipeline = nullptr;
    std::array<float, 10> bands{};
};

TEST_F(Chain, EqualizerPassesThroughWhenFlatOrOff)
{
    chain.setEqualizer(true, 0.0f, bands);
    EXPECT_TRUE(settles("equalizer", true));
    EXPECT_TRUE(settles("gain", true));

    bands[3] = 6.0f;
    chain.setEqualizer(true, 3.0f, bands);
    EXPECT_TRUE(settles("equalizer", false));
    EXPECT_DOUBLE_EQ(property("equalizer", "band3"), 6.0);
    EXPECT_TRUE(settles("gain", false));

    // The 3 dB and the raised band are still passed in, yet neither may have an effect.
    chain.setEqualizer(false, 3.0f, bands); // switched off: values kept by the player
    EXPECT_TRUE(settles("equalizer", true));
    EXPECT_TRUE(settles("gain", true));
}

TEST_F(Chain, ReplayGainPassesAnUntaggedStreamThrough)
{
    EXPECT_TRUE(settles("replaygain", true));
    EXPECT_DOUBLE_EQ(property("replaygain", "volume"), 1.0);
}

TEST_F(Chain, BandValuesBeyondTheElementsRangeArePlayedAtItsLimits)
{
    // The limits are not symmetric: 16 is cut to 12 and -30 to -24.
    bands[0] = 16.0f;
    bands[9] = -30.0f;
    chain.setEqualizer(true, 0.0f, bands);
    EXPECT_DOUBLE_EQ(property("equalizer", "band0"), 12.0);
    EXPECT_DOUBLE_EQ(property("equalizer", "band9"), -24.0);
}

TEST_F(Chain, ChannelVolumesBecomeGainAndPanorama)
{
    struct Case
    {
        int left, right;
        // The louder channel sets the gain and the difference relative to it sets the panorama,
        // negative to the left: 20/80 gives 0.8 and (80 - 20) / 80 = 0.75. Silence on both sides
        // has no louder channel to divide by and stays centred.
        double gain, panorama;
    } cases[] = {{100, 100, 1.0, 0.0}, {50, 50, 0.5, 0.0}, {100, 50, 1.0, -0.5},
                 {20, 80, 0.8, 0.75},  {0, 60, 0.6, 1.0},  {0, 0, 0.0, 0.0}};
    for (const Case &c : cases) {
        chain.setVolume(c.left, c.right);
        EXPECT_NEAR(property("gain", "volume"), c.gain, 1e-6) << c.left << "/" << c.right;
        EXPECT_NEAR(property("balance", "panorama"), c.panorama, 1e-6) << c.left << "/" << c.right;
    }
    chain.setVolume(100, 100);
    EXPECT_TRUE(settles("gain", true));
    EXPECT_TRUE(settles("balance", true));
    // One step of difference is already enough to take the balance stage out of passthrough.
    chain.setVolume(100, 99);
    EXPECT_TRUE(settles("balance", false));
    // Equal channels need no panning, whatever their level.
    chain.setVolume(40, 40);
    EXPECT_TRUE(settles("balance", true));

    chain.setVolume(50, 50);
    chain.setEqualizer(true, 20.0f, bands); // +20 dB: ten times
    // Volume and preamplification share the one gain stage and multiply: 0.5 * 10 = 5.
    EXPECT_NEAR(property("gain", "volume"), 5.0, 1e-6);
}

} // namespace
