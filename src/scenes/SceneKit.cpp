/*
 * Builds common scene objects out of components and hands back handles or references, so the
 * calling scene can go on setting values. Placement is in the parent's frame and always sets a
 * uniform scale. Layouts that depend on the screen are kept as a function on a small component,
 * which runs it again at start and on a screen change.
 */
#include "scenes/SceneKit.h"

#include <algorithm>

#include "menus/FillView.h"
#include "menus/FitWidth.h"
#include "menus/MinimumTapSize.h"
#include "platform/Engine.h"
#include "platform/input/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UIText.h"
#include "scenes/Assets.h"

namespace sky {

namespace {

class ScreenLayout : public ComponentOf<ScreenLayout> {
public:
    // Runs several times over the scene's life, so it must set positions outright and not add to
    // them; what it captures has to outlive this component.
    std::function<void()> place;
    // Again once the scene has started: a place taken from another object waits for that
    // object's own creation steps.
    void start() override { screenChanged(); }
    void screenChanged() {
        if (place) place();
    }
    std::span<const Method> methods() const override {
        // A static table, built once for the whole type, so the returned span stays valid after
        // the call.
        static const Method table[] = {method<&ScreenLayout::screenChanged>("screenChanged")};
        return table;
    }
};

}  // namespace

Camera& addMainCamera(Engine& e, ObjectHandle& cameraObject) {
    cameraObject = e.createObject("Main Camera");
    e.object(cameraObject)->tag = "MainCamera";
    auto& cam = e.add<Camera>(cameraObject);
    // Half the view's height: 5 gives the 10 units.
    cam.orthographicSize = 5;
    return cam;
}

SpriteRenderer& addSpriteRenderer(Engine& e, ObjectHandle h, const char* spriteName, int layer, int order, Color color) {
    auto& r = e.add<SpriteRenderer>(h);
    r.sprite = sprite(e, spriteName);
    r.sortingLayer = layer;
    r.orderInLayer = order;
    r.color = color;
    return r;
}

void place(Engine& e, ObjectHandle h, Vec3 p, float scale) {
    GameObject& o = *e.object(h);
    o.transform.localPosition = p;
    o.transform.localScale = {scale, scale, 1};
}

void text(Engine& e, ObjectHandle h, std::string line, float height, int layer, int order, Color color) {
    auto& t = e.add<UIText>(h);
    t.text = std::move(line);
    t.height = height;
    t.sortingLayer = layer;
    t.orderInLayer = order;
    t.color = color;
}

ObjectHandle button(Engine& e, const char* name, const char* spriteName, ObjectHandle parent, bool isTemplate, Vec3 at,
                    int layer, int order, float scale) {
    ObjectHandle b = isTemplate ? e.createTemplate(name, parent) : e.createObject(name, parent);
    place(e, b, at, scale);
    addSpriteRenderer(e, b, spriteName, layer, order);
    e.add<Collider>(b);
    e.add<MinimumTapSize>(b);
    return b;
}

void fitToWidth(Engine& e, ObjectHandle h, float width, float scale) {
    auto& fit = e.add<FitWidth>(h);
    fit.width = width;
    fit.scale = scale;
}

void skyBackdrop(Engine& e) {
    ObjectHandle skyObj = e.createObject("Sky");
    addSpriteRenderer(e, skyObj, "sky", kBackground);
    e.add<FillView>(skyObj).minScale = 1;
}

void layout(Engine& e, ObjectHandle h, std::function<void()> place) {
    // Runs before the move on the next line, which leaves the parameter without its function.
    place();
    e.add<ScreenLayout>(h).place = std::move(place);
}

}  // namespace sky
