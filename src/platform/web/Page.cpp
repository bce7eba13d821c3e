#include "platform/web/Page.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "platform/render/FramePacing.h"

namespace sky::page {

namespace {

std::function<void(bool kept)> folderReady;
std::function<bool(double)> frameCall;
std::function<bool()> drewCall;
std::function<void()> hiddenCall, closedCall;
std::function<std::string(const std::string&)> queryCall;
double lastFrame = 0;

// A second of frames that showed nothing new, then the page rests. Its pace, a tenth of a
// second, is the longest step the game takes in one frame, so game time keeps up with the clock.
constexpr int kStillFramesBeforeRest = 60;
constexpr int kRestMilliseconds = 100;
int stillFrames = 0;
bool resting = false;

void wake() {
    stillFrames = 0;
    if (!resting) return;
    resting = false;
    // Pausing and resuming drops the frame the rest had asked for, so the next one comes with
    // the browser's next picture rather than up to a tenth of a second later.
    emscripten_pause_main_loop();
    emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
    emscripten_resume_main_loop();
}

EM_JS(void, listenForWaking, (), {
    ['pointerdown', 'touchstart', 'mousedown', 'keydown', 'resize', 'orientationchange', 'visibilitychange'].forEach(
        function(name) { window.addEventListener(name, function() { Module['_skypopWake'](); }, { capture: true, passive: true }); });
});

// IDBFS keeps the folder in IndexedDB, one record a file. Its own write-back (FS.syncfs) first
// reads every record back to compare, so it ends several turns of the browser's loop later: a
// page closed or reloaded meanwhile loses the write. Ours issues the changed records at once,
// in one transaction, which the browser completes even as the page goes away.
//
// Each tab reads the folder at its start and writes back whole files, so two tabs playing at
// once would undo each other's saves (the best score of one lowered by the other's older copy).
// So one tab owns the folder at a time, holding a Web Lock named after it. Another tab asks the
// page to offer a grown-up to play there instead; taken up, it asks the owner (over a
// BroadcastChannel) to hand over, and reads the folder once the owner has written it back,
// stopped its game and let the lock go. A browser without Web Locks plays as before.
EM_JS(void, mountPersistent, (const char* folder), {
    var root = UTF8ToString(folder);
    var written = Module['skypopWritten'] = {};  // path: the modification time last written
    var done = function(kept) {
        if (kept) Module['skypopWalk'](root, function(path, time) { written[path] = time; });
        Module['skypopOwned'] = kept;
        Module['_skypopFolderReady'](kept ? 1 : 0);
    };
    Module['skypopWalk'] = function(dir, visit) {
        FS.readdir(dir).forEach(function(name) {
            if (name == '.' || name == '..') return;
            var path = dir + '/' + name, stat = FS.stat(path);
            visit(path, stat.mtime.getTime());
            if (FS.isDir(stat.mode)) Module['skypopWalk'](path, visit);
        });
    };
    // Without this the browser may clear the folder, best score and all, when the phone runs
    // short of space. Refused or not there, the game plays on the same.
    if (typeof navigator == 'object' && navigator.storage && navigator.storage.persist) {
        navigator.storage.persist().catch(function() {});
    }
    var mount = function() {
        try {
            FS.mkdirTree(root);
            FS.mount(IDBFS, {}, root);
            FS.syncfs(true, function(err) { done(!err && IDBFS.dbs[root]); });
        } catch (e) {
            done(false);
        }
    };
    if (typeof navigator != 'object' || !navigator.locks || typeof BroadcastChannel != 'function') return mount();
    var name = 'skypop folder ' + root, channel = new BroadcastChannel(name);
    var asking = null, offer = null;
    var own = function(lock) {
        clearTimeout(offer);
        clearInterval(asking);
        if (Module['skypopPlayingHere']) Module['skypopPlayingHere']();
        return new Promise(function(release) {
            Module['skypopRelease'] = release;
            channel.onmessage = function(e) { if (e.data == 'take-over') Module['_skypopHandOver'](); };
            mount();
        });
    };
    // A tab just closed or reloaded may hold the lock a moment longer: the offer comes only if
    // the lock stays taken. Asked to, the request to hand over goes out again until this tab
    // holds the lock, so a tab that took it meanwhile from the one first asked hears it too.
    offer = setTimeout(function() {
        Module['skypopElsewhere'](function() {
            asking = setInterval(function() { channel.postMessage('take-over'); }, 2000);
            channel.postMessage('take-over');
        });
    }, 1500);
    navigator.locks.request(name, own).catch(function() { clearTimeout(offer); mount(); });
});

// After the game has saved and written everything back: once the browser has it, this tab
// stops (no frame, no sound, no write) and lets the folder go.
EM_JS(void, handOverPersistent, (), {
    Module['skypopOwned'] = false;
    var release = Module['skypopRelease'] || function() {};
    (Module['skypopLastWrite'] || Promise.resolve()).then(function() {
        var sdl = Module['SDL2'];
        if (sdl && sdl.audioContext && sdl.audioContext.suspend) sdl.audioContext.suspend();
        if (Module['skypopHandedOver']) Module['skypopHandedOver']();
        release();
    });
});

// The whole folder, or only `file` (a full path) when one is named.
EM_JS(void, writeBackPersistent, (const char* folder, const char* file), {
    if (!Module['skypopOwned']) return;
    var root = UTF8ToString(folder), only = UTF8ToString(file), db = IDBFS.dbs[root], written = Module['skypopWritten'];
    var warn = function(e) {
        console.warn('Skypop: the saved game could not be written to the storage of this browser', e);
        Module['skypopWritten'] = {};  // all of it again next time
    };
    try {
        var tx = db.transaction(['FILE_DATA'], 'readwrite'), store = tx.objectStore('FILE_DATA'), seen = {};
        Module['skypopLastWrite'] = new Promise(function(finished) {
            tx.oncomplete = finished;
            tx.onabort = function() { warn(tx.error); finished(); };
        });
        var visit = function(path, time) {
            seen[path] = true;
            if (written[path] === time) return;
            IDBFS.loadLocalEntry(path, function(err, entry) { if (!err) store.put(entry, path); });
            // Times count in milliseconds: a file changed within this one may change again
            // with the same time, so it goes out again next time.
            written[path] = time < Date.now() - 1 ? time : -1;
        };
        if (!only) Module['skypopWalk'](root, visit);
        else if (FS.analyzePath(only).exists) visit(only, FS.stat(only).mtime.getTime());
        Object.keys(written).forEach(function(path) {
            if (!seen[path] && (!only || path == only)) { store.delete(path); delete written[path]; }
        });
        if (tx.commit) tx.commit();
    } catch (e) {
        warn(e);
    }
});

EM_JS(void, listenToPage, (), {
    document.addEventListener('visibilitychange', function() {
        if (document.visibilityState == 'hidden') Module['_skypopPageHidden']();
    });
    window.addEventListener('pagehide', function() { Module['_skypopPageClosed'](); });
    // A page kept in the back-forward cache comes back with a game that has already quit.
    window.addEventListener('pageshow', function(e) { if (e.persisted) location.reload(); });
});

EM_JS(void, listenToQueries, (), {
    Module['skypopQuery'] = function(text) { return UTF8ToString(Module['_skypopQuery'](allocateUTF8(text))); };
});

// The picture comes back through skypopPictureSized (where to put its pixels) and
// skypopPictureDecoded. Drawn on a canvas of its own to read its pixels: the colours as the file
// has them, neither premultiplied nor converted.
EM_JS(void, decodeInPage, (int id, const unsigned char* bytes, int size), {
    var done = function(width, height, pixels) {
        var at = pixels ? Module['_skypopPictureSized'](id, width, height) : 0;
        if (at) HEAPU8.set(pixels, at);
        Module['_skypopPictureDecoded'](id, at ? 1 : 0);
    };
    try {
        var blob = new Blob([HEAPU8.slice(bytes, bytes + size)]);
        createImageBitmap(blob, {premultiplyAlpha: 'none', colorSpaceConversion: 'none'}).then(function(bitmap) {
            var w = bitmap.width, h = bitmap.height;
            var canvas = typeof OffscreenCanvas == 'function' ? new OffscreenCanvas(w, h) : document.createElement('canvas');
            canvas.width = w;
            canvas.height = h;
            var context = canvas.getContext('2d');
            context.drawImage(bitmap, 0, 0);
            if (bitmap.close) bitmap.close();
            done(w, h, context.getImageData(0, 0, w, h).data);
        }).catch(function() { done(0, 0, null); });
    } catch (e) {
        done(0, 0, null);
    }
});

// Decodes the page has not answered yet, by the number it was given.
struct PageDecode {
    Picture picture;
    PictureLoader::Decoded done;
};
std::map<int, PageDecode> pageDecodes;
int lastDecode = 0;

// The picture is read where it is in the program's memory, not copied; a view of it is made
// again when memory grows (the old one then sees nothing) or the picture moves.
EM_JS(void, putOnCanvas, (const void* pixels, int width, int height, const int* rects, int count), {
    var canvas = Module['canvas'];
    var s = Module['skypopScreen'];
    if (!s || s.canvas !== canvas || s.pixels !== pixels || s.width !== width || s.height !== height ||
        s.image.data.buffer !== HEAPU8.buffer) {
        s = Module['skypopScreen'] = {canvas: canvas, pixels: pixels, width: width, height: height,
            context: canvas.getContext('2d'),
            image: new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height)};
        count = -1;
    }
    // SDL sizes the canvas to the window's pixels whenever the window changes; ours may be fewer.
    if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        count = -1;
    }
    if (!s.context) return;
    if (count < 0) return s.context.putImageData(s.image, 0, 0);
    for (var i = 0; i < count; i++) {
        var r = (rects >> 2) + i * 4;
        s.context.putImageData(s.image, 0, 0, HEAP32[r], HEAP32[r + 1], HEAP32[r + 2], HEAP32[r + 3]);
    }
});

