#pragma once
// Sound through SDL_mixer. One-shots (pops) share a pool of channels, the oldest giving way
// when all are busy; every voice (music) keeps a channel of its own for as long as it plays.
#include <memory>
#include <vector>

#include "platform/audio/Audio.h"

struct Mix_Chunk;

namespace sky {

class Log;
class SdlContext;

class SdlAudio : public Audio {
public:
    // The sound device, or a silent one (saying why in the log) when there is none: a game
    // without sound is still a game.
    static std::unique_ptr<Audio> open(Log& log);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void load(AudioClip clip, const WavMaker& makeWav) override;
    void playOneShot(AudioClip clip, Vec3 where, float volume) override;
    int startVoice(AudioClip clip, bool loop, float volume) override;
    void setVoiceVolume(int voice, float volume) override;
    void stopVoice(int voice) override;
    bool voicePlaying(int voice) const override;
    void setPaused(bool paused) override;
    bool paused() const override { return paused_; }

    // The mixer channel a voice plays on, -1 once it is gone (tests, diagnostics).
    int voiceChannel(int voice) const;

private:
    SdlAudio(std::unique_ptr<SdlContext> context, Log& log);
    Mix_Chunk* chunk(AudioClip clip) const;
    int freeVoiceChannel();
    void layOutChannels(int voiceChannels);

    std::unique_ptr<SdlContext> context_;
    Log& log_;
    std::vector<Mix_Chunk*> chunks_;  // by clip id - 1; null until loaded
    // Channels 0..n-1 are kept for voices: the voice id owning each, 0 when free. The
    // one-shot pool follows them.
    std::vector<int> channelVoice_;
    int nextVoice_ = 1;
    bool paused_ = false;
};

}  // namespace sky
