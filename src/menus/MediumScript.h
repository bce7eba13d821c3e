#pragma once
// The Medium button: level 2, where a balloon that gets away over the top costs a life.
#include "menus/LevelButton.h"

namespace sky {

class MediumScript : public ComponentOf<MediumScript, LevelButton> {
protected:
    void setFlags() override;
    std::string_view eventText() const override { return "Medium Level Selected - Level 2"; }
};

}  // namespace sky