EM_JS(void, markFirstFrameJs, (), { performance.mark('skypop-first-frame'); });

EM_JS(void, consoleLine, (const char* line, int warning), {
    var text = UTF8ToString(line);
    if (warning) console.warn(text); else console.log(text);
});

EM_JS(void, problemOnPage, (const char* text), {
    if (Module['skypopProblem']) Module['skypopProblem'](UTF8ToString(text));
});

// The canvas's pixels per CSS pixel are the device's times Module.skypopPixelScale, which SDL
// reads (pixel_scale.js, beside this file) whenever the page's size changes; a made-up resize
// has it size the canvas again, and the game lays out and rasterises its art for the new
// screen. Never below one pixel per CSS pixel, where a desktop browser draws.
EM_JS(void, lowerPixelScale, (double factor), {
    var device = window.devicePixelRatio || 1;
    var was = Module['skypopPixelScale'] || 1;
    var scale = Math.max(1 / device, was * factor);
    if (scale >= was) return;
    Module['skypopPixelScale'] = scale;
    console.log('Skypop: drawing at ' + (device * scale).toFixed(2) + ' pixels per dp to keep up with the display');
    window.dispatchEvent(new Event('resize'));
});

bool handedOver = false;
FramePacing pacing;
bool drewBefore = false;

