#pragma once
// The keyboard as the game sees it: the window reports keys going down and up, and a
// component asks in its per-frame step whether a key was pressed. A press lasts for the frame
// it came in and is taken once, by the first component that asks, so one Escape never pauses
// a game and leaves a screen too, and a press nobody wanted does not act on a later screen.
#include <array>
#include <cstddef>

namespace sky {

enum class Key { Escape };

class Keys {
public:
    void keyDown(Key k);
    void keyUp(Key k);
    bool isDown(Key k) const { return down_[index(k)]; }
    // True once for each press of this frame.
    bool takePress(Key k);
    // Whether a press of this frame is still there to take; it stays there.
    bool hasPress(Key k) const { return presses_[index(k)] > 0; }
    // The engine calls this when a frame ends: presses nobody took are dropped.
    void endFrame() { presses_.fill(0); }

private:
    static constexpr std::size_t kKeys = 1;
    static std::size_t index(Key k) { return static_cast<std::size_t>(k); }
    std::array<bool, kKeys> down_{};
    std::array<int, kKeys> presses_{};
};

}  // namespace sky
