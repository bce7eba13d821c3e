#pragma once
// Game time advances by real time times the time scale; unscaled time always runs.
#include <cstdint>

namespace sky {

struct Clock {
    double time = 0;           // game (scaled) seconds since start
    double unscaledTime = 0;   // real seconds since start (fixed steps when headless)
    float deltaTime = 0;       // scaled seconds of the current frame
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    uint64_t frameCount = 0;
    double sceneLoadTime = 0;  // game time at the last single scene load

    double timeSinceLevelLoad() const { return time - sceneLoadTime; }
    void advance(double realSeconds) {
        unscaledDeltaTime = float(realSeconds);
        deltaTime = float(realSeconds * timeScale);
        unscaledTime += realSeconds;
        time += realSeconds * double(timeScale);
        ++frameCount;
    }
};

}  // namespace sky
