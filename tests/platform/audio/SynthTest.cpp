/*
 * Renders the pop and the music loop at several sample rates and judges them by measurement:
 * level, length, decay, zero crossings and the step at the loop's seam. The helpers at the top
 * boil a run of samples down to one number, or read fields back out of WAV bytes. A PcmBuffer goes
 * from makePopSound() or makeMusicLoop() straight to those measures, or through toWav() where
 * exact bytes are compared. The tests keep no state between them, so they can run in any order.
 */
#include "platform/audio/Synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace sky {
namespace {

// The size is taken as an int, since INT16_MIN becomes 32768, which an int16_t cannot hold. No
// samples give 0.
int peakOf(const std::vector<int16_t>& s) {
    int peak = 0;
    for (int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
    return peak;
}

std::size_t peakIndex(const std::vector<int16_t>& s) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < s.size(); ++i) {
        // The strict comparison keeps the earliest of equal peaks, which is what a test of how
        // soon the peak comes needs.
        if (std::abs(static_cast<int>(s[i])) > std::abs(static_cast<int>(s[best]))) best = i;
    }
    return best;
}

// Sum of squares over from up to but not including to; the caller keeps to within the buffer. It
// adds up in double because two full-scale squares, 2^30 each, already overflow a 32-bit int.
double energy(const std::vector<int16_t>& s, std::size_t from, std::size_t to) {
    double e = 0.0;
    for (std::size_t i = from; i < to; ++i) e += static_cast<double>(s[i]) * s[i];
    return e;
}

// A sample sitting on either limit is taken as a sign of clipping.
bool touchesInt16Limits(const std::vector<int16_t>& s) {
    return std::any_of(s.begin(), s.end(), [](int16_t v) { return v == INT16_MAX || v == INT16_MIN; });
}

// Level against a full scale of 32768: a peak of 16384 gives about -6 dB. A peak of 0 gives minus
// infinity, which fails every lower bound used here.
double dbfs(int peak) { return 20.0 * std::log10(peak / 32768.0); }

// FNV-1a: a fingerprint of the exact bytes, to compare builds on different machines.
uint32_t fingerprint(const std::vector<uint8_t>& bytes) {
    // The wrap-around of unsigned multiplication is part of the hash, so h has to stay exactly 32
    // bits wide.
    uint32_t h = 2166136261u;
    for (uint8_t b : bytes) h = (h ^ b) * 16777619u;
    return h;
}

// Built by shifting, so the result does not depend on the machine's own byte order: bytes 02 01
// read as 0x0102, which is 258. The caller makes sure both bytes exist.
uint32_t le16(const std::vector<uint8_t>& b, std::size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8;
}
uint32_t le32(const std::vector<uint8_t>& b, std::size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }
std::string tagAt(const std::vector<uint8_t>& b, std::size_t at) {
    return std::string(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 4));
}

// ---- pop ---------------------------------------------------------------------------------------

class PopAtRate : public ::testing::TestWithParam<int> {};

TEST_P(PopAtRate, IsAShortBurstThatDiesAway) {
    const int rate = GetParam();
    const PcmBuffer pop = makePopSound(1, rate);
    ASSERT_EQ(pop.sampleRate, rate);
    ASSERT_EQ(pop.channels, 1);
    EXPECT_GE(pop.seconds(), 0.15);
    EXPECT_LE(pop.seconds(), 0.25);

    const auto& s = pop.samples;
    const int peak = peakOf(s);
    // -6 dB is a peak of about 16420, half of full scale.
    EXPECT_GT(dbfs(peak), -6.0) << "a pop should be the loud thing on screen";
    EXPECT_FALSE(touchesInt16Limits(s));
    // A fiftieth of the rate is the number of samples in 20 ms, 882 at 44100 Hz and 160 at 8000
    // Hz.
    EXPECT_LT(peakIndex(s), static_cast<std::size_t>(rate / 50)) << "peak should be in the first 20 ms";

    const std::size_t quarter = s.size() / 4;
    // A thousandth of the energy is a fall of 30 dB between the first quarter and the last.
    EXPECT_LT(energy(s, s.size() - quarter, s.size()), 1e-3 * energy(s, 0, quarter));
    // It rises from near silence and comes to rest at zero; stopping mid-wave would add a click.
    EXPECT_LT(std::abs(s.front()), peak / 8);
    EXPECT_LT(std::abs(s.back()), peak / 100);
}

INSTANTIATE_TEST_SUITE_P(CommonRates, PopAtRate, ::testing::Values(8000, 22050, 44100, 48000));

