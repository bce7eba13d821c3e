#pragma once
// The game's sounds are made here, in code, when the game starts: no sound files ship with it.
// Everything comes out as plain 16-bit PCM, and toWav() wraps it so the mixer can load it from memory.
#include <cstdint>
#include <vector>

namespace sky {

// Interleaved 16-bit samples: for stereo, samples holds L, R, L, R, ...
struct PcmBuffer {
    int sampleRate = 44100;
    int channels = 1;
    std::vector<int16_t> samples;

    double seconds() const;
};

// Sample rates the synth accepts; anything else throws std::invalid_argument.
inline constexpr int kMinSynthRate = 8000;
inline constexpr int kMaxSynthRate = 192000;

// A balloon pop, mono, 0.2 s: a soft-edged noise burst that dies away fast, over a low thump so it
// sounds round rather than harsh. The seed nudges pitch and brightness so pops don't all sound alike;
// the same seed always gives the same samples.
PcmBuffer makePopSound(uint32_t seed = 1, int sampleRate = 44100);

// The background tune, stereo, 12 s: a music-box melody in C major over a soft bass and arpeggio,
// peaking at -6 dBFS. Note tails wrap around the end, so it repeats without a click.
PcmBuffer makeMusicLoop(int sampleRate = 44100);

// A complete 16-bit PCM WAV file image (44-byte header plus data), ready for Mix_LoadWAV_RW.
std::vector<uint8_t> toWav(const PcmBuffer& pcm);

}  // namespace sky
