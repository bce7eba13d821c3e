#pragma once
// The point marker beside a right pop: shrinks over 0.7 s and is gone from sight after 0.5 s.
#include "platform/object/Component.h"

namespace sky {

class PointScript : public ComponentOf<PointScript> {
public:
    void start() override;
    std::span<const Method> methods() const override;

private:
    void remove();
};

}  // namespace sky
