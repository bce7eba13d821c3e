#pragma once
// The audio device interface: one-shot clips and long-lived voices (music). The engine keeps
// clips as sample buffers; a device turns them into sound, or into nothing.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/object/Math.h"

namespace sky {

struct AudioClip {
    uint32_t id = 0;  // 0: no clip
    explicit operator bool() const { return id != 0; }
    friend bool operator==(AudioClip, AudioClip) = default;
};

class Audio {
public:
    virtual ~Audio() = default;
    // Called once per clip before it is played. `makeWav` builds the WAV image; a device that
    // makes no sound never calls it, so a headless start does not synthesise music.
    using WavMaker = std::function<std::vector<uint8_t>()>;
    virtual void load(AudioClip clip, const WavMaker& makeWav) = 0;
    virtual void playOneShot(AudioClip clip, Vec3 where, float volume) = 0;
    virtual int startVoice(AudioClip clip, bool loop, float volume) = 0;  // voice id > 0
    virtual void setVoiceVolume(int voice, float volume) = 0;
    virtual void stopVoice(int voice) = 0;
    virtual bool voicePlaying(int voice) const = 0;
    // Everything holds still, silent, where it is (an ad over the game), and goes on from there
    // when let go. A voice held still still counts as playing.
    virtual void setPaused(bool paused) = 0;
    virtual bool paused() const = 0;
};

// The silent device: used headless and when no sound device opens. It remembers what it was
// asked, so tests can see what would have been heard.
class SilentAudio : public Audio {
public:
    struct OneShot {
        AudioClip clip;
        Vec3 where;
        float volume;
    };
    struct Voice {
        AudioClip clip;
        bool loop = false;
        float volume = 1;
        bool playing = false;
    };
    void load(AudioClip, const WavMaker&) override {}
    // Tests read the latest sounds; a headless run of hours must not keep every pop, so only the
    // most recent ones stay.
    void playOneShot(AudioClip clip, Vec3 where, float volume) override {
        if (oneShots.size() >= kKeptOneShots) oneShots.erase(oneShots.begin(), oneShots.begin() + kKeptOneShots / 2);
        oneShots.push_back({clip, where, volume});
    }
    int startVoice(AudioClip clip, bool loop, float volume) override {
        voices.push_back({clip, loop, volume, true});
        return int(voices.size());
    }
    void setVoiceVolume(int voice, float volume) override { voices.at(size_t(voice - 1)).volume = volume; }
    void stopVoice(int voice) override { voices.at(size_t(voice - 1)).playing = false; }
    bool voicePlaying(int voice) const override { return voices.at(size_t(voice - 1)).playing; }
    void setPaused(bool p) override { paused_ = p; }
    bool paused() const override { return paused_; }

    static constexpr std::size_t kKeptOneShots = 1024;
    std::vector<OneShot> oneShots;
    std::vector<Voice> voices;

private:
    bool paused_ = false;
};

}  // namespace sky
