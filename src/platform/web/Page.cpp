#include "platform/web/Page.h"

#include <emscripten.h>

#include <cstdlib>
#include <string>
#include <utility>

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
EM_JS(void, mountPersistent, (const char* folder), {
    var root = UTF8ToString(folder);
    var written = Module['skypopWritten'] = {};  // path: the modification time last written
    var done = function(kept) {
        if (kept) Module['skypopWalk'](root, function(path, time) { written[path] = time; });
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
    try {
        FS.mkdirTree(root);
        FS.mount(IDBFS, {}, root);
        FS.syncfs(true, function(err) { done(!err && IDBFS.dbs[root]); });
    } catch (e) {
        done(false);
    }
});

EM_JS(void, writeBackPersistent, (const char* folder), {
    var root = UTF8ToString(folder), db = IDBFS.dbs[root], written = Module['skypopWritten'];
    var warn = function(e) {
        console.warn('Skypop: the saved game could not be written to the storage of this browser', e);
        Module['skypopWritten'] = {};  // all of it again next time
    };
    try {
        var tx = db.transaction(['FILE_DATA'], 'readwrite'), store = tx.objectStore('FILE_DATA'), seen = {};
        tx.onabort = function() { warn(tx.error); };
        Module['skypopWalk'](root, function(path, time) {
            seen[path] = true;
            if (written[path] === time) return;
            IDBFS.loadLocalEntry(path, function(err, entry) { if (!err) store.put(entry, path); });
            // Times count in milliseconds: a file changed within this one may change again
            // with the same time, so it goes out again next time.
            written[path] = time < Date.now() - 1 ? time : -1;
        });
        Object.keys(written).forEach(function(path) {
            if (!seen[path]) { store.delete(path); delete written[path]; }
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

EM_JS(void, markFirstFrameJs, (), { performance.mark('skypop-first-frame'); });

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
    if (!frameCall(interval)) {
        resting = false;  // nothing left to wake
        emscripten_cancel_main_loop();
        return;
    }
    if (drewCall()) {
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

void PersistentFolder::writeBack() {
    if (kept_) writeBackPersistent(folder_.c_str());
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

void toConsole(std::string_view line, bool warning) { consoleLine(std::string(line).c_str(), warning ? 1 : 0); }

void showProblem(std::string_view text) { problemOnPage(std::string(text).c_str()); }

}  // namespace sky::page

// Called by the page's script.
extern "C" {

EMSCRIPTEN_KEEPALIVE void skypopFolderReady(int kept) {
    if (auto ready = std::exchange(sky::page::folderReady, {})) ready(kept != 0);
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
}
