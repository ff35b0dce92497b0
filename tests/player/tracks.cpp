/*
 * Makes audio files for the player tests by running GStreamer pipelines in a child process. The
 * pipelines are word lists joined from a tone source, an encoder with its muxer, and a file sink,
 * then run one after another. The whole set is built on the first request and kept for the rest of
 * the process, so tests share the files and must not change them.
 */
#include "tracks.h"

#include "daemon.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Tenths of a second of a 440 Hz tone, 44.1 kHz stereo, with the given tags (values
// quoted: taginject reads them as a GstStructure, which needs quotes around UTF-8).
std::vector<std::string> tone(int tenths, const std::string &tags)
{
    // One buffer of 4410 samples at 44100 Hz lasts 0.1 s, so the buffer count is the length in
    // tenths: 10 gives 1 s and 40 gives 4 s.
    std::vector<std::string> words = {"audiotestsrc", "num-buffers=" + std::to_string(tenths),
                                      "samplesperbuffer=4410", "!",
                                      "audio/x-raw,rate=44100,channels=2"};
    if (!tags.empty())
        words.insert(words.end(), {"!", "taginject", "tags=" + tags});
    return words;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string> &b)
{
    // `a` is already a copy, so appending to it leaves the caller's left operand alone and lets
    // several lists be chained.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Tracks make()
{
    std::string dir = makeDirectory("tracks");
    Tracks t{dir + "/first.mp3", dir + "/second.ogg", dir + "/plain tone.wav", dir + "/long.ogg",
             dir + "/tone.wma",  dir + "/tone.aac",   dir + "/broken.mp3"};
    auto sink = [](const std::string &path) {
        return std::vector<std::string>{"!", "filesink", "location=" + path};
    };
    std::vector<std::string> vorbis = {"!", "audioconvert", "!", "vorbisenc", "!", "oggmux"};
    // The && chain stops at the first pipeline that fails, and one failure blanks all the paths in
    // the result.
    bool made =
        gstLaunch(tone(10, "artist=\"Alpha\",title=\"First\"") +
                  std::vector<std::string>{"!", "lamemp3enc", "target=bitrate", "cbr=true",
                                           "bitrate=128", "!", "id3v2mux"} +
                  sink(t.mp3)) &&
        gstLaunch(tone(10, "artist=\"Бета\",title=\"Вторая\"") + vorbis + sink(t.ogg)) &&
        gstLaunch(tone(10, "") + std::vector<std::string>{"!", "wavenc"} + sink(t.wav)) &&
        gstLaunch(tone(40, "artist=\"Gamma\",title=\"Long\"") + vorbis + sink(t.longOgg)) &&
        gstLaunch(
            tone(10, "") +
            std::vector<std::string>{"!", "audioconvert", "!", "avenc_wmav2", "!", "avmux_asf"} +
            sink(t.wma)) &&
        gstLaunch(tone(10, "") +
                  std::vector<std::string>{"!", "audioconvert", "!", "avenc_aac", "!", "aacparse",
                                           "!", "audio/mpeg,stream-format=adts"} +
                  sink(t.aac));
    writeFile(t.broken, "this is not an MPEG stream\n");
    EXPECT_TRUE(made) << "gst-launch-1.0 could not make the test tracks";
    return made ? t : Tracks{};
}

} // namespace

const Tracks &tracks()
{
    // A function-local static runs make() once; a failed result is kept too and not tried again.
    static const Tracks made = make();
    return made;
}

bool gstLaunch(std::vector<std::string> pipeline)
{
    // These pointers lead into `program`, `quiet` and the words of `pipeline`, which must stay
    // alive and unchanged until the spawn returns.
    std::vector<char *> argv;
    std::string program = "gst-launch-1.0", quiet = "-q";
    argv.push_back(program.data());
    argv.push_back(quiet.data());
    for (std::string &word : pipeline)
        argv.push_back(word.data());
    // g_spawn_sync finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    gint status = -1;
    GError *error = nullptr;
    bool ran = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                            nullptr, nullptr, &status, &error);
    if (error)
        g_error_free(error);
    // A successful spawn says only that the program ran, so its exit status is checked as well,
    // and only if there was a run.
    return ran && g_spawn_check_wait_status(status, nullptr);
}
