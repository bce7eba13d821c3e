#include "platform/audio/SoundBank.h"

namespace sky {

void SoundBank::setDevice(std::unique_ptr<Audio> device) {
    // A device opened while the game is held still (an ad came first) starts held too.
    device->setPaused(device_->paused());
    device_ = std::move(device);
    for (size_t i = 0; i < clips_.size(); ++i) device_->load(AudioClip{uint32_t(i + 1)}, clips_[i].second);
}

AudioClip SoundBank::add(const std::string& name, Audio::WavMaker makeWav) {
    // A name already known keeps its first maker and its id; the new maker is dropped.
    if (AudioClip c = find(name)) return c;
    clips_.emplace_back(name, std::move(makeWav));
    AudioClip clip{uint32_t(clips_.size())};
    device_->load(clip, clips_.back().second);
    return clip;
}

AudioClip SoundBank::find(const std::string& name) const {
    for (size_t i = 0; i < clips_.size(); ++i)
        if (clips_[i].first == name) return AudioClip{uint32_t(i + 1)};
    return {};
}

}  // namespace sky
