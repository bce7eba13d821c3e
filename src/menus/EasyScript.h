#pragma once
// The Easy button: level 1, where nothing costs a life.
#include "menus/LevelButton.h"

namespace sky {

class EasyScript : public ComponentOf<EasyScript, LevelButton> {
protected:
    void setFlags() override;
    std::string_view eventText() const override { return "Easy Level Selected - Level 1"; }
};

}  // namespace sky
