#include "platform/sdl/TextDrawing.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Fonts.h"
#include "platform/sdl/Blitter.h"

namespace sky {

namespace {

// The characters of a UTF-8 text with the bytes of each; a broken sequence is one byte that no
// font provides, so it is left out like any character nobody can draw.
std::vector<std::pair<Uint32, std::string_view>> characters(std::string_view s) {
    std::vector<std::pair<Uint32, std::string_view>> out;
    for (size_t i = 0; i < s.size();) {
        const auto lead = Uint8(s[i]);
        const size_t n = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        Uint32 cp = n == 1 ? lead : n == 2 ? lead & 0x1f : n == 3 ? lead & 0x0f : lead & 0x07;
        size_t k = 1;
        for (; n > 1 && k < n && i + k < s.size() && (Uint8(s[i + k]) >> 6) == 2; ++k) cp = (cp << 6) | (Uint8(s[i + k]) & 0x3f);
        if (n == 0 || k < n) {
            out.push_back({0xFFFFFFFFu, s.substr(i, 1)});
            i += 1;
            continue;
        }
        out.push_back({cp, s.substr(i, n)});
        i += n;
    }
    return out;
}

// Enough for every caption a screen shows; old ones go first.
constexpr size_t kTextCacheSize = 64;

}  // namespace

TextDrawing::TextDrawing(std::filesystem::path assetDir, Blitter& blitter) : assetDir_(std::move(assetDir)), blitter_(blitter) {}

TextDrawing::~TextDrawing() {
    dropTextures();
    for (Face& f : faces_) TTF_CloseFont(f.font);
}

void TextDrawing::dropTextures() {
    for (auto& t : slots_)
        if (t.texture) blitter_.release(t.texture);
    slots_.clear();
}

bool TextDrawing::openFonts() {
    if (fontTried_) return !faces_.empty();
    fontTried_ = true;
    const std::vector<std::filesystem::path> paths = fontFiles(assetDir_);
    if (paths.empty()) {
        warn("no DejaVu Sans font found (Debian package fonts-dejavu-core); text is not drawn");
        return false;
    }
    for (const std::filesystem::path& path : paths) {
        // Measured once at a large size: line height grows in proportion to the point size.
        constexpr int kProbe = 100;
        TTF_Font* font = TTF_OpenFont(path.c_str(), kProbe);
        if (!font) {
            warn("font " + path.filename().string() + " can't be opened (" + TTF_GetError() + ")");
            continue;
        }
        const float perPoint = float(TTF_FontHeight(font)) / float(kProbe);
        faces_.push_back({font, perPoint > 0 ? perPoint : 1.17f});
    }
    if (faces_.empty()) warn("no font could be opened; text is not drawn");
    return !faces_.empty();
}

// Each character goes to the first face that has it. One that none has is left out: it
// draws as nothing rather than as an empty box.
TextDrawing::Line TextDrawing::glyphs(std::string_view text) const {
    Line out;
    for (const auto& [c, bytes] : characters(text)) {
        if (c == '\n') out.push_back({nullptr, bytes});
        else if (c <= 0x10FFFF)
            for (const Face& f : faces_)
                if (TTF_GlyphIsProvided32(f.font, c)) {
                    out.push_back({&f, bytes});
                    break;
                }
    }
    return out;
}

// Calls draw(face, text) for each run of neighbouring characters that share a face.
template <class Draw> void TextDrawing::eachRun(Line::const_iterator first, Line::const_iterator last, Draw&& draw) {
    while (first != last) {
        auto end = std::find_if(first, last, [&](const Glyph& g) { return g.face != first->face; });
        std::string text;
        for (auto it = first; it != end; ++it) text += it->bytes;
        draw(*first->face, text);
        first = end;
    }
}

int TextDrawing::widthOf(Line::const_iterator first, Line::const_iterator last, int rim) {
    int total = 0;
    eachRun(first, last, [&](const Face& f, const std::string& t) {
        int w = 0;
        TTF_SizeUTF8(f.font, t.c_str(), &w, nullptr);
        total += w + 2 * rim;
    });
    return total;
}

TextDrawing::Line::const_iterator TextDrawing::trimmedEnd(const Line& l) {
    auto end = l.end();
    while (end != l.begin() && (end - 1)->bytes == " ") --end;
    return end;
}

// Lines at most wrap pixels wide (any width when wrap is 0), broken after their last blank,
// or between two characters in a word (or a script without blanks) too long for a line.
std::vector<TextDrawing::Line> TextDrawing::breakLines(const Line& all, int wrap, int rim) {
    std::vector<Line> lines(1);
    for (const Glyph& g : all) {
        if (!g.face) {
            lines.emplace_back();
            continue;
        }
        Line& line = lines.back();
        line.push_back(g);
        if (wrap <= 0 || line.size() == 1 || widthOf(line.begin(), trimmedEnd(line), rim) <= wrap) continue;
        auto blank = std::find_if(line.rbegin() + 1, line.rend(), [](const Glyph& x) { return x.bytes == " "; });
        auto cut = blank != line.rend() ? blank.base() : line.end() - 1;
        Line rest(cut, line.end());
        line.erase(cut, line.end());
        lines.push_back(std::move(rest));
    }
    return lines;
}

SDL_Surface* TextDrawing::renderRun(const Face& face, const std::string& text, SDL_Color c, int rim) {
    SDL_Surface* fill = TTF_RenderUTF8_Blended(face.font, text.c_str(), c);
    if (!fill || rim == 0) return fill;
    TTF_SetFontOutline(face.font, rim);
    SDL_Surface* outline = TTF_RenderUTF8_Blended(face.font, text.c_str(), SDL_Color{30, 30, 60, 255});
    TTF_SetFontOutline(face.font, 0);
    if (!outline) return fill;
    SDL_Rect at{rim, rim, fill->w, fill->h};
    SDL_SetSurfaceBlendMode(fill, SDL_BLENDMODE_BLEND);
    SDL_BlitSurface(fill, nullptr, outline, &at);
    SDL_FreeSurface(fill);
    return outline;
}

// Lines centred under each other, each run on the line's common baseline.
SDL_Surface* TextDrawing::renderText(const Line& all, int height, SDL_Color c, int wrap) {
    for (const Face& f : faces_) TTF_SetFontSize(f.font, std::max(1, int(std::lround(float(height) / f.lineHeightPerPoint))));
    // Light text gets a thin dark rim so it reads over a pale sky.
    const float luma = 0.299f * float(c.r) + 0.587f * float(c.g) + 0.114f * float(c.b);
    const int rim = luma < 0.6f * 255.0f ? 0 : std::max(1, height / 16);
    const std::vector<Line> lines = breakLines(all, wrap, rim);
    struct Metrics {
        int width = 0, ascent = 0, height = 0;
    };
    std::vector<Metrics> m;
    int w = 1, h = 0;
    for (const Line& l : lines) {
        Metrics lm{widthOf(l.begin(), trimmedEnd(l), rim), 0, 0};
        int descent = 0;
        for (const Glyph& g : l) {
            lm.ascent = std::max(lm.ascent, TTF_FontAscent(g.face->font) + rim);
            descent = std::max(descent, -TTF_FontDescent(g.face->font) + rim);
        }
        lm.height = std::max(height, lm.ascent + descent);
        w = std::max(w, lm.width);
        h += lm.height;
        m.push_back(lm);
    }
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, std::max(h, 1), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!out) return nullptr;
    SDL_FillRect(out, nullptr, 0);
    int top = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        int x = (w - m[i].width) / 2;
        eachRun(lines[i].begin(), trimmedEnd(lines[i]), [&](const Face& f, const std::string& t) {
            SDL_Surface* run = renderRun(f, t, c, rim);
            if (!run) return;
            // Runs side by side never overlap: copied as they are, edges kept soft.
            SDL_SetSurfaceBlendMode(run, SDL_BLENDMODE_NONE);
            SDL_Rect at{x, top + m[i].ascent - rim - TTF_FontAscent(f.font), run->w, run->h};
            SDL_BlitSurface(run, nullptr, out, &at);
            x += run->w;
            SDL_FreeSurface(run);
        });
        top += m[i].height;
    }
    return out;
}

