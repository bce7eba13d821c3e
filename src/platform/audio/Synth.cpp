#include "platform/audio/Synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

// The pop has to come out bit-identical on every platform, so a * b + c must never be fused into
// one rounding step. Clang fuses by default where the CPU has FMA (phones); GCC in ISO mode doesn't.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

namespace sky {

namespace {

constexpr double kTwoPi = 6.283185307179586476925;

void checkRate(int sampleRate) {
    if (sampleRate < kMinSynthRate || sampleRate > kMaxSynthRate) {
        throw std::invalid_argument("synth: unsupported sample rate " + std::to_string(sampleRate));
    }
}

// sin(2*pi*cycles) from + and * only. Library sin() may differ in the last bit between platforms,
// and the pop has to come out byte-identical everywhere.
double sineCycles(double cycles) {
    double x = cycles - std::floor(cycles);  // [0, 1)
    if (x >= 0.5) x -= 1.0;                  // [-0.5, 0.5)
    if (x > 0.25) {
        x = 0.5 - x;                         // sin is symmetric about a quarter turn
    } else if (x < -0.25) {
        x = -0.5 - x;
    }
    const double r = kTwoPi * x;             // [-pi/2, pi/2]: Taylor to r^13 is well under 1 LSB
    const double r2 = r * r;
    double p = -1.0 / 6227020800.0;
    p = p * r2 + 1.0 / 39916800.0;
    p = p * r2 - 1.0 / 362880.0;
    p = p * r2 + 1.0 / 5040.0;
    p = p * r2 - 1.0 / 120.0;
    p = p * r2 + 1.0 / 6.0;
    p = p * r2 - 1.0;
    return -r * p;  // r - r^3/6 + r^5/120 - ...
}

// xorshift32; the seed is hashed first so nearby seeds (1, 2, 3...) don't start out correlated,
// and a zero state (which xorshift never leaves) can't happen.
class Rng {
public:
    explicit Rng(uint32_t seed) {
        uint32_t h = seed + 0x9E3779B9u;
        h = (h ^ (h >> 16)) * 0x85EBCA6Bu;
        h = (h ^ (h >> 13)) * 0xC2B2AE35u;
        h ^= h >> 16;
        state_ = h != 0 ? h : 0x6D2B79F5u;
    }
    uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // [0, 1), 24 bits: exact in a double, so no rounding differences anywhere.
    double unit() { return static_cast<double>(next() >> 8) * (1.0 / 16777216.0); }
    double bipolar() { return unit() * 2.0 - 1.0; }

private:
    uint32_t state_ = 1;
};

// Per-sample factor for an exponential decay with time constant tau seconds (first-order,
// close enough for tau much longer than one sample, and free of exp()).
double decayFactor(double tauSeconds, int sampleRate) { return 1.0 - 1.0 / (tauSeconds * sampleRate); }

// One-pole low-pass coefficient for a cutoff, again without exp(); clamped so it stays stable.
double lowpassCoeff(double cutoffHz, int sampleRate) {
    const double w = kTwoPi * cutoffHz / sampleRate;
    return std::min(1.0, w / (1.0 + w));
}

// Scales the mix so its loudest sample sits at `peak` of full scale. The caller keeps peak < 1,
// so the int16 limits are never reached.
void normalize(std::vector<double>& mix, double peak) {
    double loudest = 0.0;
    for (double v : mix) loudest = std::max(loudest, std::fabs(v));
    if (loudest <= 0.0) return;
    const double gain = peak / loudest;
    for (double& v : mix) v *= gain;
}

std::vector<int16_t> quantize(const std::vector<double>& mix) {
    std::vector<int16_t> out(mix.size());
    for (std::size_t i = 0; i < mix.size(); ++i) {
        const double scaled = std::clamp(mix[i], -1.0, 1.0) * 32767.0;
        out[i] = static_cast<int16_t>(std::lround(scaled));
    }
    return out;
}

// ---- the tune ----------------------------------------------------------------------------------

// Waltz time at 120 bpm: 8 bars of 3 beats is 12 s, long enough not to nag, short enough to stay small.
constexpr double kBeatSeconds = 0.5;
constexpr int kBeatsPerBar = 3;
constexpr int kBars = 8;
constexpr double kLoopBeats = kBeatsPerBar * kBars;

struct Note {
    double beat;    // start, in beats from the top of the loop
    double length;  // in beats
    int midi;
};

// A singable line that stays within an octave and a bit. Bar 8 ends on D over G so it leans
// back into the C that starts bar 1: the loop point sounds like a beginning, not a stop.
constexpr std::array kMelody = {
    Note{0, 1, 72},  Note{1, 1, 76},  Note{2, 1, 79},   // C: C E G
    Note{3, 2, 81},  Note{5, 1, 79},                    // Am: A - G
    Note{6, 1, 77},  Note{7, 1, 81},  Note{8, 1, 77},   // F: F A F
    Note{9, 1, 76},  Note{10, 2, 74},                   // G: E D -
    Note{12, 1, 76}, Note{13, 1, 79}, Note{14, 1, 84},  // C: E G C
    Note{15, 2, 81}, Note{17, 1, 79},                   // F: A - G
    Note{18, 1, 77}, Note{19, 1, 76}, Note{20, 1, 74},  // Dm: F E D
    Note{21, 2, 71}, Note{23, 1, 74},                   // G: B - D
};

struct Chord {
    int root;   // MIDI note the arpeggio starts on
    bool minor;
    int bass;   // MIDI note for the bass, kept above ~100 Hz so phone speakers still carry it
};

constexpr std::array<Chord, kBars> kChords = {
    Chord{60, false, 48},  // C
    Chord{57, true, 45},   // Am
    Chord{53, false, 41},  // F
    Chord{55, false, 43},  // G
    Chord{60, false, 48},  // C
    Chord{53, false, 41},  // F
    Chord{62, true, 50},   // Dm
    Chord{55, false, 43},  // G
};

struct Voice {
    double gain;
    double pan;             // -1 left .. +1 right
    double attack;          // seconds
    double decay;           // time constant of the fade while the note is held, seconds
    double release;         // seconds after the note ends
    std::array<double, 3> harmonics;  // levels of partials 1..3: a little colour, nothing buzzy
};

constexpr Voice kMelodyVoice{0.30, 0.15, 0.012, 0.9, 0.15, {1.0, 0.18, 0.05}};
constexpr Voice kBassVoice{0.30, 0.0, 0.020, 0.8, 0.20, {1.0, 0.0, 0.11}};  // triangle-ish
constexpr Voice kArpVoice{0.11, -0.35, 0.006, 0.22, 0.10, {1.0, 0.10, 0.0}};

double midiToHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Adds one note into the stereo mix. Samples past the end wrap to the start, which is exactly what
// the listener hears when the loop repeats, so tails ring on across the seam instead of being cut.
void addNote(std::vector<double>& stereo, int sampleRate, const Voice& voice, double startBeat,
             double lengthBeats, int midi) {
    const std::size_t frames = stereo.size() / 2;
    const double hz = midiToHz(midi);
    const double gate = lengthBeats * kBeatSeconds * 0.92;  // a small breath between notes
    const double total = gate + voice.release;
    const auto startFrame = static_cast<std::size_t>(std::lround(startBeat * kBeatSeconds * sampleRate));
    const auto noteFrames = static_cast<std::size_t>(std::ceil(total * sampleRate));
    // Equal-power pan keeps a voice equally loud wherever it sits.
    const double angle = (voice.pan + 1.0) * 0.25 * 3.14159265358979323846;
    const double left = voice.gain * std::cos(angle);
    const double right = voice.gain * std::sin(angle);
    const double nyquistGuard = 0.45 * sampleRate;

    for (std::size_t i = 0; i < noteFrames; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        double env = std::exp(-t / voice.decay);
        if (t < voice.attack) {
            const double a = sineCycles(0.25 * t / voice.attack);  // quarter-sine rise: no corner at the start
            env *= a * a;
        }
        if (t > gate) {
            const double r = std::max(0.0, 1.0 - (t - gate) / voice.release);
            env *= r * r;  // eases into silence rather than stopping on a slope
        }
        double wave = 0.0;
        for (std::size_t h = 0; h < voice.harmonics.size(); ++h) {
            const double partialHz = hz * static_cast<double>(h + 1);
            if (voice.harmonics[h] == 0.0 || partialHz >= nyquistGuard) continue;
            wave += voice.harmonics[h] * sineCycles(partialHz * t);
        }
        const double v = wave * env;
        const std::size_t frame = (startFrame + i) % frames;
        stereo[frame * 2] += v * left;
        stereo[frame * 2 + 1] += v * right;
    }
}

}  // namespace

double PcmBuffer::seconds() const {
    if (sampleRate <= 0 || channels <= 0) return 0.0;
    return static_cast<double>(samples.size()) / channels / sampleRate;
}

PcmBuffer makePopSound(uint32_t seed, int sampleRate) {
    checkRate(sampleRate);
    Rng rng(seed);
    // A little variety per seed: pitch of the thump +-10 %, brightness of the burst +-20 %.
    const double pitchScale = 0.9 + 0.2 * rng.unit();
    const double brightness = 0.8 + 0.4 * rng.unit();

    const auto frames = static_cast<std::size_t>(std::lround(0.2 * sampleRate));
    const auto attackFrames = static_cast<std::size_t>(std::max(1L, std::lround(0.001 * sampleRate)));
    const auto fadeFrames = static_cast<std::size_t>(std::lround(0.015 * sampleRate));

    // The burst: noise through two gentle low-passes whose cutoff falls quickly, so the "snap" is
    // only at the very start and the rest is a soft hiss. Unfiltered white noise hurts small ears.
    const double noiseDecay = decayFactor(0.022, sampleRate);
    const double brightDecay = decayFactor(0.030, sampleRate);
    const double cutoffStart = 6000.0 * brightness;
    const double cutoffEnd = 1200.0;
    // The thump: a sine that drops from about 165 Hz to 55 Hz, what makes a pop sound like rubber.
    const double thumpDecay = decayFactor(0.035, sampleRate);
    const double sweepDecay = decayFactor(0.030, sampleRate);

    std::vector<double> mix(frames);
    double noiseEnv = 1.0;
    double bright = 1.0;
    double thumpEnv = 1.0;
    double sweep = 1.0;
    double phase = 0.0;
    double lp1 = 0.0;
    double lp2 = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double cutoff = cutoffEnd + (cutoffStart - cutoffEnd) * bright;
        const double a = lowpassCoeff(std::min(cutoff, 0.45 * sampleRate), sampleRate);
        lp1 += a * (rng.bipolar() - lp1);
        lp2 += a * (lp1 - lp2);

        const double thump = sineCycles(phase) * thumpEnv;
        phase += (55.0 + 110.0 * sweep) * pitchScale / sampleRate;

        double v = lp2 * noiseEnv + 0.35 * thump;
        if (i < attackFrames) v *= static_cast<double>(i + 1) / static_cast<double>(attackFrames + 1);
        if (i + fadeFrames >= frames) v *= static_cast<double>(frames - i - 1) / static_cast<double>(fadeFrames);
        mix[i] = v;

        noiseEnv *= noiseDecay;
        bright *= brightDecay;
        thumpEnv *= thumpDecay;
        sweep *= sweepDecay;
    }
    normalize(mix, 0.7);  // -3 dBFS: the loudest thing in the game, but with headroom for the mixer

