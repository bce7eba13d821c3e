#include "platform/web/WebSharing.h"

#include <emscripten.h>

#include <functional>
#include <string>
#include <system_error>
#include <utility>

namespace sky {

namespace {

// The picture passes through the program's in-memory file system, which the browser never
// keeps; savePicture gives it its date-time name there, which is the name the player sees.
constexpr const char* kPictures = "/pictures";

// What the browser's promise came to.
enum Outcome { Shared = 1, Cancelled = 2, NotShared = 3, WordsCopied = 4, WordsNotCopied = 5 };

// The answer of the post under way; a later post's takes its place.
std::function<void(int outcome)> answer;

// 1: the share sheet was asked, 0: the picture was downloaded. The outcome follows through
// _skypopShareAnswered once the promise settles.
EM_JS(int, offerPicture, (const char* path, const char* text), {
    var name = UTF8ToString(path).split('/').pop(), words = UTF8ToString(text);
    var file = new File([FS.readFile(UTF8ToString(path))], name, {type: 'image/png'});
    var answer = function(outcome) { Module['_skypopShareAnswered'](outcome); };
    if (navigator.share && navigator.canShare && navigator.canShare({files: [file]})) {
        // Called here, in the tap's frame: a promise's later turn no longer counts as the tap.
        try {
            navigator.share({files: [file], text: words}).then(function() { answer(1); }, function(e) {
                answer(e && e.name == 'AbortError' ? 2 : 3);
            });
        } catch (e) {
            Promise.resolve().then(function() { answer(3); });
        }
        return 1;
    }
    var url = URL.createObjectURL(file), link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    // The download reads the blob after the click returns: it is let go of a minute later.
    setTimeout(function() { URL.revokeObjectURL(url); }, 60000);
    var copied = navigator.clipboard && navigator.clipboard.writeText ? navigator.clipboard.writeText(words)
                                                                       : Promise.reject(new Error('no clipboard'));
    copied.then(function() { answer(4); }, function() { answer(5); });
    return 0;
});

}  // namespace

ShareResult WebSharing::handOver(const SharePost& post) {
    const std::filesystem::path file = savePicture(kPictures, post.png);
    const std::string name = file.filename().string();
    const std::string downloaded = "Picture downloaded as " + name;
    answer = [this, name, downloaded](int outcome) {
        switch (outcome) {
            case Shared: answerLater({true, name, "Shared."}); break;
            case Cancelled: answerLater({false, "", "Nothing was shared."}); break;
            case NotShared: answerLater({false, "", "The picture could not be shared."}); break;
            case WordsCopied: answerLater({true, name, downloaded + "; the words are copied."}); break;
            default: answerLater({true, name, downloaded + "; the words could not be copied."}); break;
        }
    };
    const bool sheet = offerPicture(file.c_str(), post.text.c_str()) == 1;
    std::error_code ec;
    std::filesystem::remove(file, ec);  // the browser holds its own copy now
    // Nothing is handed over until the grown-up chooses in the share sheet; the download is.
    if (sheet) return {false, "", "Ready to share."};
    return {true, name, downloaded + "."};
}

}  // namespace sky

// Called by the page's script when the browser's promise settles.
extern "C" EMSCRIPTEN_KEEPALIVE void skypopShareAnswered(int outcome) {
    if (auto call = std::exchange(sky::answer, {})) call(outcome);
}
