#pragma once
// Small builders the scenes share: a camera, a picture, a caption, a tappable button and the
// sky behind it all. Every value a designer sets stays in the scene that calls them.
#include <functional>
#include <string>

#include "platform/object/Handle.h"
#include "platform/object/Math.h"

namespace sky {

class Engine;
class Camera;
class SpriteRenderer;

// Sorting layers, back to front.
constexpr int kBackground = -100, kDecor = -50, kBalloons = 10, kEffects = 20, kHud = 50, kOverlay = 80;

// The one orthographic camera of a scene, 10 world units tall; its width follows the screen.
Camera& addMainCamera(Engine& e, ObjectHandle& cameraObject);
SpriteRenderer& addSpriteRenderer(Engine& e, ObjectHandle h, const char* spriteName, int layer, int order = 0, Color color = {});
void place(Engine& e, ObjectHandle h, Vec3 p, float scale = 1);
void text(Engine& e, ObjectHandle h, std::string line, float height, int layer, int order, Color color = {0.17f, 0.17f, 0.32f, 1});
// A scene object (or a template's child when parent is a template) with a picture and a
// collider the size of the picture, grown where it would stand smaller than a fingertip.
ObjectHandle button(Engine& e, const char* name, const char* spriteName, ObjectHandle parent, bool isTemplate,
                    Vec3 at, int layer, int order = 0, float scale = 1);
// Shrinks a panel or card, whose art is `width` world units wide, to fit a narrow view; where
// the view is wide enough it stands at `scale`.
void fitToWidth(Engine& e, ObjectHandle h, float width, float scale = 1);
// The sky picture, wide enough for the view whatever its shape.
void skyBackdrop(Engine& e);
// Places part of a scene now, again when the object is created (after the creation steps of
// the objects made before it), and each time the screen changes shape: for layouts chosen by
// the screen's size rather than hung from an anchor. The object carries the call.
void layout(Engine& e, ObjectHandle h, std::function<void()> place);

}  // namespace sky