    PcmBuffer pcm;
    pcm.sampleRate = sampleRate;
    pcm.channels = 1;
    pcm.samples = quantize(mix);
    return pcm;
}

PcmBuffer makeMusicLoop(int sampleRate) {
    checkRate(sampleRate);
    const auto frames = static_cast<std::size_t>(std::lround(kLoopBeats * kBeatSeconds * sampleRate));
    std::vector<double> stereo(frames * 2, 0.0);

    for (const Note& n : kMelody) addNote(stereo, sampleRate, kMelodyVoice, n.beat, n.length, n.midi);

    for (int bar = 0; bar < kBars; ++bar) {
        const Chord& c = kChords[static_cast<std::size_t>(bar)];
        const double barBeat = static_cast<double>(bar * kBeatsPerBar);
        addNote(stereo, sampleRate, kBassVoice, barBeat, kBeatsPerBar - 0.25, c.bass);
        // Up and down the triad in eighths: root, third, fifth, octave, fifth, third.
        const int third = c.minor ? 3 : 4;
        const std::array<int, 6> steps = {0, third, 7, 12, 7, third};
        for (std::size_t k = 0; k < steps.size(); ++k) {
            addNote(stereo, sampleRate, kArpVoice, barBeat + 0.5 * static_cast<double>(k), 0.5,
                    c.root + steps[k]);
        }
    }
    normalize(stereo, 0.5);  // -6 dBFS: stays under the pops and leaves the mixer headroom

    PcmBuffer pcm;
    pcm.sampleRate = sampleRate;
    pcm.channels = 2;
    pcm.samples = quantize(stereo);
    return pcm;
}

