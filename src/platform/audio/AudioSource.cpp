/*
 * Plays a clip through the engine's audio device on one voice at a time, whose id is kept in
 * voice_, with 0 for none.
 */
#include "platform/audio/AudioSource.h"

#include "platform/Engine.h"

namespace sky {

void AudioSource::start() {
    if (playOnStart) play();
}

void AudioSource::onDestroy() { stop(); }

void AudioSource::play() {
    if (!clip) return;
    stop();
    voice_ = engine().audio().startVoice(clip, loop, volume_);
}

void AudioSource::stop() {
    if (voice_) engine().audio().stopVoice(voice_);
    // Forgetting the id makes a second stop, such as onDestroy after stop, do nothing.
    voice_ = 0;
}

bool AudioSource::isPlaying() const { return voice_ != 0 && engine().audio().voicePlaying(voice_); }

void AudioSource::setVolume(float v) {
    volume_ = v;
    if (voice_) engine().audio().setVoiceVolume(voice_, v);
}

}  // namespace sky
