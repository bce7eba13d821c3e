#pragma once
// The small "Ad" mark that children's app stores ask for: it sits in the top-left corner of
// what an ad shows (a thumbnail, the full-screen ad's picture) and shows only while there is
// an ad picture there. It follows the ad each frame, so it needs nothing from the ad's code.
#include "platform/object/Component.h"

namespace sky {

class AdBadge : public ComponentOf<AdBadge> {
public:
    ObjectHandle ad;    // the object whose sprite renderer draws the ad
    ObjectHandle mark;  // the badge's picture and word, a child of this object
    float inset = 0.06f;

    void update() override;
    void remapRefs(const RefRemap& remap) override {
        remap(ad);
        remap(mark);
    }
};

}  // namespace sky
