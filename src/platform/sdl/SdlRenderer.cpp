#include "platform/sdl/SdlRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/sdl/Backdrop.h"
#include "platform/sdl/Blitter.h"
#include "platform/sdl/FrameReplay.h"
#include "platform/sdl/SdlContext.h"
#include "platform/sdl/SpriteCache.h"
#include "platform/sdl/TextDrawing.h"

namespace sky {

namespace fs = std::filesystem;

namespace {

// No texture bigger than this: a sky for a giant window would otherwise ask for hundreds of MB.
constexpr int kMaxTextureSide = 8192;

// Whether an OpenGL renderer is one of Mesa's rasterisers that stand in for a missing GPU.
bool drawsOnTheCpu(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned kGlRenderer = 0x1F01;
    const auto* name = getString ? reinterpret_cast<const char*>(getString(kGlRenderer)) : nullptr;
    if (!name) return false;
    const std::string n = name;
    return n.find("llvmpipe") != std::string::npos || n.find("softpipe") != std::string::npos ||
           n.find("Software Rasterizer") != std::string::npos;
}

}  // namespace

struct SdlRenderer::Impl {
    SdlContext context;  // first in, last out: everything below needs the libraries
    const SpriteRegistry& registry;
    fs::path assetDir;
    SDL_Surface* target = nullptr;  // the software renderer's canvas; null for a window
    SDL_Window* window = nullptr;   // a window's software renderer draws into its surface
    SDL_Renderer* renderer = nullptr;
    Uint32 screenFormat = SDL_PIXELFORMAT_RGB888;
    bool software = false;
    bool recording = false;  // a window: its frames are kept for screenshots
    float pixelsPerUnit = 0;
    // Made once the renderer is, gone before it is.
    std::optional<Blitter> blitter;
    std::optional<SpriteCache> sprites;
    std::optional<TextDrawing> texts;
    std::optional<Backdrop> backdrop;  // software only
    FrameReplay replay;

    Impl(const SpriteRegistry& s, fs::path dir) : registry(s), assetDir(std::move(dir)) {}

    ~Impl() {
        backdrop.reset();
        texts.reset();
        sprites.reset();
        blitter.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (target) SDL_FreeSurface(target);
    }

    void finishSetup() {
        int maxTexture = kMaxTextureSide;
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(renderer, &info) == 0) {
            software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
            if (info.max_texture_width > 0) maxTexture = std::min(maxTexture, info.max_texture_width);
            if (info.max_texture_height > 0) maxTexture = std::min(maxTexture, info.max_texture_height);
        }
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        blitter.emplace(renderer, software, target, window);
        sprites.emplace(registry, assetDir, *blitter, maxTexture);
        texts.emplace(assetDir, *blitter);
        if (software) backdrop.emplace(*blitter, *sprites, screenFormat, [this](const SpriteDraw& d) { drawSprite(d); });
    }

    void dropTextures() {
        if (backdrop) backdrop->drop();
        sprites->dropTextures();
        texts->dropTextures();
    }

    void drawSprite(const SpriteDraw& d) {
        if (!d.sprite || d.color.a <= 0) return;
        const float w = std::fabs(d.width), h = std::fabs(d.height);
        if (w < 0.01f || h < 0.01f) return;
        SpriteSlot* slot = sprites->sprite(d.sprite, pixelsPerUnit);
        if (!slot) return;
        int flip = (d.width < 0 ? SDL_FLIP_HORIZONTAL : 0) | (d.height < 0 ? SDL_FLIP_VERTICAL : 0);
        SDL_Texture* texture = slot->texture;
        Color color = d.color;
        if (SDL_Texture* t = sprites->variant(*slot, d.color, flip)) {
            texture = t;
            color = {1, 1, 1, d.color.a};
            flip = SDL_FLIP_NONE;
        }
        // A turned sprite at its raster size (a tilting balloon, not a growing pop) is drawn
        // plain from its turned copy.
        if (software && flip == SDL_FLIP_NONE && std::fabs(d.angleDegrees) >= 1e-3f &&
            std::fabs(w - float(slot->width)) < 1 && std::fabs(h - float(slot->height)) < 1) {
            if (const SpriteSlot::Turned* t = sprites->turn(*slot, texture, d.angleDegrees)) {
                const float tw = float(t->width), th = float(t->height);
                blitter->copy(t->texture, SDL_FRect{d.centerX - tw * 0.5f, d.centerY - th * 0.5f, tw, th}, color, 0,
                              SDL_FLIP_NONE);
                return;
            }
        }
        blitter->copy(texture, SDL_FRect{d.centerX - w * 0.5f, d.centerY - h * 0.5f, w, h}, color, d.angleDegrees, flip);
    }

    void drawText(const TextDraw& d) {
        if (d.text.empty() || d.color.a <= 0) return;
        const int height = int(std::lround(d.height));
        if (height < 1) return;
        const TextSlot* t = texts->text(d.text, height, int(d.boxWidth), int(d.boxHeight), d.color);
        if (!t) return;
        // Drawn at the size it was rendered: text stays crisp, and its centre is where asked.
        const float w = float(t->width), h = float(t->pixelHeight);
        blitter->copy(t->texture, SDL_FRect{d.centerX - w * 0.5f, d.centerY - h * 0.5f, w, h}, Color{1, 1, 1, d.color.a},
                      0, SDL_FLIP_NONE);
    }

