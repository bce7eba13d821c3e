#pragma once
// Captions as textures: DejaVu Sans Bold with the installed fonts behind it for characters it
// lacks, broken into lines and shrunk to fit a box, light text with a dark rim. The last
// captions drawn are kept, as scores and labels repeat from frame to frame.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object/Math.h"

namespace sky {

class Blitter;

struct TextSlot {
    std::string text;
    int height = 0, boxWidth = 0, boxHeight = 0;
    Uint32 rgb = 0;
    SDL_Texture* texture = nullptr;
    int width = 0, pixelHeight = 0;
    uint64_t lastUse = 0;
};

class TextDrawing {
public:
    TextDrawing(std::filesystem::path assetDir, Blitter& blitter);
    ~TextDrawing();
    TextDrawing(const TextDrawing&) = delete;
    TextDrawing& operator=(const TextDrawing&) = delete;

    // The caption `s` with lines `height` pixels high, fitted to a box of boxW x boxH (0: any
    // size); null when there is no font or nothing to draw.
    const TextSlot* text(const std::string& s, int height, int boxW, int boxH, Color color);
    void dropTextures();

private:
    struct Face {
        TTF_Font* font = nullptr;
        float lineHeightPerPoint = 0;
    };
    // One character of a text and the face that draws it; a line break has no face.
    struct Glyph {
        const Face* face;
        std::string_view bytes;
    };
    using Line = std::vector<Glyph>;

    bool openFonts();
    Line glyphs(std::string_view text) const;
    template <class Draw> static void eachRun(Line::const_iterator first, Line::const_iterator last, Draw&& draw);
    static int widthOf(Line::const_iterator first, Line::const_iterator last, int rim);
    static Line::const_iterator trimmedEnd(const Line& l);
    static std::vector<Line> breakLines(const Line& all, int wrap, int rim);
    static SDL_Surface* renderRun(const Face& face, const std::string& text, SDL_Color c, int rim);
    SDL_Surface* renderText(const Line& all, int height, SDL_Color c, int wrap);
    SDL_Surface* renderInBox(const Line& all, int height, SDL_Color c, int boxW, int boxH);

    std::filesystem::path assetDir_;
    Blitter& blitter_;
    std::vector<Face> faces_;  // the game's font first, then the fallbacks that are installed
    bool fontTried_ = false;
    std::vector<TextSlot> slots_;
    uint64_t tick_ = 0;
};

}  // namespace sky
