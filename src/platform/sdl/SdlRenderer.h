#pragma once
// The SDL drawing backend: sprites rasterised from our SVG art at the size they are drawn,
// text in DejaVu Sans Bold, and PNG screenshots. Two kinds: one that draws into a window,
// and one that draws into a plain surface in memory (headless screenshots, tests), which
// needs no video driver at all.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/render/Canvas.h"
#include "platform/window/Window.h"

struct SDL_Window;

namespace sky {

class SpriteRegistry;

class SdlRenderer : public Canvas {
public:
    // Both throw std::runtime_error with SDL's reason when no renderer can be made. The canvas
    // has the pixels of `format` (an SDL_PIXELFORMAT_*), the desktop screen's RGB888 when 0.
    static std::unique_ptr<SdlRenderer> createSoftware(const SpriteRegistry& sprites, std::filesystem::path assetDir,
                                                       int width, int height, uint32_t format = 0);
    // Accelerated (synchronised to the display when `vsync`), else SDL's software renderer, or,
    // given `showPixels` (WindowOptions), our software frames on a canvas of our own, shown
    // through it.
    static std::unique_ptr<SdlRenderer> createForWindow(SDL_Window* window, const SpriteRegistry& sprites,
                                                        std::filesystem::path assetDir, bool vsync,
                                                        ShowPixels showPixels = {});
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    void beginFrame(Color clear, float pixelsPerUnit) override;
    void drawSprite(const SpriteDraw& d) override;
    void drawText(const TextDraw& d) override;
    void endFrame() override;
    ScreenSize drawableSize() const override;

    // Rasterises every registered sprite now, so the first frames don't stutter.
    void rasteriseAll(float pixelsPerUnit);
    // How dense the screen is, for art that needs no more than so many pixels per dp.
    void setPixelsPerDp(float pixelsPerDp);
    // Writes the last presented frame; false when it can't.
    bool savePng(const std::filesystem::path& file) override;
    std::vector<uint8_t> encodePng() override;
    // Forgets every texture, so each is made again when next drawn (the graphics device was reset).
    void dropTextures();
    // Whether presenting waits for the display, so the caller needs no frame cap of its own.
    bool hasVsync() const;

    struct Impl;

private:
    explicit SdlRenderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace sky
