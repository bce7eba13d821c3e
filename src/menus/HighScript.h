#pragma once
// The High button: the fastest balloons, challenge mode off. Its analytics text is Challenge's,
// "Challenge Mode": the reports count High and Challenge as one group, the harder games.
#include "menus/LevelButton.h"

namespace sky {

class HighScript : public ComponentOf<HighScript, LevelButton> {
protected:
    void setFlags() override;
    std::string_view eventText() const override { return "Challenge Mode"; }
};

}  // namespace sky
