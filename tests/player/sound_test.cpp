// Channel volumes, the balance the daemon derives from them, and the equalizer.
#include "fixture.h"

#include "packet.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace {

class Sound : public PlayerTest
{
protected:
    void SetUp() override { startWith({tracks().wav}); }

    std::pair<int, int> volume()
    {
        // Starting at -1, which is no volume, keeps a call that writes nothing from passing as
        // silence.
        int left = -1, right = -1;
        xmms_remote_get_volume(s, &left, &right);
        return {left, right};
    }
};

TEST_F(Sound, ChannelVolumesAreKeptApartAndLimited)
{
    xmms_remote_set_volume(s, 50, 50);
    EXPECT_EQ(volume(), std::make_pair(50, 50));
    xmms_remote_set_volume(s, 0, 100);
    EXPECT_EQ(volume(), std::make_pair(0, 100));

    // The client limits what it sends; the daemon does not rely on that.
    int fd = xmms_connect_to_session(s);
    ASSERT_GE(fd, 0);
    // Left, then right: -5 lies below the range and 150 above it, sent as a bare packet so that
    // the client library cannot adjust them first.
    int32_t raw[2] = {-5, 150};
    remote_send_packet(fd, XMMS_CMD_SET_VOLUME, raw, sizeof raw);
    // The acknowledgement is awaited before closing, so the request has been dealt with by the
    // time the volume is read.
    remote_read_ack(fd);
    close(fd);
    EXPECT_EQ(volume(), std::make_pair(0, 100));
}

TEST_F(Sound, BalanceIsTheInverseOfTheClientsSplit)
{
    struct Case
    {
        // Balance is the gap between the channels as a percentage of the louder one, cut to a
        // whole number and negative when the left is louder. For 80/60 that is 20 / 80, so -25;
        // for 16/33 it is 17 / 33 = 51.5 percent, so 51. 0/0 has no louder channel to divide by
        // and counts as centred.
        int left, right, balance;
    } cases[] = {{50, 50, 0},    {0, 0, 0},   {80, 60, -25}, {16, 33, 51},
                 {100, 0, -100}, {0, 7, 100}, {99, 98, -1},  {33, 100, 67}};
    for (const Case &c : cases) {
        xmms_remote_set_volume(s, c.left, c.right);
        EXPECT_EQ(xmms_remote_get_balance(s), c.balance) << c.left << "/" << c.right;
        // Setting the main volume again keeps both channels.
        xmms_remote_set_main_volume(s, std::max(c.left, c.right));
        // The quieter channel has to come back from the rounded balance: for 16/33, 33 * (100 -
        // 51) / 100 is 16.17, whose whole part is 16 again.
        EXPECT_EQ(volume(), std::make_pair(c.left, c.right)) << c.left << "/" << c.right;
    }
    // At a main volume of 100 one step of balance is one step of volume, so nothing is lost in
    // rounding: -37 stands for 100/63 and reads back as -37.
    for (int balance : {-100, -37, -1, 0, 1, 25, 100}) {
        xmms_remote_set_volume(s, 100, 100);
        xmms_remote_set_balance(s, balance);
        EXPECT_EQ(xmms_remote_get_balance(s), balance);
    }
}

