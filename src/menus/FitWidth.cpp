/*
 * Works the scale out afresh from the view on each run, so a view that widens again gives the size
 * back.
 */
#include "menus/FitWidth.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/render/Camera.h"

namespace sky {

void FitWidth::start() {
    const Camera* cam = engine().mainCamera();
    if (!cam || width <= 0) return;
    const float room = cam->viewBounds().width() - 2 * margin;
    // At scale 1, room of 5.4 for a width of 6 gives 0.9.
    const float s = std::min(scale, room / width);
    gameObject().transform.localScale = {s, s, 1};
}

std::span<const Method> FitWidth::methods() const {
    static const Method table[] = {method<&FitWidth::screenChanged>("screenChanged")};
    return table;
}

}  // namespace sky
