#pragma once
// One balloon: rises in a zig-zag of tweened steps, pops on a press for points by category,
// costs lives by the rules of the level, and removes itself when it leaves the view.
#include <cstdint>
#include <string>

#include "platform/object/Component.h"

namespace sky {

class BalloonScript final : public ComponentOf<BalloonScript> {
public:
    enum class BalloonCategory : int32_t { simple = 0, tenPlus = 1, scoreMultiplier = 2, bomb = 3 };

    ObjectHandle explosion;
    ObjectHandle point;
    float speed = 100;
    float interval = 0.5f;
    int direction = 1;
    bool popped = false;
    Color solidColor;
    BalloonCategory category = BalloonCategory::simple;
    std::string balloonName;
    bool isStaticBalloon = false;

    void start() override;
    void onPress() override;
    void onBecameInvisible() override;
    std::span<const Method> methods() const override;
    void remapRefs(const RefRemap& remap) override {
        remap(explosion);
        remap(point);
    }

    void MoveBalloon();
    void RightBalloonPopped();
    void WrongBalloonPopped();
    void DestroyAllBalloons();

    static int pointsFor(BalloonCategory category, int currentScore);

private:
    void pop(bool right);
    // Tween completions, by name like every scheduled call.
    void stepCompleted();
    void tiltBack();
    void burst();
    void remove();

    float stepMaxY_ = 0;  // top of the view when the current step began
    bool poppedRight_ = false;
};

}  // namespace sky
