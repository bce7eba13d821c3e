#include "platform/input/Keys.h"

namespace sky {

void Keys::keyDown(Key k) {
    // Auto-repeat of a held key is not a new press: a child leaning on Escape pauses once.
    if (down_[index(k)]) return;
    down_[index(k)] = true;
    ++presses_[index(k)];
}

void Keys::keyUp(Key k) { down_[index(k)] = false; }

bool Keys::takePress(Key k) {
    if (presses_[index(k)] == 0) return false;
    --presses_[index(k)];
    return true;
}

}  // namespace sky
