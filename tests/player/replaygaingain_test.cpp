// The gain a stream's ReplayGain tags give, in the cases that take no recording
// to tell apart: which tag stands in for a missing one, the reference level, and
// peaks that do not limit as given.
#include "replaygain.h"

#include <gtest/gtest.h>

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

} // namespace
