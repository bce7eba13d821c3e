#pragma once
// Whether the picture has more pixels than this device can draw at its display's pace. A
// browser's canvas holds every device pixel of the screen (2.6 million on a dense phone, 4
// million on a tablet), and a GPU that can't fill and show that many sixty times a second drops
// a frame in three or four while balloons move. Drawn at fewer pixels per dp the picture is a
// little softer and moves smoothly. The display's own pace is what the frames after one that
// drew nothing keep, which cost nothing; the frames after one that drew are held against it.
// A display that runs at 30 frames a second, as a phone saving its battery does, is not taken
// for a slow one.
#include <array>
#include <cstddef>

namespace sky {

class FramePacing {
public:
    // One frame: `interval` seconds since the frame before, which drew if `previousDrew`.
    // Returns the factor to scale the pixels per dp by, below 1 when the drawn frames come
    // late, else 1. Having said so it waits for the new size to settle before judging again.
    float frame(double interval, bool previousDrew);

private:
    // A second of frames after still ones for the display's pace, a second of drawn ones to
    // judge by.
    static constexpr size_t kKept = 60;
    std::array<double, kKept> still_{}, drawn_{};
    size_t stillSeen_ = 0, drawnCount_ = 0;
    int settling_ = 0;
};

}  // namespace sky