std::vector<uint8_t> toWav(const PcmBuffer& pcm) {
    if (pcm.channels < 1 || pcm.channels > 8 || pcm.sampleRate <= 0) {
        throw std::invalid_argument("toWav: bad channel count or sample rate");
    }
    if (pcm.samples.size() % static_cast<std::size_t>(pcm.channels) != 0) {
        throw std::invalid_argument("toWav: sample count is not a whole number of frames");
    }
    const std::size_t dataBytes = pcm.samples.size() * 2;
    if (dataBytes > 0xFFFFFFFFu - 36) throw std::invalid_argument("toWav: too long for a WAV file");

    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    // WAV is little-endian whatever the machine is, so bytes are written one by one.
    const auto put16 = [&out](uint32_t v) {
        out.push_back(static_cast<uint8_t>(v & 0xFF));
        out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    };
    const auto put32 = [&put16](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    const auto tag = [&out](const char (&s)[5]) { out.insert(out.end(), s, s + 4); };

    const auto channels = static_cast<uint32_t>(pcm.channels);
    const auto rate = static_cast<uint32_t>(pcm.sampleRate);
    tag("RIFF");
    put32(static_cast<uint32_t>(36 + dataBytes));
    tag("WAVE");
    tag("fmt ");
    put32(16);                 // size of the PCM fmt chunk
    put16(1);                  // integer PCM
    put16(channels);
    put32(rate);
    put32(rate * channels * 2);  // bytes per second
    put16(channels * 2);         // bytes per frame
    put16(16);                   // bits per sample
    tag("data");
    put32(static_cast<uint32_t>(dataBytes));
    for (int16_t s : pcm.samples) put16(static_cast<uint16_t>(s));
    return out;
}

}  // namespace sky
