#pragma once
// The High button: the fastest balloons, challenge mode off. Its analytics text is its own,
// so the reports can tell High from Challenge.
#include "menus/LevelButton.h"

namespace sky {

class HighScript : public ComponentOf<HighScript, LevelButton> {
protected:
    void setFlags() override;
    std::string_view eventText() const override { return "High Level Selected - Level 3"; }
};

}  // namespace sky
