#pragma once
// A sound source on an object: clip, loop, volume and play state (the play scene's music).
#include "platform/audio/Audio.h"
#include "platform/object/Component.h"

namespace sky {

class AudioSource final : public ComponentOf<AudioSource> {
public:
    AudioClip clip;
    bool loop = false;
    bool playOnStart = false;

    void start() override;
    void onDestroy() override;
    void play();
    void stop();
    bool isPlaying() const;
    float volume() const { return volume_; }
    void setVolume(float v);

    // A copy is a new source: it does not share the original's voice.
    AudioSource() = default;
    AudioSource(const AudioSource& o) : ComponentOf(o), clip(o.clip), loop(o.loop), playOnStart(o.playOnStart), volume_(o.volume_) {}

private:
    float volume_ = 1;
    int voice_ = 0;
};

}  // namespace sky