TEST_F(Sound, EqualizerValuesRoundTrip)
{
    // The values run from -16 to 13.25 in steps of 3.25. A float holds multiples of a quarter
    // exactly, so they can be compared for equality.
    for (int band = 0; band < 10; ++band)
        xmms_remote_set_eq_band(s, band, -16.0f + 3.25f * band);
    xmms_remote_set_eq_preamp(s, 7.75f);
    for (int band = 0; band < 10; ++band)
        EXPECT_EQ(xmms_remote_get_eq_band(s, band), -16.0f + 3.25f * band) << band;
    EXPECT_EQ(xmms_remote_get_eq_preamp(s), 7.75f);

    float preamp = 0;
    float *bands = nullptr;
    xmms_remote_get_eq(s, &preamp, &bands);
    ASSERT_NE(bands, nullptr);
    EXPECT_EQ(preamp, 7.75f);
    EXPECT_EQ(bands[9], -16.0f + 3.25f * 9);
    // The client library allocates the array of bands, and the caller has to free it.
    g_free(bands);

    std::array<float, 10> flat{};
    flat[2] = 1.5f;
    xmms_remote_set_eq(s, -2.0f, flat.data());
    EXPECT_EQ(xmms_remote_get_eq_preamp(s), -2.0f);
    EXPECT_EQ(xmms_remote_get_eq_band(s, 2), 1.5f);
    // Band 3 held -6.25 from the loop above, so reading 0 shows that the call replaces all the
    // bands, not just those that are not 0.
    EXPECT_EQ(xmms_remote_get_eq_band(s, 3), 0.0f);

    // Indices outside the ten bands are no band: ignored, and read as 0.
    xmms_remote_set_eq_band(s, 10, 9.0f);
    xmms_remote_set_eq_band(s, -1, 9.0f);
    EXPECT_EQ(xmms_remote_get_eq_band(s, 10), 0.0f);
    // Band 0 is read to show that index -1 did not land on a neighbouring band.
    EXPECT_EQ(xmms_remote_get_eq_band(s, 0), 0.0f);
    xmms_remote_set_eq_band(s, 0, NAN);
    // NaN equals nothing, itself included, so this passes only if the band still holds its earlier
    // 0.
    EXPECT_EQ(xmms_remote_get_eq_band(s, 0), 0.0f);
}

TEST_F(Sound, SoundSettingsChangeWhilePlaying)
{
    xmms_remote_play(s);
    xmms_remote_set_eq_band(s, 0, 12.0f);
    xmms_remote_set_eq_preamp(s, 16.0f);
    xmms_remote_set_volume(s, 30, 90);
    EXPECT_TRUE(progressing());
    EXPECT_EQ(xmms_remote_is_playing(s), 1);
    EXPECT_EQ(volume(), std::make_pair(30, 90));
}

// What is heard: a tone of 500 Hz, in band 4 (474 Hz), and one of 8 kHz beside it,
// recorded as played.
class HeardEqualizer : public PlayerTest
{
protected:
    // Both tones have an amplitude of 0.1, which is -20 dB; gains() relies on that figure.
    void SetUp() override { writeToneWav(tone, {{500, 0.1}, {8000, 0.1}}, 0, 44100); }

    // Levels of the two tones in dB against those written, away from the ends.
    std::pair<double, double> gains(const Recording &heard)
    {
        EXPECT_EQ(heard.frames(), 44100);
        // Adding 20 cancels the written level of -20 dB, so an unchanged tone gives 0 and a raised
        // one its gain.
        return {levelDb(heard, 500, 4410, 35280) + 20, levelDb(heard, 8000, 4410, 35280) + 20};
    }

    // Both paths are set after the base class has made the daemon and before SetUp runs, which
    // writes the tone to the first.
    const std::string tone = daemon.home + "/tone.wav";
    const std::string wav = daemon.home + "/heard.wav";
};

TEST_F(HeardEqualizer, IsOnFromTheStartAndCode53SwitchesIt)
{
    startRecording({tone}, wav);
    EXPECT_EQ(xmms_remote_is_eq_active(s), 1);
    xmms_remote_set_eq_band(s, 4, 12.0f);
    auto [band, beside] = gains(playToTheEnd(wav));
    // The bound is below the 12 dB set because the tone lies slightly off the band's centre, 500
    // Hz against 474.
    EXPECT_GT(band, 9.0);
    EXPECT_NEAR(beside, 0.0, 1.0);

    startRecording({tone}, wav); // with the band saved at +12
    xmms_remote_toggle_eq_active(s);
    EXPECT_EQ(xmms_remote_is_eq_active(s), 0);
    std::tie(band, beside) = gains(playToTheEnd(wav));
    // With the equalizer off the saved +12 must have no effect at all, hence a tolerance of 0.1 dB
    // where the neighbouring tone was allowed 1 dB above.
    EXPECT_NEAR(band, 0.0, 0.1);
    EXPECT_NEAR(beside, 0.0, 0.1);

    startRecording({tone}, wav);
    EXPECT_EQ(xmms_remote_is_eq_active(s), 0) << "switched off is kept";
    xmms_remote_toggle_eq_active(s);
    EXPECT_EQ(xmms_remote_is_eq_active(s), 1);
    // The band is not set again in this run: its gain comes from the saved state once the
    // equalizer is back on.
    EXPECT_GT(gains(playToTheEnd(wav)).first, 9.0);
}

