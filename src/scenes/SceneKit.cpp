#include "scenes/SceneKit.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/input/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/ui/UIText.h"
#include "scenes/Assets.h"

namespace sky {

Camera& mainCamera(Engine& e, ObjectHandle& cameraObject) {
    cameraObject = e.createObject("Main Camera");
    e.get(cameraObject)->tag = "MainCamera";
    auto& cam = e.add<Camera>(cameraObject);
    cam.orthographicSize = 5;
    return cam;
}

SpriteRenderer& draw(Engine& e, ObjectHandle h, const char* spriteName, int layer, int order, Color color) {
    auto& r = e.add<SpriteRenderer>(h);
    r.sprite = sprite(e, spriteName);
    r.sortingLayer = layer;
    r.orderInLayer = order;
    r.color = color;
    return r;
}

void place(Engine& e, ObjectHandle h, Vec3 p, float scale) {
    GameObject& o = *e.get(h);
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
    draw(e, b, spriteName, layer, order);
    e.add<Collider>(b);
    return b;
}

void skyBackdrop(Engine& e, const Camera& cam) {
    ObjectHandle skyObj = e.createObject("Sky");
    const float skyWidth = 1708.0f / 96.0f;
    const float viewWidth = cam.viewportToWorld({1, 0, 0}).x - cam.viewportToWorld({0, 0, 0}).x;
    place(e, skyObj, {0, 0, 0}, std::max(1.0f, viewWidth / skyWidth));
    draw(e, skyObj, "sky", kBackground);
}

}  // namespace sky