TEST(PopSound, EverySeedHasANoiseBurstNotJustTheThump) {
    // The low thump alone crosses zero only a handful of times in 20 ms; the burst should crackle.
    // Seed 0 matters: a xorshift state of zero would leave the noise silent forever.
    for (uint32_t seed : {0u, 1u, 2u, 0xFFFFFFFFu}) {
        const PcmBuffer pop = makePopSound(seed);
        int crossings = 0;
        // 882 samples are 20 ms at 44100 Hz. The count starts at one because each sample is
        // compared with the one before it.
        for (std::size_t i = 1; i < 44100 / 50; ++i) {
            // Zero counts as positive, so a run of silent samples adds no crossings.
            if ((pop.samples[i - 1] < 0) != (pop.samples[i] < 0)) ++crossings;
        }
        EXPECT_GT(crossings, 40) << "seed " << seed;
    }
}

TEST(PopSound, SeedDecidesTheBytes) {
    const std::vector<uint32_t> seeds = {0u, 1u, 2u, 3u, 12345u, 0xFFFFFFFFu};
    std::vector<std::vector<uint8_t>> wavs;
    for (uint32_t seed : seeds) {
        wavs.push_back(toWav(makePopSound(seed)));
        // A second render of the same seed must match the first, which would fail if the generator
        // kept state between calls.
        EXPECT_EQ(wavs.back(), toWav(makePopSound(seed))) << "seed " << seed;
    }
    // Every pair is compared, so a seed of 0 that was swapped for one of the other listed seeds
    // would be caught as well.
    for (std::size_t a = 0; a < wavs.size(); ++a) {
        for (std::size_t b = a + 1; b < wavs.size(); ++b) {
            EXPECT_NE(wavs[a], wavs[b]) << "seeds " << seeds[a] << " and " << seeds[b];
        }
    }
}

TEST(PopSound, SameBytesOnEveryPlatform) {
    // Pinned from a reference build. If this fails after a deliberate change to the pop, update it;
    // if it fails on a new compiler or CPU with no change, the synth has stopped being portable.
    EXPECT_EQ(fingerprint(toWav(makePopSound(1))), 2179576128u);
    EXPECT_EQ(fingerprint(toWav(makePopSound(7, 22050))), 2212820050u);
}

TEST(Synth, RejectsUnsupportedSampleRates) {
    // The last two values are one step outside each bound, so a limit that is off by one shows up.
    for (int rate : {0, -44100, kMinSynthRate - 1, kMaxSynthRate + 1}) {
        EXPECT_THROW(makePopSound(1, rate), std::invalid_argument) << rate;
        EXPECT_THROW(makeMusicLoop(rate), std::invalid_argument) << rate;
    }
}

// ---- music -------------------------------------------------------------------------------------

class MusicAtRate : public ::testing::TestWithParam<int> {};

TEST_P(MusicAtRate, IsAQuietTuneOfLoopLength) {
    const int rate = GetParam();
    const PcmBuffer music = makeMusicLoop(rate);
    ASSERT_EQ(music.sampleRate, rate);
    ASSERT_TRUE(music.channels == 1 || music.channels == 2);
    ASSERT_EQ(music.samples.size() % static_cast<std::size_t>(music.channels), 0u);
    EXPECT_GE(music.seconds(), 8.0);
    EXPECT_LE(music.seconds(), 16.0);

    const int peak = peakOf(music.samples);
    // Together the bounds keep the peak between about 11630 and 20670, below the pop's minimum of
    // -6 dB only at the lower end.
    EXPECT_GT(dbfs(peak), -9.0);
    EXPECT_LT(dbfs(peak), -4.0);
    EXPECT_FALSE(touchesInt16Limits(music.samples));
}

TEST_P(MusicAtRate, PlaysAllTheWayThrough) {
    // No dead stretch anywhere in the loop (every 1.5 s holds a bar of notes).
    const PcmBuffer music = makeMusicLoop(GetParam());
    // Counted in samples over all channels, so stereo at 44100 Hz gives 132300. A remainder
    // shorter than a window is not measured.
    const auto window = static_cast<std::size_t>(1.5 * music.sampleRate * music.channels);
    for (std::size_t from = 0; from + window <= music.samples.size(); from += window) {
        const double rms = std::sqrt(energy(music.samples, from, from + window) / static_cast<double>(window));
        // -40 dB is an RMS of about 328.
        EXPECT_GT(dbfs(static_cast<int>(rms)), -40.0) << "window starting at sample " << from;
    }
}