    // The last presented frame of a window, drawn again.
    SDL_Surface* windowFrame() {
        return replay.lastFrame(renderer, [this](const Frame& f) {
            const float savedPpu = pixelsPerUnit;
            pixelsPerUnit = f.pixelsPerUnit;
            blitter->clear(f.clear);
            for (const auto& d : f.draws) {
                if (const auto* s = std::get_if<SpriteDraw>(&d)) drawSprite(*s);
                else drawText(std::get<TextDraw>(d));
            }
            pixelsPerUnit = savedPpu;
        });
    }
};

SdlRenderer::SdlRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

SdlRenderer::~SdlRenderer() = default;

std::unique_ptr<SdlRenderer> SdlRenderer::createSoftware(const SpriteRegistry& sprites, fs::path assetDir, int width,
                                                         int height) {
    auto impl = std::make_unique<Impl>(sprites, std::move(assetDir));
    // Opaque like a screen: SDL blends onto a surface without alpha on its fast path.
    impl->target = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32, SDL_PIXELFORMAT_RGB888);
    if (!impl->target) throw std::runtime_error(std::string("can't make a canvas: ") + SDL_GetError());
    impl->renderer = SDL_CreateSoftwareRenderer(impl->target);
    if (!impl->renderer) throw std::runtime_error(std::string("can't make a software renderer: ") + SDL_GetError());
    impl->screenFormat = impl->target->format->format;
    impl->finishSetup();
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(std::move(impl)));
}

std::unique_ptr<SdlRenderer> SdlRenderer::createForWindow(SDL_Window* window, const SpriteRegistry& sprites,
                                                          fs::path assetDir, bool vsync) {
    auto impl = std::make_unique<Impl>(sprites, std::move(assetDir));
    Uint32 flags = SDL_RENDERER_ACCELERATED | (vsync ? Uint32(SDL_RENDERER_PRESENTVSYNC) : 0u);
    impl->renderer = SDL_CreateRenderer(window, -1, flags);
    // Without a GPU driver SDL's OpenGL renderer runs on Mesa's CPU rasteriser, which blends
    // every sprite of every frame afresh on several cores; our software path keeps the still
    // backdrop and draws only what moves. Its frames then go straight to the X server rather
    // than through that same CPU rasteriser as a texture. Whoever names a driver or a present
    // path (SDL_RENDER_DRIVER, SDL_FRAMEBUFFER_ACCELERATION) gets it.
    if (impl->renderer && drawsOnTheCpu(impl->renderer) && !SDL_GetHint(SDL_HINT_RENDER_DRIVER)) {
        SDL_DestroyRenderer(impl->renderer);
        impl->renderer = nullptr;
        if (!SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION)) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (!impl->renderer) impl->renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl->renderer) throw std::runtime_error(std::string("can't make a renderer for the window: ") + SDL_GetError());
    impl->recording = true;
    impl->window = window;
    if (Uint32 format = SDL_GetWindowPixelFormat(window); format != SDL_PIXELFORMAT_UNKNOWN) impl->screenFormat = format;
    impl->finishSetup();
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(std::move(impl)));
}

void SdlRenderer::beginFrame(Color clear, float pixelsPerUnit) {
    // Sprites notice the new size when they are drawn, so only the ones in use are remade.
    impl_->pixelsPerUnit = pixelsPerUnit;
    impl_->sprites->dropReleasedBitmaps();
    if (impl_->backdrop) impl_->backdrop->beginFrame(clear, pixelsPerUnit);
    else impl_->blitter->clear(clear);
    if (impl_->recording) impl_->replay.beginFrame(clear, pixelsPerUnit);
}

void SdlRenderer::drawSprite(const SpriteDraw& d) {
    if (impl_->recording) impl_->replay.add(d);
    if (impl_->backdrop) impl_->backdrop->sprite(d);
    else impl_->drawSprite(d);
}

void SdlRenderer::drawText(const TextDraw& d) {
    if (impl_->recording) impl_->replay.add(d);
    if (impl_->backdrop) impl_->backdrop->endRun();
    impl_->drawText(d);
}

void SdlRenderer::endFrame() {
    if (impl_->backdrop) impl_->backdrop->startDrawing();
    impl_->blitter->flush();
    SDL_RenderPresent(impl_->renderer);
    if (impl_->backdrop) impl_->backdrop->endFrame();
    if (impl_->recording) impl_->replay.endFrame();
}

ScreenSize SdlRenderer::drawableSize() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(impl_->renderer, &w, &h);
    return {w, h};
}

void SdlRenderer::rasteriseAll(float pixelsPerUnit) {
    impl_->pixelsPerUnit = pixelsPerUnit;
    impl_->sprites->warmUp(pixelsPerUnit);
}

void SdlRenderer::setPixelsPerDp(float pixelsPerDp) { impl_->sprites->setPixelsPerDp(pixelsPerDp); }

bool SdlRenderer::savePng(const fs::path& file) {
    if (impl_->target) return writePng(impl_->target, file);
    SDL_Surface* shot = impl_->windowFrame();
    const bool ok = shot && writePng(shot, file);
    SDL_FreeSurface(shot);
    return ok;
}

std::vector<uint8_t> SdlRenderer::encodePng() {
    if (impl_->target) return sky::encodePng(impl_->target);
    SDL_Surface* shot = impl_->windowFrame();
    std::vector<uint8_t> bytes = shot ? sky::encodePng(shot) : std::vector<uint8_t>{};
    SDL_FreeSurface(shot);
    return bytes;
}

void SdlRenderer::dropTextures() { impl_->dropTextures(); }

bool SdlRenderer::hasVsync() const {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(impl_->renderer, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
}

}  // namespace sky