// Wrapped at the box's width, and drawn smaller while it is still wider or taller than the box.
SDL_Surface* TextDrawing::renderInBox(const Line& all, int height, SDL_Color c, int boxW, int boxH) {
    for (;;) {
        SDL_Surface* s = renderText(all, height, c, boxW);
        if (!s || boxW <= 0 || height <= 1) return s;
        const float ratio = std::min(float(boxW) / float(s->w), boxH > 0 ? float(boxH) / float(s->h) : 1.0f);
        if (ratio >= 1) return s;
        SDL_FreeSurface(s);
        // Wrapped text shrinks in both directions at once: its area goes with the square.
        height = std::min(height - 1, int(float(height) * std::max(0.5f, std::sqrt(ratio))));
    }
}

const TextSlot* TextDrawing::text(const std::string& s, int height, int boxW, int boxH, Color color) {
    if (!openFonts()) return nullptr;
    const SDL_Color c{channel(color.r), channel(color.g), channel(color.b), 255};
    const Uint32 rgb = (Uint32(c.r) << 16) | (Uint32(c.g) << 8) | c.b;
    ++tick_;
    for (TextSlot& t : slots_)
        if (t.height == height && t.boxWidth == boxW && t.boxHeight == boxH && t.rgb == rgb && t.text == s) {
            t.lastUse = tick_;
            return &t;
        }
    const Line all = glyphs(s);
    if (all.empty()) return nullptr;
    SDL_Surface* surface = renderInBox(all, height, c, boxW, boxH);
    if (!surface) return nullptr;
    SDL_Texture* texture = blitter_.upload(surface);
    TextSlot made{s, height, boxW, boxH, rgb, texture, surface->w, surface->h, tick_};
    SDL_FreeSurface(surface);
    if (!texture) return nullptr;
    if (slots_.size() < kTextCacheSize) {
        slots_.push_back(std::move(made));
        return &slots_.back();
    }
    auto oldest = std::min_element(slots_.begin(), slots_.end(),
                                   [](const TextSlot& a, const TextSlot& b) { return a.lastUse < b.lastUse; });
    blitter_.release(oldest->texture);
    *oldest = std::move(made);
    return &*oldest;
}

}  // namespace sky
