#pragma once
// The page the game runs in, as the program sees it, with none of emscripten showing: the
// persistent folder, the browser's own loop, the page's life (hidden, closed) and its console.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image/PictureLoader.h"
#include "platform/storage/FileStore.h"

namespace sky::page {

// A folder kept in the browser's storage (IndexedDB) across reloads and closed tabs. Its files
// live in memory while the game runs; the settings file is written back after every save of it,
// all that changed when asked, and a write asked for as the page closes still lands. One tab
// owns the folder at a time: a second one waits, offering to play there, and starts once the
// first has written back and stopped (Page.cpp).
class PersistentFolder : public FileStore {
public:
    // Mounts `folder` and reads what the browser kept of it, then calls `ready` (from the
    // browser's loop, later; in a second tab only once it has taken the folder over). When the browser refuses storage (a private window, blocked
    // site data) the folder still works, in memory only, and kept() is false.
    static void open(const std::filesystem::path& folder,
                     std::function<void(std::shared_ptr<PersistentFolder>)> ready);

    // No WAL: its shared memory is more than the browser's file system promises.
    const char* journalMode() const override { return "DELETE"; }
    void committed(const std::filesystem::path& file) override;
    void writeBack();
    bool kept() const { return kept_; }

    PersistentFolder(std::filesystem::path folder, bool kept) : folder_(std::move(folder)), kept_(kept) {}

private:
    std::filesystem::path folder_;
    bool kept_;
};

// Calls `frame` once for every frame the browser draws, with the seconds since the previous
// one, until it returns false. Returns at once: the browser owns the loop. After a second of
// frames in which `drew` said nothing was drawn, the page rests: it asks for a frame ten times
// a second, so timers and downloads go on, until a frame draws again or a touch, a key, a turn
// of the phone or a change of the page's visibility wakes it at once. While the frames that
// draw come later than the display's pace (FramePacing), the canvas is given fewer pixels per
// CSS pixel, down to one, and the game sees a new screen.
void runFrames(std::function<bool(double interval)> frame, std::function<bool()> drew);

// `hidden` when the page is hidden (another tab, the phone locked: a phone may end such a tab
// without another word), `closed` when it is closed or navigated away from.
void onLifecycle(std::function<void()> hidden, std::function<void()> closed);

// The page's script may ask the game questions (Module.skypopQuery(text), answered at once in
// text): its tests find things on the screen this way, as headless scripts do by name.
void answerQueries(std::function<std::string(const std::string& query)> answer);

// Puts `count` rectangles (x, y, width, height, one after the other in `rects`) of a picture of
// `width` x `height` pixels, bytes red, green, blue, alpha, opaque wherever put, on the game's
// canvas in 2D; all of it when `count` is negative. The canvas takes the picture's size.
void showPixels(const void* rgba, int width, int height, const int* rects, int count);

// Marks the time the first picture reached the canvas ("skypop-first-frame" in the page's
// performance timeline).
void markFirstFrame();

// Decodes PNG or JPEG bytes with the browser's own decoder (createImageBitmap, which decodes off
// the page's main thread) and calls `done` between frames: the picture loader's decoder in the
// page, where the game has no thread of its own to decode on.
void decodePicture(std::vector<uint8_t> bytes, PictureLoader::Decoded done);

// One line to the browser's console; `warning` for what a player's parent might look for.
void toConsole(std::string_view line, bool warning = false);

// A message over the page for what stops the game.
void showProblem(std::string_view text);

}  // namespace sky::page