TEST_F(HeardEqualizer, IsOnAfterAStateSavedWhileNoKeyCouldSwitchItOn)
{
    ASSERT_EQ(g_mkdir_with_parents((daemon.home + "/.xmms").c_str(), 0700), 0);
    // The file has to exist before the daemon starts, as it is read then. Its fifth value is band
    // 4, at +12. Its eq_active=false must not count, unlike the off state that the daemon itself
    // saved in the test above.
    writeFile(daemon.home + "/.xmms/tovel-player.state",
              "[Player]\neq_active=false\neq_bands=0;0;0;0;12;0;0;0;0;0\n");
    startRecording({tone}, wav);
    EXPECT_EQ(xmms_remote_is_eq_active(s), 1);
    EXPECT_GT(gains(playToTheEnd(wav)).first, 9.0);
}

class AudioSink : public PlayerTest
{
};

// Nothing is played here: the default sink may be a real sound card.
TEST_F(AudioSink, ADescriptionThatIsNoSinkIsRefusedWithItsReason)
{
    ASSERT_TRUE(daemon.start({tracks().wav}, {"TOVEL_AUDIO_SINK=audioconvert ! nosuchsink"}));
    // The message is polled for, since the error output may come later than the start.
    EXPECT_TRUE(eventually([&] {
        return daemon.errors().find("\"audioconvert ! nosuchsink\" is no audio sink") !=
               std::string::npos;
    })) << daemon.errors();
    // The refused sink does not end the daemon: it still answers and holds its one track.
    EXPECT_EQ(xmms_remote_get_playlist_length(s), 1);
}

TEST_F(Sound, WindowAndSkinRequestsAreRemembered)
{
    // The starting state is the main window shown and the other two hidden. Each request below
    // carries the state wanted, 0 or 1, and here reverses one of them.
    EXPECT_EQ(xmms_remote_is_main_win(s), 1);
    EXPECT_EQ(xmms_remote_is_pl_win(s), 0);
    EXPECT_EQ(xmms_remote_is_eq_win(s), 0);
    xmms_remote_main_win_toggle(s, 0);
    xmms_remote_pl_win_toggle(s, 1);
    xmms_remote_eq_win_toggle(s, 1);
    EXPECT_EQ(xmms_remote_is_main_win(s), 0);
    EXPECT_EQ(xmms_remote_is_pl_win(s), 1);
    EXPECT_EQ(xmms_remote_is_eq_win(s), 1);

    xmms_remote_set_skin(s, "Dark Glass");
    EXPECT_EQ(taken(xmms_remote_get_skin(s)), "Dark Glass");
    // Requests with nothing to show here are still acknowledged.
    EXPECT_EQ(xmms_remote_show_prefs_box(s), 1);
    EXPECT_EQ(xmms_remote_show_about_box(s), 1);
    EXPECT_EQ(xmms_remote_eject(s), 1);
    EXPECT_EQ(xmms_remote_is_running(s), 1);
}

} // namespace

