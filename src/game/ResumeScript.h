#pragma once
// The resume button of the pause overlay: asks for Playing on release, whatever the state.
#include "platform/object/Component.h"

namespace sky {

class ResumeScript : public ComponentOf<ResumeScript> {
public:
    void onRelease() override;
};

}  // namespace sky
