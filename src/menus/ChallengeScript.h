#pragma once
// The Challenge button: only the balloon shown at the top may be popped.
#include "menus/LevelButton.h"

namespace sky {

class ChallengeScript : public ComponentOf<ChallengeScript, LevelButton> {
public:
    ChallengeScript() {
        interval = 1;
        speed = 1;
    }

protected:
    void setFlags() override;
    std::string_view eventText() const override { return "Challenge Mode"; }
};

}  // namespace sky
