#include "platform/web/Page.h"

#include <emscripten.h>

#include <string>
#include <utility>

namespace sky::page {

namespace {

std::function<void(std::shared_ptr<PersistentFolder>)> folderReady;
std::function<bool(double)> frameCall;
std::function<void()> hiddenCall, closedCall;
double lastFrame = 0;

// IDBFS keeps the folder; a syncfs that starts while another runs would only repeat its work,
// so a write asked for meanwhile waits and runs once after it.
EM_JS(void, mountPersistent, (const char* folder), {
    var path = UTF8ToString(folder);
    var done = function(kept) { Module['_skypopFolderReady'](kept ? 1 : 0); };
    try {
        FS.mkdirTree(path);
        FS.mount(IDBFS, {}, path);
        FS.syncfs(true, function(err) { done(!err); });
    } catch (e) {
        done(false);
    }
});

EM_JS(void, writeBackPersistent, (), {
    var state = Module['skypopSync'] || (Module['skypopSync'] = {running: false, again: false});
    if (state.running) { state.again = true; return; }
    state.running = true;
    var run = function() {
        FS.syncfs(false, function(err) {
            if (err) console.warn('Skypop: the saved game could not be written to the storage of this browser', err);
            if (state.again) { state.again = false; run(); } else { state.running = false; }
        });
    };
    try { run(); } catch (e) { state.running = false; }
});

EM_JS(void, listenToPage, (), {
    document.addEventListener('visibilitychange', function() {
        if (document.visibilityState == 'hidden') Module['_skypopPageHidden']();
    });
    window.addEventListener('pagehide', function() { Module['_skypopPageClosed'](); });
    // A page kept in the back-forward cache comes back with a game that has already quit.
    window.addEventListener('pageshow', function(e) { if (e.persisted) location.reload(); });
});

EM_JS(void, consoleLine, (const char* line, int warning), {
    var text = UTF8ToString(line);
    if (warning) console.warn(text); else console.log(text);
});

EM_JS(void, problemOnPage, (const char* text), {
    if (Module['skypopProblem']) Module['skypopProblem'](UTF8ToString(text));
});

void frame() {
    const double now = emscripten_get_now();
    const double interval = lastFrame > 0 ? (now - lastFrame) / 1000.0 : 1.0 / 60;
    lastFrame = now;
    if (!frameCall(interval)) emscripten_cancel_main_loop();
}

}  // namespace

void PersistentFolder::open(const std::filesystem::path& folder,
                            std::function<void(std::shared_ptr<PersistentFolder>)> ready) {
    folderReady = std::move(ready);
    mountPersistent(folder.c_str());
}

void PersistentFolder::writeBack() {
    if (kept_) writeBackPersistent();
}

void runFrames(std::function<bool(double interval)> call) {
    frameCall = std::move(call);
    emscripten_set_main_loop(frame, 0, false);
}

void onLifecycle(std::function<void()> hidden, std::function<void()> closed) {
    hiddenCall = std::move(hidden);
    closedCall = std::move(closed);
    listenToPage();
}

void toConsole(std::string_view line, bool warning) { consoleLine(std::string(line).c_str(), warning ? 1 : 0); }

void showProblem(std::string_view text) { problemOnPage(std::string(text).c_str()); }

}  // namespace sky::page

// Called by the page's script.
extern "C" {

EMSCRIPTEN_KEEPALIVE void skypopFolderReady(int kept) {
    if (auto ready = std::exchange(sky::page::folderReady, {})) ready(std::make_shared<sky::page::PersistentFolder>(kept != 0));
}
EMSCRIPTEN_KEEPALIVE void skypopPageHidden() {
    if (sky::page::hiddenCall) sky::page::hiddenCall();
}
EMSCRIPTEN_KEEPALIVE void skypopPageClosed() {
    if (sky::page::closedCall) sky::page::closedCall();
}
}
