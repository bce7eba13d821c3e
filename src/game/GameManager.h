#pragma once
// Turns the level chosen in the menus into the set-up of a game: frozen time behind the
// how-to-play overlay, the lives display removed in level 1, and the difficulty ramp.
#include "platform/object/Component.h"

namespace sky {

class GameManager final : public ComponentOf<GameManager> {
public:
    float speed = 0;
    float speedIncreaseInterval = 30;
    float decSpeed = 0.5f;
    static bool isChallengeMode;
    static bool isLevel2;
    static bool isLevel1;
    static float startSpeed;
    static float startInterval;
    ObjectHandle goHTP_Challenge;
    ObjectHandle goHTP_Level1;
    ObjectHandle goHTP_Level2;

    void start() override;
    void onApplicationQuit() override;
    std::span<const Method> methods() const override;
    void remapRefs(const RefRemap& remap) override {
        remap(goHTP_Challenge);
        remap(goHTP_Level1);
        remap(goHTP_Level2);
    }

    void IncreaseDifficulty();
    void DeleteArrow();
};

}  // namespace sky