TEST_P(MusicAtRate, RepeatsWithoutAClick) {
    // Played back to back, the step from the last frame to the first must look like any other step
    // around it. A cut-off note or a level mismatch shows up as one step far bigger than its neighbours.
    const PcmBuffer music = makeMusicLoop(GetParam());
    const auto ch = static_cast<std::size_t>(music.channels);
    const auto& s = music.samples;
    const std::size_t frames = s.size() / ch;
    // The seam check reads frames - 2, which would wrap round to a huge index on an almost empty
    // buffer.
    ASSERT_GT(frames, 4u);
    // Channels are interleaved, so frame 3 of channel 1 in stereo is sample 7. The int result lets
    // two extremes be subtracted without overflow.
    auto at = [&](std::size_t frame, std::size_t c) { return static_cast<int>(s[frame * ch + c]); };
    for (std::size_t c = 0; c < ch; ++c) {
        const int seam = std::abs(at(0, c) - at(frames - 1, c));
        const int before = std::abs(at(frames - 1, c) - at(frames - 2, c));
        const int after = std::abs(at(1, c) - at(0, c));
        // With neighbouring steps of 30 and 20 the seam may be up to 2 * 30 + 8 = 68. The added 8
        // keeps the test fair where the wave is nearly flat and both neighbours are close to zero.
        EXPECT_LE(seam, 2 * std::max(before, after) + 8) << "channel " << c;
        // A fixed ceiling of 655 as well, in case the neighbouring steps are large themselves.
        EXPECT_LT(seam, 32768 / 50) << "channel " << c;
    }
}

INSTANTIATE_TEST_SUITE_P(CommonRates, MusicAtRate, ::testing::Values(22050, 44100, 48000));

// ---- wav ---------------------------------------------------------------------------------------

struct WavCase {
    const char* name;
    PcmBuffer pcm;
};

class WavLayout : public ::testing::TestWithParam<WavCase> {};

TEST_P(WavLayout, HeaderAndSamplesParseBack) {
    const PcmBuffer& pcm = GetParam().pcm;
    const std::vector<uint8_t> wav = toWav(pcm);
    const auto dataBytes = static_cast<uint32_t>(pcm.samples.size() * 2);
    const auto ch = static_cast<uint32_t>(pcm.channels);
    const auto rate = static_cast<uint32_t>(pcm.sampleRate);

    // Has to stop the test on a mismatch, because the reads below index the bytes without a range
    // check.
    ASSERT_EQ(wav.size(), 44u + dataBytes);
    EXPECT_EQ(tagAt(wav, 0), "RIFF");
    // The RIFF size leaves out its own tag and size field, so it is 44 - 8 = 36 plus the data.
    EXPECT_EQ(le32(wav, 4), 36u + dataBytes);
    EXPECT_EQ(tagAt(wav, 8), "WAVE");
    EXPECT_EQ(tagAt(wav, 12), "fmt ");
    EXPECT_EQ(le32(wav, 16), 16u);
    EXPECT_EQ(le16(wav, 20), 1u);  // integer PCM
    EXPECT_EQ(le16(wav, 22), ch);
    EXPECT_EQ(le32(wav, 24), rate);
    // Bytes a second: 22050 Hz in stereo gives 22050 * 2 * 2 = 88200. The next field is the bytes
    // in one frame, 4 in that case.
    EXPECT_EQ(le32(wav, 28), rate * ch * 2);
    EXPECT_EQ(le16(wav, 32), ch * 2);
    EXPECT_EQ(le16(wav, 34), 16u);
    EXPECT_EQ(tagAt(wav, 36), "data");
    EXPECT_EQ(le32(wav, 40), dataBytes);
    for (std::size_t i = 0; i < pcm.samples.size(); ++i) {
        // Casting the 16 bits back to int16_t restores the sign. Among the samples, 258 would come
        // back as 513 if its two bytes were swapped.
        ASSERT_EQ(static_cast<int16_t>(le16(wav, 44 + 2 * i)), pcm.samples[i]) << "sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Buffers, WavLayout,
    ::testing::Values(WavCase{"MonoExtremes", PcmBuffer{44100, 1, {0, 1, -1, 258, -258, INT16_MAX, INT16_MIN}}},
                      WavCase{"Stereo", PcmBuffer{22050, 2, {100, -100, 32000, -32000}}},
                      WavCase{"Empty", PcmBuffer{8000, 1, {}}},
                      WavCase{"Pop", makePopSound(3, 48000)}),
    [](const ::testing::TestParamInfo<WavCase>& c) { return std::string(c.param.name); });

TEST(Wav, RejectsBuffersItCannotDescribe) {
    EXPECT_THROW(toWav(PcmBuffer{44100, 0, {}}), std::invalid_argument);
    EXPECT_THROW(toWav(PcmBuffer{0, 1, {1, 2}}), std::invalid_argument);
    // Three samples do not divide into frames of two.
    EXPECT_THROW(toWav(PcmBuffer{44100, 2, {1, 2, 3}}), std::invalid_argument) << "half a stereo frame";
}

}  // namespace
}  // namespace sky