namespace {

class AlsaDevice : public PlayerTest
{
protected:
    // An ALSA configuration of this test's alone: the PCM "tovelrec" takes 16-bit
    // stereo at 44.1 kHz and writes it, raw, to `raw`.
    std::string privateAlsaConfig(const std::string &raw)
    {
        const std::string path = daemon.home + "/asound.conf";
        writeFile(path, "pcm.tovelrec {\n"
                        "    type plug\n"
                        "    slave {\n"
                        "        pcm { type file; slave.pcm { type null }; file \"" +
                            raw +
                            "\"; format raw }\n"
                            "        format S16_LE; rate 44100; channels 2\n"
                            "    }\n"
                            "}\n");
        return path;
    }
};

// A sound card takes its samples at its rate; ALSA's null PCM takes them at once.
// The file plugin writes into this FIFO, which is read no faster than 44.1 kHz
// stereo 16-bit, so the device behind the PCM keeps time as a card does.
class PacedDevice
{
public:
    explicit PacedDevice(const std::string &path)
    {
        if (mkfifo(path.c_str(), 0600) == 0)
            fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd >= 0)
            reader = std::thread([this] { read(); });
    }
    ~PacedDevice() { finish(); }
    bool ready() const { return fd >= 0; }
    // Stops reading once the writer has gone (or at once if none ever came).
    std::string finish()
    {
        stop = true;
        if (reader.joinable())
            reader.join();
        if (fd >= 0)
            close(fd);
        fd = -1;
        return played;
    }

private:
    void read()
    {
        using Clock = std::chrono::steady_clock;
        const double bytesPerSecond = 44100.0 * 4;
        Clock::time_point first{};
        bool writerSeen = false;
        char chunk[4096];
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            poll(&p, 1, 20);
            ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n > 0) {
                if (!writerSeen)
                    first = Clock::now();
                writerSeen = true;
                played.append(chunk, size_t(n));
                // Not ahead of the card's own clock.
                std::this_thread::sleep_until(
                    first + std::chrono::duration_cast<Clock::duration>(
                                std::chrono::duration<double>(played.size() / bytesPerSecond)));
            } else if (n == 0 && (writerSeen || stop)) {
                return; // the writer closed, or never came
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return;
            }
        }
    }

    int fd = -1;
    std::atomic<bool> stop{false};
    std::string played;
    std::thread reader;
};

TEST_F(AlsaDevice, TheNamedDeviceGetsThePlayedSamples)
{
    const std::string raw = daemon.home + "/played.raw";
    PacedDevice card(raw);
    ASSERT_TRUE(card.ready());
    ASSERT_TRUE(daemon.start({tracks().wav}, {"TOVEL_AUDIO_SINK=", "TOVEL_ALSA_DEVICE=tovelrec",
                                              "ALSA_CONFIG_PATH=" + privateAlsaConfig(raw)}));
    ASSERT_TRUE(eventually([&] { return daemon.running(); })) << daemon.errors();
    xmms_remote_play(s);
    EXPECT_TRUE(eventually([&] { return xmms_remote_is_playing(s) == 0; }));
    EXPECT_EQ(daemon.quit(), 0) << daemon.errors();
    EXPECT_EQ(daemon.errors().find("null sink"), std::string::npos) << daemon.errors();

    // The tone, not silence: most of its second. A card plays silence where no
    // sample is due, so only the sounding frames count.
    const std::string bytes = card.finish();
    size_t sounding = 0;
    double sumOfSquares = 0;
    for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
        const int16_t left = int16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8));
        const int16_t right = int16_t(uint8_t(bytes[i + 2]) | (uint8_t(bytes[i + 3]) << 8));
        if (left == 0 && right == 0)
            continue;
        ++sounding;
        sumOfSquares += double(left) * left + double(right) * right;
    }
    EXPECT_GT(sounding, 44100u * 8 / 10) << bytes.size() << " bytes";
    const double rms = sounding ? std::sqrt(sumOfSquares / (sounding * 2)) / 32768.0 : 0.0;
    EXPECT_GT(rms, 0.01);
}

TEST_F(AlsaDevice, ADeviceThatDoesNotOpenLeavesTheNullSinkWithOneLine)
{
    ASSERT_TRUE(
        daemon.start({tracks().wav}, {"TOVEL_AUDIO_SINK=", "TOVEL_ALSA_DEVICE=nosuchpcm",
                                      "ALSA_CONFIG_PATH=" + privateAlsaConfig("/dev/null")}));
    ASSERT_TRUE(eventually([&] { return daemon.running(); })) << daemon.errors();
    xmms_remote_play(s);
    EXPECT_TRUE(progressing()) << "time passes in the null sink";
    const std::string errors = daemon.errors();
    EXPECT_NE(errors.find("tovel-player: the ALSA device \"nosuchpcm\" cannot be opened; playing "
                          "into a null sink\n"),
              std::string::npos)
        << errors;
}

} // namespace
