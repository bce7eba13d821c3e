#pragma once
// The sounds a game has made, by name, and the device that plays them: the silent one until the
// window opens a real one, which is given every clip made before it.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/Audio.h"

namespace sky {

class SoundBank {
public:
    Audio& device() { return *device_; }
    void setDevice(std::unique_ptr<Audio> device);
    // The clip of that name, made now when there is none yet.
    AudioClip add(const std::string& name, Audio::WavMaker makeWav);
    AudioClip find(const std::string& name) const;
    void playAtPoint(AudioClip clip, Vec3 where, float volume) {
        if (clip) device_->playOneShot(clip, where, volume);
    }

private:
    std::unique_ptr<Audio> device_ = std::make_unique<SilentAudio>();
    std::vector<std::pair<std::string, Audio::WavMaker>> clips_;  // clip id n is clips_[n - 1]
};

}  // namespace sky