void frame() {
    if (handedOver) return emscripten_cancel_main_loop();
    const double now = emscripten_get_now();
    const double interval = lastFrame > 0 ? (now - lastFrame) / 1000.0 : 1.0 / 60;
    lastFrame = now;
    if (const float f = pacing.frame(interval, drewBefore); f < 1) lowerPixelScale(f);
    if (!frameCall(interval)) {
        resting = false;  // nothing left to wake
        emscripten_cancel_main_loop();
        return;
    }
    drewBefore = drewCall();
    if (drewBefore) {
        wake();
    } else if (!resting && ++stillFrames >= kStillFramesBeforeRest) {
        resting = true;
        emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, kRestMilliseconds);
    }
}

}  // namespace

void PersistentFolder::open(const std::filesystem::path& folder,
                            std::function<void(std::shared_ptr<PersistentFolder>)> ready) {
    folderReady = [folder, ready = std::move(ready)](bool kept) {
        ready(std::make_shared<PersistentFolder>(folder, kept));
    };
    mountPersistent(folder.c_str());
}

void PersistentFolder::committed(const std::filesystem::path& file) {
    if (kept_) writeBackPersistent(folder_.c_str(), file.c_str());
}

void PersistentFolder::writeBack() {
    if (kept_) writeBackPersistent(folder_.c_str(), "");
}

