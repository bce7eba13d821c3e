#include <emscripten.h>

#include <cstdlib>
#include <memory>

#include "platform/storage/AssetFolder.h"

namespace sky {

namespace {

// Under Node the program is its .js file, with the art beside it as on the desktop; in a page
// the art is packed into the root of the in-memory file system, so the program stands at "/".
EM_JS(char*, skypopProgramPath, (), {
    var path = (typeof process == 'object' && process.argv && process.argv[1]) ? process.argv[1] : '/skypop.js';
    return allocateUTF8(path);
});

}  // namespace

std::filesystem::path runningProgram() {
    std::unique_ptr<char, decltype(&std::free)> path(skypopProgramPath(), &std::free);
    return path.get();
}

}  // namespace sky
