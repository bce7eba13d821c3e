/*
 * Hands out sprite ids as list position plus one, leaving 0 for none.
 */
#include "platform/render/Sprite.h"

namespace sky {

Sprite SpriteRegistry::add(SpriteInfo info) {
    // For a known name the new info is dropped.
    if (Sprite s = find(info.name)) return s;
    infos_.push_back(std::move(info));
    return Sprite{uint32_t(infos_.size())};
}

Sprite SpriteRegistry::find(const std::string& name) const {
    for (size_t i = 0; i < infos_.size(); ++i)
        if (infos_[i].name == name) return Sprite{uint32_t(i + 1)};
    return {};
}

}  // namespace sky