void runFrames(std::function<bool(double interval)> call, std::function<bool()> drew) {
    frameCall = std::move(call);
    drewCall = std::move(drew);
    listenForWaking();
    emscripten_set_main_loop(frame, 0, false);
}

void onLifecycle(std::function<void()> hidden, std::function<void()> closed) {
    hiddenCall = std::move(hidden);
    closedCall = std::move(closed);
    listenToPage();
}

void answerQueries(std::function<std::string(const std::string& query)> answer) {
    queryCall = std::move(answer);
    listenToQueries();
}

void markFirstFrame() { markFirstFrameJs(); }

void showPixels(const void* rgba, int width, int height, const int* rects, int count) {
    putOnCanvas(rgba, width, height, rects, count);
}

void decodePicture(std::vector<uint8_t> bytes, PictureLoader::Decoded done) {
    const int id = ++lastDecode;
    pageDecodes[id].done = std::move(done);
    decodeInPage(id, bytes.data(), int(bytes.size()));
}

void toConsole(std::string_view line, bool warning) { consoleLine(std::string(line).c_str(), warning ? 1 : 0); }

void showProblem(std::string_view text) { problemOnPage(std::string(text).c_str()); }

}  // namespace sky::page

// Called by the page's script.
extern "C" {

EMSCRIPTEN_KEEPALIVE void skypopFolderReady(int kept) {
    if (auto ready = std::exchange(sky::page::folderReady, {})) ready(kept != 0);
}
// Another tab asks for the folder: everything saved and written back, as when hidden, then this
// game stops for good.
EMSCRIPTEN_KEEPALIVE void skypopHandOver() {
    if (sky::page::handedOver) return;
    if (sky::page::hiddenCall) sky::page::hiddenCall();
    sky::page::handedOver = true;
    sky::page::handOverPersistent();
}
EMSCRIPTEN_KEEPALIVE void skypopPageHidden() {
    if (sky::page::hiddenCall) sky::page::hiddenCall();
}
// Takes the question's memory (allocated by the page's script); the answer stays until the next.
EMSCRIPTEN_KEEPALIVE const char* skypopQuery(char* text) {
    static std::string answer;
    answer = sky::page::queryCall ? sky::page::queryCall(text) : std::string();
    std::free(text);
    return answer.c_str();
}
EMSCRIPTEN_KEEPALIVE void skypopWake() { sky::page::wake(); }
EMSCRIPTEN_KEEPALIVE void skypopPageClosed() {
    if (sky::page::closedCall) sky::page::closedCall();
}
// Where a decoded picture's pixels go; none for a size the caps refuse (the browser may read a
// file otherwise than its header says).
EMSCRIPTEN_KEEPALIVE unsigned char* skypopPictureSized(int id, int width, int height) {
    auto it = sky::page::pageDecodes.find(id);
    const auto longSide = uint32_t(std::max(width, height)), shortSide = uint32_t(std::min(width, height));
    if (it == sky::page::pageDecodes.end() || shortSide == 0 || width < 0 || height < 0 ||
        longSide > sky::kMaxPictureLongSide || shortSide > sky::kMaxPictureShortSide)
        return nullptr;
    sky::Picture& p = it->second.picture;
    p.width = width;
    p.height = height;
    p.rgba.resize(size_t(width) * size_t(height) * 4);
    return p.rgba.data();
}
EMSCRIPTEN_KEEPALIVE void skypopPictureDecoded(int id, int decoded) {
    auto node = sky::page::pageDecodes.extract(id);
    if (node.empty()) return;
    sky::page::PageDecode& d = node.mapped();
    if (decoded) d.done(std::move(d.picture), "");
    else d.done(std::nullopt, "the browser can't decode it, or it is not the size its header says");
}
}
