#include "platform/sdl/SdlRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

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
    // A browser's window drawn in software: SDL's own surface for it has the window's size in
    // CSS pixels, a third of a phone's pixels each way, and lands in the corner of the canvas.
    // Our canvas in memory has the canvas's pixels instead (see canvasSize()), red first as the
    // page takes them, and only what changed goes onto the page, through showPixels.
    ShowPixels showPixels;
    std::vector<PixelRect> changed;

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

    // Our canvas: the window's pixels, up to a million of them. Frames drawn on the CPU cost by
    // the pixel, and so does the art kept for them: a phone's 2.6 million drew about 23 frames a
    // second in software and a tablet's 4 million needed 63 MB, where a million draws about 50;
    // the browser scales the canvas up to the screen smoothly, for nothing.
    ScreenSize canvasSize() const {
        int w = 0, h = 0;
        SDL_GetWindowSizeInPixels(window, &w, &h);
        constexpr double kMaxPixels = 1e6;
        if (const double pixels = double(w) * double(h); pixels > kMaxPixels) {
            const double k = std::sqrt(kMaxPixels / pixels);
            w = int(double(w) * k);
            h = int(double(h) * k);
        }
        return {std::max(1, w), std::max(1, h)};
    }

    // At a new size the canvas is made again, and with it the renderer and all made for it.
    void fitCanvas() {
        const ScreenSize size = canvasSize();
        const int w = size.width, h = size.height;
        if (target && target->w == w && target->h == h) return;
        backdrop.reset();
        texts.reset();
        sprites.reset();
        blitter.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        renderer = nullptr;
        if (target) SDL_FreeSurface(target);
        // Red first without alpha: SDL's blitters have their fast paths onto BGR888, none onto
        // ABGR8888. The page wants its alpha opaque, which show() makes it.
        target = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_BGR888);
        if (!target) throw std::runtime_error(std::string("can't make a canvas: ") + SDL_GetError());
        renderer = SDL_CreateSoftwareRenderer(target);
        if (!renderer) throw std::runtime_error(std::string("can't make a software renderer: ") + SDL_GetError());
        screenFormat = target->format->format;
        finishSetup();
    }

    void show() {
        changed.clear();
        const bool some = blitter->changedThisFrame(changed);
        const int pitch = target->pitch / 4;
        auto opaque = [&](const PixelRect& r) {
            for (int y = r.y; y < r.y + r.height; ++y) {
                uint32_t* row = static_cast<uint32_t*>(target->pixels) + std::ptrdiff_t(y) * pitch;
                for (int x = r.x; x < r.x + r.width; ++x) row[x] |= 0xFF000000u;
            }
        };
        if (some) std::for_each(changed.begin(), changed.end(), opaque);
        else opaque({0, 0, target->w, target->h});
        showPixels(target->pixels, target->w, target->h, reinterpret_cast<const int*>(changed.data()),
                   some ? int(changed.size()) : -1);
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
                                                         int height, uint32_t format) {
    auto impl = std::make_unique<Impl>(sprites, std::move(assetDir));
    // Opaque like a screen: SDL blends onto a surface without alpha on its fast path.
    impl->target = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, width), std::max(1, height), 32,
                                                  format ? format : Uint32(SDL_PIXELFORMAT_RGB888));
    if (!impl->target) throw std::runtime_error(std::string("can't make a canvas: ") + SDL_GetError());
    impl->renderer = SDL_CreateSoftwareRenderer(impl->target);
    if (!impl->renderer) throw std::runtime_error(std::string("can't make a software renderer: ") + SDL_GetError());
    impl->screenFormat = impl->target->format->format;
    impl->finishSetup();
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(std::move(impl)));
}

std::unique_ptr<SdlRenderer> SdlRenderer::createForWindow(SDL_Window* window, const SpriteRegistry& sprites,
                                                          fs::path assetDir, bool vsync, ShowPixels showPixels) {
    auto impl = std::make_unique<Impl>(sprites, std::move(assetDir));
    Uint32 flags = SDL_RENDERER_ACCELERATED | (vsync ? Uint32(SDL_RENDERER_PRESENTVSYNC) : 0u);
    const bool driverNamed = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
    impl->window = window;
    impl->renderer = SDL_CreateRenderer(window, -1, flags);
    // A browser without WebGL: SDL's own surface for the window would have its size in CSS
    // pixels and fill only a corner of a dense phone's canvas, so software draws a canvas of
    // ours (fitCanvas). WebGL on the CPU (SwiftShader) stays: there it costs the main thread
    // less than our software frames at a phone's size, if it draws fewer of them.
    if (!impl->renderer && !driverNamed && showPixels) {
        impl->showPixels = std::move(showPixels);
        impl->fitCanvas();
        return std::unique_ptr<SdlRenderer>(new SdlRenderer(std::move(impl)));
    }
    // Without a GPU driver SDL's OpenGL renderer runs on Mesa's CPU rasteriser, which blends
    // every sprite of every frame afresh on several cores; our software path keeps the still
    // backdrop and draws only what moves. Its frames then go straight to the X server rather
    // than through that same CPU rasteriser as a texture. Whoever names a driver or a present
    // path (SDL_RENDER_DRIVER, SDL_FRAMEBUFFER_ACCELERATION) gets it.
    if (impl->renderer && drawsOnTheCpu(impl->renderer) && !driverNamed) {
        SDL_DestroyRenderer(impl->renderer);
        impl->renderer = nullptr;
        if (!SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION)) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (!impl->renderer) impl->renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl->renderer) throw std::runtime_error(std::string("can't make a renderer for the window: ") + SDL_GetError());
    impl->recording = true;
    if (Uint32 format = SDL_GetWindowPixelFormat(window); format != SDL_PIXELFORMAT_UNKNOWN) impl->screenFormat = format;
    // A software renderer draws into the window's surface, whose pixels may be in another order
    // than the display's (red first on a browser's canvas).
    if (SDL_RendererInfo info{}; SDL_GetRendererInfo(impl->renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE))
        if (const SDL_Surface* surface = SDL_GetWindowSurface(window)) impl->screenFormat = surface->format->format;
    impl->finishSetup();
    return std::unique_ptr<SdlRenderer>(new SdlRenderer(std::move(impl)));
}

void SdlRenderer::beginFrame(Color clear, float pixelsPerUnit) {
    // Sprites notice the new size when they are drawn, so only the ones in use are remade.
    if (impl_->showPixels) impl_->fitCanvas();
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
    if (impl_->showPixels) impl_->show();
    if (impl_->backdrop) impl_->backdrop->endFrame();
    if (impl_->recording) impl_->replay.endFrame();
}

ScreenSize SdlRenderer::drawableSize() const {
    int w = 0, h = 0;
    if (impl_->showPixels) return impl_->canvasSize();  // ours follows before the next frame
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
