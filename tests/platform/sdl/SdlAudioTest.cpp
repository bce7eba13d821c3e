// Sound through SDL_mixer on SDL's dummy driver (it mixes, it just plays to nowhere): voices
// keep their channels, one-shots never take them, and a missing device means silence.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/audio/SoundBank.h"
#include "platform/audio/Synth.h"
#include "platform/log/Log.h"
#include "platform/sdl/SdlAudio.h"
#include "support/KeptLines.h"

namespace sky {
namespace {

// Each test gets a device freshly opened on the dummy driver, with one clip loaded under kTone,
// and drives it through SdlAudio while asking SDL_mixer directly what a channel is doing. If
// opening yields some other Audio, the cast gives null and the test is skipped with the last
// logged line as the reason.
class SdlAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before open, because SDL reads the hint when it starts its audio.
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
        device = SdlAudio::open(log);
        audio = dynamic_cast<SdlAudio*>(device.get());
        if (!audio) GTEST_SKIP() << "no dummy audio driver: " << (kept.lines().empty() ? "" : kept.lines().back());
        // A second of tone is plenty: the test looks at channels, not at the sound.
        audio->load(kTone, [] {
            // 44100 mono samples at 44100 Hz make exactly one second.
            PcmBuffer pcm{44100, 1, std::vector<int16_t>(44100, 1000)};
            return toWav(pcm);
        });
    }
    void TearDown() override {
        // The device goes while log, which it was opened with, is still alive.
        device.reset();
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    }

    static constexpr AudioClip kTone{1};
    Log log;
    test::KeptLines kept{log};
    std::unique_ptr<Audio> device;
    SdlAudio* audio = nullptr;
};

TEST_F(SdlAudioTest, VoiceKeepsItsChannelUntilStopped) {
    int music = audio->startVoice(kTone, true, 0.5f);
    ASSERT_GT(music, 0);
    EXPECT_TRUE(audio->voicePlaying(music));
    int ch = audio->voiceChannel(music);
    ASSERT_GE(ch, 0);
    // A volume of -1 only queries the channel. Half of SDL_mixer's 128 is 64.
    EXPECT_EQ(Mix_Volume(ch, -1), MIX_MAX_VOLUME / 2);
    audio->setVoiceVolume(music, 0);
    EXPECT_EQ(Mix_Volume(ch, -1), 0);
    // A storm of pops uses its own channels: the music goes on.
    for (int i = 0; i < 40; ++i) audio->playOneShot(kTone, {}, 1);
    // The voice was set to volume 0 above and still counts as playing: muting is not stopping.
    EXPECT_TRUE(audio->voicePlaying(music));
    EXPECT_EQ(audio->voiceChannel(music), ch);
    audio->stopVoice(music);
    EXPECT_FALSE(audio->voicePlaying(music));
}

// An ad over the game: every channel holds still where it is, a pop asked meanwhile is not
// heard, music started meanwhile waits, and all of it goes on when let go; a device opened
// while held (the sound device comes after the first picture) starts held.
TEST_F(SdlAudioTest, HeldStillEverythingWaitsAndGoesOnWhenLetGo) {
    const int music = audio->startVoice(kTone, true, 1);
    const int ch = audio->voiceChannel(music);
    // The mixer marks a channel paused with SDL's clock, which reads 0 in SDL's first millisecond.
    SDL_Delay(2);
    audio->setPaused(true);
    EXPECT_EQ(Mix_Paused(ch), 1);
    EXPECT_TRUE(audio->voicePlaying(music)) << "held, not over";
    const int busy = Mix_Playing(-1);
    audio->playOneShot(kTone, {}, 1);
    EXPECT_EQ(Mix_Playing(-1), busy) << "no pop under the ad";
    const int later = audio->startVoice(kTone, true, 1);
    EXPECT_EQ(Mix_Paused(audio->voiceChannel(later)), 1);
    audio->setPaused(false);
    EXPECT_EQ(Mix_Paused(-1), 0);
    EXPECT_TRUE(audio->voicePlaying(music));

    SoundBank bank;
    bank.device().setPaused(true);
    bank.setDevice(std::make_unique<SilentAudio>());
    EXPECT_TRUE(bank.device().paused());
}

TEST_F(SdlAudioTest, StaleVoiceIdLeavesTheNextVoiceAlone) {
    int first = audio->startVoice(kTone, true, 1);
    audio->stopVoice(first);
    int second = audio->startVoice(kTone, true, 1);
    ASSERT_NE(first, second);
    // The old id must reach nothing, even if the second voice was given the channel the first one
    // left.
    audio->stopVoice(first);
    audio->setVoiceVolume(first, 0);
    EXPECT_TRUE(audio->voicePlaying(second));
    EXPECT_EQ(Mix_Volume(audio->voiceChannel(second), -1), MIX_MAX_VOLUME);
}

TEST_F(SdlAudioTest, MoreVoicesThanKeptChannelsAllPlay) {
    std::vector<int> voices;
    // Looping keeps the early voices sounding while the later ones start, so all nine need a
    // channel at once.
    for (int i = 0; i < 9; ++i) voices.push_back(audio->startVoice(kTone, true, 1));
    std::vector<int> channels;
    for (int v : voices) {
        EXPECT_TRUE(audio->voicePlaying(v)) << v;
        channels.push_back(audio->voiceChannel(v));
    }
    // std::unique only drops neighbours that are equal, so shared channels must first be sorted
    // side by side.
    std::sort(channels.begin(), channels.end());
    EXPECT_EQ(std::unique(channels.begin(), channels.end()), channels.end());
}

TEST_F(SdlAudioTest, UnknownClipIsAVoiceThatNeverSounds) {
    int v = audio->startVoice(AudioClip{42}, true, 1);
    // An unknown clip still yields a positive id, so callers can keep and stop it like any other.
    EXPECT_GT(v, 0);
    EXPECT_FALSE(audio->voicePlaying(v));
    audio->stopVoice(v);
    audio->playOneShot(AudioClip{42}, {}, 1);
}

TEST(SdlAudioOpen, NoDeviceMeansSilenceAndOneLineSayingWhy) {
    Log log;
    test::KeptLines kept(log);
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "no-such-driver");
    std::unique_ptr<Audio> device = SdlAudio::open(log);
    // Reset before the checks, so that a failed assertion can't leave the bad driver name for
    // later tests.
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    EXPECT_NE(dynamic_cast<SilentAudio*>(device.get()), nullptr);
    // Asserted, not expected, since the lines below index the first entry.
    ASSERT_EQ(kept.lines().size(), 1u);
    EXPECT_TRUE(kept.lines()[0].starts_with("Audio: no sound device (")) << kept.lines()[0];
    EXPECT_TRUE(kept.lines()[0].ends_with("); playing silently")) << kept.lines()[0];
}

}  // namespace
}  // namespace sky
