#include "scenes/Assets.h"

#include <stdexcept>
#include <string>

#include "platform/Engine.h"
#include "platform/audio/Synth.h"

namespace sky {

namespace {
struct SpriteDef {
    const char* name;
    float w, h, ppu;
    float maxPixelsPerDp = 0;
};

// name (file name without .svg), source size in pixels, pixels per world unit
constexpr SpriteDef kSprites[] = {
    // The sky fills the screen and more (a phone upright shows a quarter of it): at a phone's
    // 2.6 pixels per dp it was ten million pixels, a second of a slow phone's start-up, for
    // gradients and soft clouds behind everything. Three pixels for every four dp, smoothly
    // scaled, only soften the rims of its sun and clouds a little; a tablet starts 0.2 s
    // sooner than at one pixel per dp.
    {"sky", 1708, 960, 96, 0.75f},
    {"balloon_star", 100, 150, 100},     {"balloon_dots", 100, 150, 100},      {"balloon_stripes", 100, 150, 100},
    {"balloon_heart", 100, 150, 100},    {"balloon_moon", 100, 150, 100},      {"balloon_flower", 100, 150, 100},
    {"balloon_tenplus", 100, 150, 100},  {"balloon_multiplier", 100, 150, 100}, {"balloon_bomb", 100, 150, 100},
    {"digit_0", 60, 80, 180}, {"digit_1", 60, 80, 180}, {"digit_2", 60, 80, 180}, {"digit_3", 60, 80, 180},
    {"digit_4", 60, 80, 180}, {"digit_5", 60, 80, 180}, {"digit_6", 60, 80, 180}, {"digit_7", 60, 80, 180},
    {"digit_8", 60, 80, 180}, {"digit_9", 60, 80, 180},
    {"life_on", 80, 80, 200},            {"life_off", 80, 80, 200},
    {"btn_pause", 150, 150, 160},        {"btn_play", 120, 120, 120},          {"btn_replay", 120, 120, 120},
    {"btn_home", 120, 120, 120},         {"btn_share", 120, 120, 120},         {"btn_music_on", 120, 120, 160},      {"btn_music_off", 120, 120, 160},
    {"htp_level1", 460, 520, 100},       {"htp_level2", 460, 520, 100},        {"htp_challenge", 460, 520, 100},
    {"pause_panel", 420, 300, 100},      {"gameover_panel", 480, 620, 100},
    {"burst", 160, 160, 100},            {"point", 90, 60, 100},
    {"header_backdrop", 300, 120, 100},  {"arrow", 80, 120, 160},
    {"white", 8, 8, 8},
    {"cloud", 300, 160, 100},            {"title", 480, 220, 100},             {"btn_start", 200, 200, 120},
    {"tap_hint", 122, 122, 120},
    {"buddy_0", 260, 310, 110},          {"buddy_1", 260, 310, 110},           {"buddy_2", 260, 310, 110},
    {"level_easy", 240, 260, 100},       {"level_medium", 240, 260, 100},      {"level_high", 240, 260, 100},
    {"level_challenge", 240, 260, 100},
};
}  // namespace

void registerAssets(Engine& e) {
    for (const SpriteDef& d : kSprites)
        e.sprites().add({.name = d.name, .asset = std::string(d.name) + ".svg", .pixelWidth = d.w, .pixelHeight = d.h,
                         .pixelsPerUnit = d.ppu, .maxPixelsPerDp = d.maxPixelsPerDp});
    e.addClip("pop", [] { return toWav(makePopSound(1)); });
    e.addClip("music", [] { return toWav(makeMusicLoop()); });
}

Sprite sprite(Engine& e, const char* name) {
    Sprite s = e.sprites().find(name);
    // A misspelt name stops here instead of passing an empty handle on to a renderer.
    if (!s) throw std::logic_error(std::string("unknown sprite ") + name);
    return s;
}

// Going through sprite() makes an unknown name throw before its info is read.
float widthOf(Engine& e, const char* spriteName) { return e.sprites().info(sprite(e, spriteName)).widthUnits(); }

AudioClip clip(Engine& e, const char* name) {
    AudioClip c = e.findClip(name);
    if (!c) throw std::logic_error(std::string("unknown clip ") + name);
    return c;
}

}  // namespace sky
