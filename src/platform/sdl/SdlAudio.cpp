#include "platform/sdl/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/log/Log.h"
#include "platform/sdl/SdlContext.h"

namespace sky {

namespace {
// A burst of pops from a child's fast fingers overlaps; more than this at once is noise anyway.
constexpr int kOneShotChannels = 16;
constexpr int kFirstVoiceChannels = 4;
constexpr int kOneShotGroup = 1;

int mixVolume(float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * float(MIX_MAX_VOLUME))); }

extern "C" void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// On a machine with no sound card ALSA's library prints eight lines on stderr while SDL looks
// for a device; the game already says it plays silently, once, in its log. SDL loads the
// library itself, so its error handler is set through the same library, opened by name (the
// same copy SDL then gets) and kept open. Without ALSA there is nothing to quiet.
void quietAlsa() {
    static const bool done = [] {
        // ALSA is Linux's; elsewhere (a browser) there is no library to open.
        if (std::string(SDL_GetPlatform()) != "Linux") return false;
        void* alsa = SDL_LoadObject("libasound.so.2");
        if (!alsa) return false;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(SDL_LoadFunction(alsa, "snd_lib_error_set_handler"))) set(ignoreAlsaMessage);
        return true;
    }();
    (void)done;
}
}  // namespace

std::unique_ptr<Audio> SdlAudio::open(Log& log) {
    auto silent = [&](const std::string& why) -> std::unique_ptr<Audio> {
        log.write("Audio: no sound device (" + why + "); playing silently");
        return std::make_unique<SilentAudio>();
    };
    quietAlsa();
    std::unique_ptr<SdlContext> context;
    try {
        context = std::make_unique<SdlContext>(SDL_INIT_AUDIO);
    } catch (const std::runtime_error& e) {
        return silent(e.what());
    }
    // 1024 frames is about 23 ms: a pop still feels immediate, and slow machines don't crackle.
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) return silent(Mix_GetError());
    return std::unique_ptr<Audio>(new SdlAudio(std::move(context), log));
}

SdlAudio::SdlAudio(std::unique_ptr<SdlContext> context, Log& log) : context_(std::move(context)), log_(log) {
    layOutChannels(kFirstVoiceChannels);
}

SdlAudio::~SdlAudio() {
    Mix_HaltChannel(-1);
    for (Mix_Chunk* c : chunks_)
        if (c) Mix_FreeChunk(c);
    Mix_CloseAudio();
}

void SdlAudio::layOutChannels(int voiceChannels) {
    const int total = voiceChannels + kOneShotChannels;
    Mix_AllocateChannels(total);
    Mix_ReserveChannels(voiceChannels);
    Mix_GroupChannels(0, voiceChannels - 1, -1);
    Mix_GroupChannels(voiceChannels, total - 1, kOneShotGroup);
    channelVoice_.resize(size_t(voiceChannels), 0);
}

Mix_Chunk* SdlAudio::chunk(AudioClip clip) const {
    return clip && clip.id <= chunks_.size() ? chunks_[clip.id - 1] : nullptr;
}

void SdlAudio::load(AudioClip clip, const WavMaker& makeWav) {
    if (!clip || !makeWav) return;
    if (chunks_.size() < clip.id) chunks_.resize(clip.id, nullptr);
    Mix_Chunk*& slot = chunks_[clip.id - 1];
    if (slot) return;
    std::vector<uint8_t> wav = makeWav();
    // The mixer converts the samples into a buffer of its own, so the image can go at once.
    SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), int(wav.size()));
    slot = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
    if (!slot) log_.write("Audio: clip " + std::to_string(clip.id) + " can't be loaded (" + Mix_GetError() + ")");
}

void SdlAudio::playOneShot(AudioClip clip, Vec3, float volume) {
    Mix_Chunk* c = chunk(clip);
    if (!c || paused_) return;  // a pop is of its moment: held still, it is simply not heard
    int channel = Mix_GroupAvailable(kOneShotGroup);
    if (channel < 0) channel = Mix_GroupOldest(kOneShotGroup);
    if (channel < 0) return;
    Mix_HaltChannel(channel);
    // Volume first, so not even the first few milliseconds play at the last pop's level.
    Mix_Volume(channel, mixVolume(volume));
    Mix_PlayChannel(channel, c, 0);
}

int SdlAudio::freeVoiceChannel() {
    for (size_t ch = 0; ch < channelVoice_.size(); ++ch)
        if (channelVoice_[ch] == 0 || !Mix_Playing(int(ch))) return int(ch);
    // Every kept channel busy: keep twice as many. The pool of one-shots moves up behind them.
    const int first = int(channelVoice_.size());
    layOutChannels(first * 2);
    return first;
}

int SdlAudio::startVoice(AudioClip clip, bool loop, float volume) {
    const int voice = nextVoice_++;
    Mix_Chunk* c = chunk(clip);
    if (!c) return voice;  // a voice that never sounds, as a missing clip would
    const int channel = freeVoiceChannel();
    Mix_HaltChannel(channel);
    Mix_Volume(channel, mixVolume(volume));
    if (Mix_PlayChannel(channel, c, loop ? -1 : 0) < 0) return voice;
    if (paused_) Mix_Pause(channel);  // starts where it is when the device is let go
    channelVoice_[size_t(channel)] = voice;
    return voice;
}

int SdlAudio::voiceChannel(int voice) const {
    if (voice <= 0) return -1;
    auto it = std::find(channelVoice_.begin(), channelVoice_.end(), voice);
    return it == channelVoice_.end() ? -1 : int(it - channelVoice_.begin());
}

void SdlAudio::setVoiceVolume(int voice, float volume) {
    if (int ch = voiceChannel(voice); ch >= 0) Mix_Volume(ch, mixVolume(volume));
}

void SdlAudio::stopVoice(int voice) {
    // A voice whose channel has since gone to another voice is already over: leave the new one be.
    int ch = voiceChannel(voice);
    if (ch < 0) return;
    Mix_HaltChannel(ch);
    channelVoice_[size_t(ch)] = 0;
}

void SdlAudio::setPaused(bool paused) {
    paused_ = paused;
    if (paused) Mix_Pause(-1);
    else Mix_Resume(-1);
}

bool SdlAudio::voicePlaying(int voice) const {
    int ch = voiceChannel(voice);
    return ch >= 0 && Mix_Playing(ch) != 0;
}

}  // namespace sky
